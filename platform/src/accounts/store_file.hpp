#pragma once
// Reading and writing the one-file stores of the accounts folder.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace accounts::store_file {

// The file's bytes; none when it does not exist.
std::expected<std::optional<std::string>, std::string> read(const std::filesystem::path& path);

// Writes the bytes owner-only and atomically. Refused when the store came
// from a file that could not be read (`load_error`), and when the simulated
// device scripts the operation ("accounts.<operation>") to fail.
std::expected<void, std::string> save(const std::filesystem::path& path,
                                      std::string_view bytes,
                                      const std::optional<std::string>& load_error,
                                      std::string_view operation);

} // namespace accounts::store_file
