/*
 * Reads and rewrites named sections of one JSON settings file. Reads go through the file writer,
 * so they see writes that have not landed yet. A change reads the whole store, lets a rewriter
 * produce the new section, puts it back beside the others and queues the full text as one write.
 * Before content that could not be understood is replaced, a copy of the old file is kept, and if
 * that copy fails the change is given up.
 */
#include <settings_store/sections.hpp>

#include <settings_store/config_root.hpp>

#include <atomic_file/atomic_file.hpp>
#include <file_writer/file_writer.hpp>
#include <logging/log.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/errno_text.hpp>
#include <text_forms/json_nesting.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <set>

namespace settings_store {
namespace {

using nlohmann::ordered_json;

constexpr std::string_view log_target = "kavo::settings_store";
constexpr std::string_view log_module = "settings_store::sections";
constexpr std::string_view unparsable_kept = "settings store did not parse; kept a copy before replacing it";
constexpr std::string_view unreadable_store = "settings store could not be read; its sections read as empty";
constexpr std::string_view no_config_root = "no configuration folder: neither XDG_CONFIG_HOME nor HOME is set";
constexpr std::string_view too_deep = "the settings store nests too deeply";
constexpr std::string_view not_an_object = "the settings store is not a JSON object";
// As any program makes its configuration folder.
constexpr mode_t folder_mode = 0777;

// Keeps a missing file apart from a failed read: callers treat the first as an empty store and the
// second as a problem to log or return.
struct ReadFailure {
  bool missing = false;
  std::string message;
};

std::expected<std::string, ReadFailure> read_store(const std::filesystem::path& path) {
  // A write still to land is what the next reader finds.
  auto text = file_writer::read(path);
  if (!text) {
    return std::unexpected(ReadFailure{text.error().missing, std::move(text.error().message)});
  }
  return std::move(*text);
}

// The store's object; none when the text is not a JSON object.
std::optional<ordered_json> parse_store(std::string_view text) {
  if (text_forms::json_nests_too_deep(text)) {
    return std::nullopt;
  }
  // The last argument turns exceptions off. Text that does not parse gives a discarded value,
  // which is not an object and so ends in the same empty result.
  auto root = ordered_json::parse(text, nullptr, false);
  if (!root.is_object()) {
    return std::nullopt;
  }
  return root;
}

// Notes the sections in which an object names a member twice, while the
// parser reads the store (it keeps only one of the two values).
class DuplicateWatch {
public:
  // Holds a pointer because the parser works on its own copy of this callback. The names must
  // reach the caller's vector, which has to outlive the parse.
  explicit DuplicateWatch(std::vector<std::string>& unreadable) : unreadable(&unreadable) {}

  bool operator()(int depth, ordered_json::parse_event_t event, ordered_json& parsed) {
    using Event = ordered_json::parse_event_t;
    if (event == Event::object_start || event == Event::array_start) {
      // One key set is pushed per open object or array. Arrays get one too, although they have no
      // keys, so that the pops at their ends match.
      keys.emplace_back();
    } else if ((event == Event::object_end || event == Event::array_end) && !keys.empty()) {
      keys.pop_back();
    } else if (event == Event::key && !keys.empty()) {
      const auto& key = parsed.get_ref<const std::string&>();
      // Depth 1 is a key of the outermost object, that is, a section name. Deeper keys leave
      // `section` alone, so a repeat at any depth is charged to the section around it.
      if (depth == 1) {
        section = key;
      }
      // Both {"input":{"a":1,"a":2}} and {"input":{},"input":{}} mark "input". The same key in two
      // different objects is no repeat, since each object has its own set.
      if (!keys.back().insert(key).second) {
        mark(section);
      }
    }
    // Returning false would make the parser drop the value; this callback just watches.
    return true;
  }

private:
  void mark(const std::string& name) {
    if (std::find(unreadable->begin(), unreadable->end(), name) == unreadable->end()) {
      unreadable->push_back(name);
    }
  }

  std::vector<std::string>* unreadable;
  std::vector<std::set<std::string>> keys;
  std::string section;
};

// Searches nested objects and arrays as well. The JSON library writes NaN and infinity as null, so
// without this check such a number would be lost silently.
bool holds_non_finite(const ordered_json& value) {
  if (value.is_number_float()) {
    return !std::isfinite(value.get<double>());
  }
  if (value.is_structured()) {
    for (const auto& member : value) {
      if (holds_non_finite(member)) {
        return true;
      }
    }
  }
  return false;
}

// Used twice in an update: on the patch, before the disk is touched, and on the finished section,
// because a rewriter may return something that is no object.
std::expected<void, std::string> check_patch(const ordered_json& patch) {
  if (!patch.is_object()) {
    return std::unexpected("a settings section patch must be a JSON object");
  }
  if (holds_non_finite(patch)) {
    return std::unexpected("a settings section cannot store a number that is not finite");
  }
  return {};
}

std::expected<void, std::string> keep_copy(const std::filesystem::path& path,
                                           std::string_view text,
                                           std::string_view warning,
                                           std::vector<logging::Field> more = {}) {
  auto kept = atomic_file::keep_unparsable(path, text);
  if (!kept) {
    // The callers stop on this error, so the old file is not replaced when its copy could not be
    // made.
    return std::unexpected(kept.error());
  }
  std::vector<logging::Field> fields = {{"path", path.string()}, {"kept", kept->string()}};
  fields.insert(fields.end(), more.begin(), more.end());
  logging::warn_target(log_target, log_module, warning, std::move(fields));
  return {};
}

// The store as a write starts from: the stored object, or an empty one for a
// missing or empty file, and the sections in which a member is written twice.
// A file that does not parse is kept beside itself first (the write starts
// from an empty object). `read_from` gets the writes still to land whose
// content it holds.
struct StoredForWrite {
  ordered_json root = ordered_json::object();
  std::vector<std::string> repeating;
  std::string text;
};

std::expected<StoredForWrite, std::string> stored_for_write(const std::filesystem::path& path,
                                                            file_writer::Writes& read_from) {
  auto reading = file_writer::read_with_basis(path);
  // Handed over before the text is checked, so the caller has the pending writes whichever way
  // this function ends.
  read_from = std::move(reading.pending);
  auto& text = reading.text;
  StoredForWrite stored;
  if (!text) {
    if (text.error().missing) {
      return stored;
    }
    return std::unexpected(text.error().message);
  }
  // An empty file has nothing worth keeping, so it starts a new store without a copy or a warning.
  if (text->empty()) {
    return stored;
  }
  std::optional<ordered_json> root;
  if (!text_forms::json_nests_too_deep(*text)) {
    try {
      root = ordered_json::parse(*text, DuplicateWatch(stored.repeating));
    } catch (const nlohmann::json::exception&) {
      root.reset();
    }
  }
  // Text that nests too deeply, does not parse or holds something other than an object is treated
  // alike: kept as a copy, then replaced.
  if (!root || !root->is_object()) {
    if (auto kept = keep_copy(path, *text, unparsable_kept); !kept) {
      return std::unexpected(kept.error());
    }
    // The repeats were noted in content that is now discarded; left in, they would be reported as
    // losses of the new store.
    stored.repeating.clear();
    return stored;
  }
  stored.root = std::move(*root);
  // The original text is carried along because the parsed form has already lost repeated members,
  // and rewrite_section_at may need to keep a faithful copy.
  stored.text = std::move(*text);
  return stored;
}

// What the rewrite of the section loses of the stored file, as the members of
// the warning; empty when it loses nothing.
std::string lost_members(std::string_view name,
                         const ordered_json* section,
                         const SectionRewrite& rewrite,
                         const std::vector<std::string>& repeating) {
  std::vector<std::string> members;
  // An empty name in `unread` stands for the whole section. With the section "input", an unread
  // "layout" is listed as "input.layout" and an empty one as "input".
  const bool whole_unread = std::ranges::find(rewrite.unread, std::string()) != rewrite.unread.end();
  for (const auto& member : rewrite.unread) {
    members.push_back(member.empty() ? std::string(name) : std::string(name) + "." + member);
  }
  // Skipped when the whole section is already listed, so that one loss is not named twice.
  if (section != nullptr && section->is_array() && !whole_unread) {
    members.push_back(std::string(name) + std::string(written_as_array_note));
  }
  // Repeats in every section count, not just in the one being rewritten, because the whole file is
  // written again from the parsed form.
  for (const auto& repeated : repeating) {
    members.push_back(repeated + std::string(written_twice_note));
  }
  std::string list;
  for (const auto& member : members) {
    list += (list.empty() ? "" : ", ") + member;
  }
  return list;
}

// The section with the patch's top-level members set; a stored section that
// is no object is replaced by one.
SectionRewriter patch_rewriter(const ordered_json& patch) {
  // The patch is captured by reference, so the rewriter must not outlive it. update_section_at
  // uses it within a single call.
  return [&patch](const ordered_json* stored) -> std::expected<SectionRewrite, std::string> {
    SectionRewrite rewrite{ordered_json::object(), {}};
    if (stored != nullptr && stored->is_object()) {
      rewrite.section = *stored;
    } else if (stored != nullptr) {
      rewrite.unread.emplace_back();
    }
    for (const auto& [key, value] : patch.items()) {
      // The merge is shallow. Stored {"a":{"x":1},"b":2} with patch {"a":{"y":3}} becomes
      // {"a":{"y":3},"b":2}. A null in the patch is stored as null and does not remove the member.
      rewrite.section[key] = value;
    }
    return rewrite;
  };
}

} // namespace

std::optional<std::filesystem::path> settings_path() {
  auto root = config_root();
  if (!root) {
    return std::nullopt;
  }
  return *root / sections_file_name;
}

std::optional<ordered_json> stored_section(std::string_view name) {
  auto path = settings_path();
  if (!path) {
    return std::nullopt;
  }
  return stored_section_at(*path, name);
}

// Gives the section whatever its JSON type. A missing file, an empty file and an absent section
// return nothing without a log entry, while a store that cannot be read or parsed is logged first.
std::optional<ordered_json> stored_section_at(const std::filesystem::path& path, std::string_view name) {
  auto text = read_store(path);
  if (!text) {
    if (!text.error().missing) {
      logging::warn_target(
          log_target, log_module, unreadable_store, {{"path", path.string()}, {"error", text.error().message}});
    }
    return std::nullopt;
  }
  auto root = parse_store(*text);
  if (!root) {
    if (!text->empty()) {
      logging::warn_target(
          log_target, log_module, unreadable_store, {{"path", path.string()}, {"error", std::string(not_an_object)}});
    }
    return std::nullopt;
  }
  auto found = root->find(std::string(name));
  if (found == root->end()) {
    return std::nullopt;
  }
  return std::move(*found);
}

ordered_json load_section(std::string_view name) {
  auto section = stored_section(name);
  // A section of another type reads as an empty object, so callers can look up members without
  // checking the type.
  if (!section || !section->is_object()) {
    return ordered_json::object();
  }
  return std::move(*section);
}

std::optional<ordered_json> StoredSections::section(std::string_view name) const {
  // A section with a repeated member is withheld, since one of the two values was dropped in
  // parsing. The result looks the same as for an absent section; `unreadable` tells them apart.
  if (std::find(unreadable.begin(), unreadable.end(), name) != unreadable.end()) {
    return std::nullopt;
  }
  auto found = sections.find(std::string(name));
  if (found == sections.end()) {
    return std::nullopt;
  }
  return *found;
}

// Unlike stored_section_at, this returns problems to the caller and logs nothing. Missing and
// empty files both give a store without sections.
std::expected<StoredSections, std::string> load_at(const std::filesystem::path& path) {
  auto text = read_store(path);
  if (!text) {
    if (text.error().missing) {
      return StoredSections{};
    }
    return std::unexpected(text.error().message);
  }
  if (text->empty()) {
    return StoredSections{};
  }
  if (text_forms::json_nests_too_deep(*text)) {
    return std::unexpected(path.string() + ": " + std::string(too_deep));
  }
  StoredSections store;
  try {
    store.sections = ordered_json::parse(*text, DuplicateWatch(store.unreadable));
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(path.string() + ": " + error.what());
  }
  if (!store.sections.is_object()) {
    return std::unexpected(path.string() + ": " + std::string(not_an_object));
  }
  return store;
}

std::expected<file_writer::Write, std::string>
update_section(std::string_view name, const ordered_json& patch, const file_writer::Writes& basis) {
  auto path = settings_path();
  if (!path) {
    return std::unexpected(std::string(no_config_root));
  }
  return update_section_at(*path, name, patch, basis);
}

std::expected<file_writer::Write, std::string> update_section_at(const std::filesystem::path& path,
                                                                 std::string_view name,
                                                                 const ordered_json& patch,
                                                                 const file_writer::Writes& basis) {
  // A bad patch is refused before any folder is made or file read.
  if (auto checked = check_patch(patch); !checked) {
    return std::unexpected(checked.error());
  }
  return rewrite_section_at(path, name, patch_rewriter(patch), basis);
}

std::expected<file_writer::Write, std::string>
rewrite_section(std::string_view name, const SectionRewriter& rewrite, const file_writer::Writes& basis) {
  auto path = settings_path();
  if (!path) {
    return std::unexpected(std::string(no_config_root));
  }
  return rewrite_section_at(*path, name, rewrite, basis);
}

std::expected<file_writer::Write, std::string> rewrite_section_at(const std::filesystem::path& path,
                                                                  std::string_view name,
                                                                  const SectionRewriter& rewrite,
                                                                  const file_writer::Writes& basis) {
  // Done before the store is read, so a folder that cannot be made ends the change before the
  // rewriter runs or a copy is kept.
  if (auto made = atomic_file::create_folders(path.parent_path(), folder_mode); !made) {
    return std::unexpected(made.error());
  }
  file_writer::Writes read_from;
  auto stored = stored_for_write(path, read_from);
  if (!stored) {
    return std::unexpected(stored.error());
  }
  auto& root = stored->root;
  const auto found = root.find(std::string(name));
  // Points into `root`; null tells the rewriter that the section does not exist yet.
  const ordered_json* section = found == root.end() ? nullptr : &*found;
  auto rewritten = rewrite(section);
  if (!rewritten) {
    return std::unexpected(rewritten.error());
  }
  if (auto checked = check_patch(rewritten->section); !checked) {
    return std::unexpected(checked.error());
  }
  // Must come before the assignment below, which overwrites the value `section` points to or may
  // move the members when a new one is added.
  auto lost = lost_members(name, section, *rewritten, stored->repeating);
  root[std::string(name)] = std::move(rewritten->section);
  std::string text;
  try {
    // Dumping throws on text that is not valid UTF-8. It runs before the copy below, so a section
    // that cannot be written does not leave a copy for its lost members.
    text = root.dump(2) + "\n";
  } catch (const nlohmann::json::exception&) {
    return std::unexpected("a settings section can only store text that is valid UTF-8");
  }
  if (!lost.empty()) {
    if (auto kept = keep_copy(path, stored->text, unread_members_kept_warning, {{"members", std::move(lost)}}); !kept) {
      return std::unexpected(kept.error());
    }
  }
  // The window never waits on the disk: the write lands on the writer's
  // thread, and whoever answers for the change waits for it.
  file_writer::add_writes(read_from, basis);
  return file_writer::write(path, std::move(text), read_from);
}

} // namespace settings_store
