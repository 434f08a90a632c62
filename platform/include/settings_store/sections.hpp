#pragma once
// Named sections of the settings store: small JSON objects that the program
// keeps beside "settings.json", all in one file under the configuration root
// ("settings-store.json", an object with one member per section).
//
// Every write rereads the file and replaces it atomically. A file that does
// not parse is kept beside it before it is replaced; a file that exists but
// cannot be read is never overwritten.

#include <file_writer/file_writer.hpp>

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings_store {

inline constexpr std::string_view sections_file_name = "settings-store.json";

// The store's file under the configuration root; none without one.
std::optional<std::filesystem::path> settings_path();

// The section's object; an empty object when the store or the section is
// missing, unreadable or not an object.
nlohmann::ordered_json load_section(std::string_view name);

// A store read whole, with the sections that cannot be trusted.
struct StoredSections {
  nlohmann::ordered_json sections = nlohmann::ordered_json::object();
  // Sections that name a member twice somewhere inside (or appear twice):
  // the parser keeps only one of the two values, so what it gives is not
  // what was written.
  std::vector<std::string> unreadable;

  // The section as stored; none when it is missing or unreadable.
  std::optional<nlohmann::ordered_json> section(std::string_view name) const;
};

// The store at `path`; a missing or empty file holds no sections. A file
// that cannot be read, does not parse, is not an object or nests too deeply
// is an error.
std::expected<StoredSections, std::string> load_at(const std::filesystem::path& path);

// Sets the patch's top-level members in the section and keeps its other
// members; a missing section is created. The patch must be an object without
// non-finite numbers. The store is queued to be written, built on `basis`
// (the writes whose content the patch was made from) and on the writes whose
// content it read; the write, which may still fail.
std::expected<file_writer::Write, std::string>
update_section(std::string_view name, const nlohmann::ordered_json& patch, const file_writer::Writes& basis = {});
// The same on the store at `path`.
std::expected<file_writer::Write, std::string> update_section_at(const std::filesystem::path& path,
                                                                 std::string_view name,
                                                                 const nlohmann::ordered_json& patch,
                                                                 const file_writer::Writes& basis = {});

} // namespace settings_store
