#pragma once
// Named sections of the settings store: small JSON objects that the program
// keeps beside "settings.json", all in one file under the configuration root
// ("settings-store.json", an object with one member per section).
//
// Every write rereads the file and replaces it atomically. A file that does
// not parse is kept beside it before it is replaced, and so is one whose
// rewrite would lose what it holds (members of the written section that do
// not read back, a member written twice); a file that exists but cannot be
// read is never overwritten.

#include <file_writer/file_writer.hpp>

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings_store {

inline constexpr std::string_view sections_file_name = "settings-store.json";

// The warning of a write that kept the store beside itself before replacing
// it (fields "path", "kept" and "members"): members of the written section
// did not read back and are written with their defaults, or a member is
// written twice somewhere and only its later value is written back.
inline constexpr std::string_view unread_members_kept_warning =
    "settings store holds a section that does not read back; kept a copy before replacing it";
// How a member written twice, and a section stored as the array of its
// values, are named among the members of that warning.
inline constexpr std::string_view written_twice_note = " (written twice)";
inline constexpr std::string_view written_as_array_note = " (written as an array)";

// The store's file under the configuration root; none without one.
std::optional<std::filesystem::path> settings_path();

// The section as stored, whatever its JSON type (a member written twice reads
// as its later value); none when the store or the section is missing, or the
// store cannot be read or parsed (a warning names it).
std::optional<nlohmann::ordered_json> stored_section(std::string_view name);
std::optional<nlohmann::ordered_json> stored_section_at(const std::filesystem::path& path, std::string_view name);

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

// What a writer makes of its stored section: the section to store, and the
// members of the stored one that did not read back (their path in the
// section, "" for the whole section), which the new section replaces with
// their defaults.
struct SectionRewrite {
  nlohmann::ordered_json section;
  std::vector<std::string> unread;
};
// Makes the rewrite from the stored section; null when there is none.
using SectionRewriter = std::function<std::expected<SectionRewrite, std::string>(const nlohmann::ordered_json* stored)>;

// Rereads the store and replaces the section with what `rewrite` makes of it,
// an object without non-finite numbers; the other sections stay as stored.
// When the rewrite would lose something of the stored file (members that did
// not read back, a member written twice, a section stored as an array), the
// file is kept beside itself first and a warning names the members. Queued
// as `update_section` is; the write, or the rewriter's or the store's error.
std::expected<file_writer::Write, std::string>
rewrite_section(std::string_view name, const SectionRewriter& rewrite, const file_writer::Writes& basis = {});
std::expected<file_writer::Write, std::string> rewrite_section_at(const std::filesystem::path& path,
                                                                  std::string_view name,
                                                                  const SectionRewriter& rewrite,
                                                                  const file_writer::Writes& basis = {});

} // namespace settings_store
