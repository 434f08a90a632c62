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
constexpr std::string_view unread_kept =
    "settings store holds a section that does not read back; kept a copy before replacing it";
constexpr std::string_view no_config_root = "no configuration folder: neither XDG_CONFIG_HOME nor HOME is set";
constexpr std::string_view too_deep = "the settings store nests too deeply";
constexpr std::string_view not_an_object = "the settings store is not a JSON object";
// As any program makes its configuration folder.
constexpr mode_t folder_mode = 0777;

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
  explicit DuplicateWatch(std::vector<std::string>& unreadable) : unreadable(&unreadable) {}

  bool operator()(int depth, ordered_json::parse_event_t event, ordered_json& parsed) {
    using Event = ordered_json::parse_event_t;
    if (event == Event::object_start || event == Event::array_start) {
      keys.emplace_back();
    } else if ((event == Event::object_end || event == Event::array_end) && !keys.empty()) {
      keys.pop_back();
    } else if (event == Event::key && !keys.empty()) {
      const auto& key = parsed.get_ref<const std::string&>();
      if (depth == 1) {
        section = key;
      }
      if (!keys.back().insert(key).second) {
        mark(section);
      }
    }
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

std::expected<void, std::string> check_patch(const ordered_json& patch) {
  if (!patch.is_object()) {
    return std::unexpected("a settings section patch must be a JSON object");
  }
  if (holds_non_finite(patch)) {
    return std::unexpected("a settings section cannot store a number that is not finite");
  }
  return {};
}

std::expected<void, std::string>
keep_copy(const std::filesystem::path& path, std::string_view text, std::string_view warning) {
  auto kept = atomic_file::keep_unparsable(path, text);
  if (!kept) {
    return std::unexpected(kept.error());
  }
  logging::warn_target(log_target, log_module, warning, {{"path", path.string()}, {"kept", kept->string()}});
  return {};
}

// The stored object, or an empty one for a missing or empty file. What the
// write would lose is kept beside the file first: the whole file when it
// does not parse; the file as it was when a member is written twice (only
// one of the two values is written back) or the section to update is no
// object (it is replaced by one).
// The store as an update starts from; `read_from` gets the writes still to
// land whose content it holds.
std::expected<ordered_json, std::string>
stored_for_update(const std::filesystem::path& path, std::string_view name, file_writer::Writes& read_from) {
  auto reading = file_writer::read_with_basis(path);
  read_from = std::move(reading.pending);
  auto& text = reading.text;
  if (!text) {
    if (text.error().missing) {
      return ordered_json::object();
    }
    return std::unexpected(text.error().message);
  }
  if (text->empty()) {
    return ordered_json::object();
  }
  std::vector<std::string> repeating;
  std::optional<ordered_json> root;
  if (!text_forms::json_nests_too_deep(*text)) {
    try {
      root = ordered_json::parse(*text, DuplicateWatch(repeating));
    } catch (const nlohmann::json::exception&) {
      root.reset();
    }
  }
  if (!root || !root->is_object()) {
    if (auto kept = keep_copy(path, *text, unparsable_kept); !kept) {
      return std::unexpected(kept.error());
    }
    return ordered_json::object();
  }
  auto section = root->find(std::string(name));
  if (!repeating.empty() || (section != root->end() && !section->is_object())) {
    if (auto kept = keep_copy(path, *text, unread_kept); !kept) {
      return std::unexpected(kept.error());
    }
  }
  return std::move(*root);
}

} // namespace

std::optional<std::filesystem::path> settings_path() {
  auto root = config_root();
  if (!root) {
    return std::nullopt;
  }
  return *root / sections_file_name;
}

ordered_json load_section(std::string_view name) {
  auto path = settings_path();
  if (!path) {
    return ordered_json::object();
  }
  auto text = read_store(*path);
  if (!text) {
    if (!text.error().missing) {
      logging::warn_target(
          log_target, log_module, unreadable_store, {{"path", path->string()}, {"error", text.error().message}});
    }
    return ordered_json::object();
  }
  auto root = parse_store(*text);
  if (!root) {
    if (!text->empty()) {
      logging::warn_target(
          log_target, log_module, unreadable_store, {{"path", path->string()}, {"error", std::string(not_an_object)}});
    }
    return ordered_json::object();
  }
  auto found = root->find(std::string(name));
  if (found == root->end() || !found->is_object()) {
    return ordered_json::object();
  }
  return std::move(*found);
}

std::optional<ordered_json> StoredSections::section(std::string_view name) const {
  if (std::find(unreadable.begin(), unreadable.end(), name) != unreadable.end()) {
    return std::nullopt;
  }
  auto found = sections.find(std::string(name));
  if (found == sections.end()) {
    return std::nullopt;
  }
  return *found;
}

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
  if (auto checked = check_patch(patch); !checked) {
    return std::unexpected(checked.error());
  }
  if (auto made = atomic_file::create_folders(path.parent_path(), folder_mode); !made) {
    return std::unexpected(made.error());
  }
  file_writer::Writes read_from;
  auto root = stored_for_update(path, name, read_from);
  if (!root) {
    return std::unexpected(root.error());
  }
  auto& section = (*root)[std::string(name)];
  if (!section.is_object()) {
    section = ordered_json::object();
  }
  for (const auto& [key, value] : patch.items()) {
    section[key] = value;
  }
  std::string text;
  try {
    text = root->dump(2) + "\n";
  } catch (const nlohmann::json::exception&) {
    return std::unexpected("a settings section can only store text that is valid UTF-8");
  }
  // The window never waits on the disk: the write lands on the writer's
  // thread, and whoever answers for the change waits for it.
  file_writer::add_writes(read_from, basis);
  return file_writer::write(path, std::move(text), read_from);
}

} // namespace settings_store
