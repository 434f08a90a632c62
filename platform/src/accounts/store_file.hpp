#pragma once
// Reading and writing the one-file stores of the accounts folder.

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

// Writes the bytes owner-only and atomically. Refused when the store came
// from a file that could not be read (`load_error`), and when the simulated
// device scripts the operation ("accounts.<operation>") to fail.
std::expected<void, std::string> save(const std::filesystem::path& path,
                                      std::string_view bytes,
                                      const std::optional<std::string>& load_error,
                                      std::string_view operation);

} // namespace accounts::store_file
