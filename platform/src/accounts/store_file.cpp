/*
 * Reads, parses and saves the text of the account stores, turning each failure into an error
 * message for the caller. A missing file is not an error but an empty optional, which lets a first
 * start differ from a damaged file.
 */
#include "store_file.hpp"

#include <atomic_file/atomic_file.hpp>
#include <sim/device_store.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/json_nesting.hpp>

#include <fstream>
#include <sstream>
#include <system_error>

namespace accounts::store_file {

std::expected<std::optional<std::string>, std::string> read(const std::filesystem::path& path) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  // Tested before the error code, which may also be set for a missing file.
  if (status.type() == std::filesystem::file_type::not_found) {
    return std::optional<std::string>{};
  }
  if (ec) {
    return std::unexpected(ec.message());
  }
  if (status.type() != std::filesystem::file_type::regular) {
    return std::unexpected(std::string("not a regular file"));
  }
  auto text = stored_file::read(path);
  if (!text) {
    return std::unexpected(std::move(text.error().message));
  }
  return std::optional<std::string>(std::move(*text));
}

std::expected<nlohmann::ordered_json, std::string> parse(std::string_view text) {
  // The depth is measured on the text, before a value is built from it.
  if (text_forms::json_nests_too_deep(text)) {
    return std::unexpected("the document nests deeper than " + std::to_string(text_forms::max_json_nesting) +
                           " levels");
  }
  try {
    return nlohmann::ordered_json::parse(text);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

std::expected<void, std::string> save(const std::filesystem::path& path,
                                      std::string_view bytes,
                                      const std::optional<std::string>& load_error,
                                      std::string_view operation) {
  // Comes before the fault check and the write, so the unread file stays untouched on disk.
  if (load_error) {
    return std::unexpected("refusing to overwrite " + path.string() + ", which could not be read: " + *load_error);
  }
  if (auto fault = sim::device().fault("accounts", operation)) {
    return std::unexpected(*fault);
  }
  return atomic_file::write_creating_parent_with_mode(path, bytes, 0600);
}

} // namespace accounts::store_file
