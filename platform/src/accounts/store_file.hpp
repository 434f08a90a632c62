#pragma once
// Reading and writing the one-file stores of the accounts folder.

#include <logging/log.hpp>
#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace accounts::store_file {

// The file's bytes; none when it does not exist.
std::expected<std::optional<std::string>, std::string> read(const std::filesystem::path& path);

// The JSON value of a store's text; an error for text that is not JSON or
// nests deeper than text_forms::max_json_nesting.
std::expected<nlohmann::ordered_json, std::string> parse(std::string_view text);

// The store in the file: an empty store when there is no file; when the file
// cannot be read or parsed, an empty store that keeps the error in
// `load_error`, so it is never saved over the file, and a warning (`failure`,
// logged for `module`).
template <class Store>
Store load_or_default(const std::filesystem::path& path,
                      std::expected<Store, std::string> (*parse_store)(std::string_view),
                      std::string_view module,
                      std::string_view failure) {
  auto text = read(path);
  if (text && !*text) {
    return Store{};
  }
  std::expected<Store, std::string> store = std::unexpected(std::string());
  if (text) {
    store = parse_store(**text);
  } else {
    store = std::unexpected(std::move(text.error()));
  }
  if (store) {
    return std::move(*store);
  }
  logging::warn_target("kavo::accounts", module, failure, {{"path", path.string()}, {"error", store.error()}});
  Store failed;
  failed.load_error = std::move(store.error());
  return failed;
}

// Writes the bytes owner-only and atomically. Refused when the store came
// from a file that could not be read (`load_error`), and when the simulated
// device scripts the operation ("accounts.<operation>") to fail.
std::expected<void, std::string> save(const std::filesystem::path& path,
                                      std::string_view bytes,
                                      const std::optional<std::string>& load_error,
                                      std::string_view operation);

} // namespace accounts::store_file
