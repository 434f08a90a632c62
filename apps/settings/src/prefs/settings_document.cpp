#include "prefs/settings_document.hpp"

#include "prefs/document_reading.hpp"
#include "prefs/pretty_json.hpp"
#include "prefs/record_members.hpp"

#include <atomic_file/atomic_file.hpp>
#include <logging/log.hpp>
#include <settings_store/config_root.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/json_nesting.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

namespace settings {

namespace {

using nlohmann::ordered_json;

constexpr std::string_view version_key = "version";
constexpr int document_version = 1;
constexpr std::string_view audio_key = "audio";
constexpr std::string_view display_key = "display";
constexpr std::string_view input_key = "input";
constexpr std::string_view power_key = "power";
constexpr std::string_view updates_key = "updates";
constexpr std::string_view appearance_key = "appearance";
constexpr std::string_view notifications_key = "notifications";
constexpr std::string_view accessibility_key = "accessibility";
constexpr std::string_view locale_key = "locale";

constexpr std::string_view log_module = "settings::prefs::settings_document";
// The folder is made as any program makes its configuration folder; the
// document itself holds no secret.
constexpr mode_t document_folder_mode = 0777;

// The JSON value of a text; none when it is not one.
std::optional<ordered_json> parse_json(std::string_view text) {
  if (text_forms::json_nests_too_deep(text)) {
    return std::nullopt;
  }
  try {
    auto value = ordered_json::parse(text, nullptr, false);
    if (value.is_discarded()) {
      return std::nullopt;
    }
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The object a writer starts from: the stored one, or an empty one when the
// text is empty, invalid or another JSON value.
ordered_json stored_object(std::string_view existing) {
  auto value = parse_json(existing);
  if (!value || !value->is_object()) {
    return ordered_json::object();
  }
  return std::move(*value);
}

const ordered_json* find_member(const ordered_json& root, std::string_view key) {
  if (!root.is_object()) {
    return nullptr;
  }
  auto found = root.find(key);
  return found == root.end() ? nullptr : &*found;
}

void note_unread(DocumentReading& reading, std::string_view key, const std::vector<std::string>& members) {
  auto& noted = reading.unread[std::string(key)];
  for (const auto& member : members) {
    noted.push_back(member.empty() ? std::string(key) : std::string(key) + "." + member);
  }
}

// A member that does not decode takes its default; the others keep their
// stored values.
template <class R> R decode_section(const ordered_json& root, std::string_view key, DocumentReading& reading) {
  const ordered_json* member = find_member(root, key);
  if (member == nullptr) {
    return R{};
  }
  auto decoded = decode_record_members<R>(*member);
  if (!decoded.unread.empty()) {
    note_unread(reading, key, decoded.unread);
  }
  return std::move(decoded.record);
}

std::optional<bool> boolean_member(const ordered_json& object, std::string_view key) {
  const ordered_json* member = find_member(object, key);
  if (member == nullptr || !member->is_boolean()) {
    return std::nullopt;
  }
  return member->get<bool>();
}

// Files written before the touchpad and mouse had switches of their own carry
// the one "natural_scroll" choice into both.
void apply_scroll_choices(const ordered_json& stored, InputPrefs& input) {
  const auto natural = boolean_member(stored, "natural_scroll");
  input.natural_scroll = natural.value_or(false);
  input.touchpad_natural_scroll =
      boolean_member(stored, "touchpad_natural_scroll").or_else([&] { return natural; }).value_or(true);
  input.mouse_natural_scroll =
      boolean_member(stored, "mouse_natural_scroll").or_else([&] { return natural; }).value_or(false);
}

InputPrefs decode_input(const ordered_json& root, DocumentReading& reading) {
  InputPrefs input;
  const ordered_json* stored = find_member(root, input_key);
  const bool is_object = stored != nullptr && stored->is_object();
  if (is_object) {
    input = decode_section<InputPrefs>(root, input_key, reading);
    apply_scroll_choices(*stored, input);
  } else if (stored != nullptr) {
    note_unread(reading, input_key, {std::string()});
  }
  // Without a stored list the sources are rebuilt from the active layout
  // alone. A legacy "layouts" member only keeps the list as it was.
  if (!is_object || (!stored->contains("keyboard_layouts") && !stored->contains("layouts"))) {
    input.keyboard_layouts.clear();
  }
  input.normalise_sources();
  return input;
}

// Members of the stored section that the record does not know keep their
// place (written by a newer version or another program); the record's
// members replace theirs or are appended.
template <class R>
std::optional<std::string> replace_member(ordered_json& root, std::string_view key, const R& record) {
  const std::string name(key);
  auto found = root.find(name);
  auto encoded = encode_record_over(record, found == root.end() ? ordered_json() : *found);
  if (!encoded) {
    return name + "." + encoded.error();
  }
  root[name] = std::move(*encoded);
  return std::nullopt;
}

// A writer starts from an empty object when the stored text is not one; a
// single typo would then wipe the locale, every foreign member and every
// other section, so such a file is kept beside the document first.
std::expected<void, std::string> keep_unless_object(const std::filesystem::path& path, std::string_view existing) {
  if (existing.empty()) {
    return {};
  }
  if (auto value = parse_json(existing); value && value->is_object()) {
    return {};
  }
  auto kept = atomic_file::keep_unparsable(path, existing);
  if (!kept) {
    return std::unexpected(kept.error());
  }
  logging::warn(log_module, unparsable_kept_warning, {{"path", path.string()}, {"kept", kept->string()}});
  return {};
}

// A writer replaces the members of its sections that did not read back with
// their defaults, so the document is kept beside itself first.
std::expected<void, std::string> keep_unless_read_back(const std::filesystem::path& path,
                                                       std::string_view existing,
                                                       std::span<const std::string_view> sections) {
  const auto reading = read_settings_document(existing);
  std::string members;
  for (auto section : sections) {
    auto found = reading.unread.find(section);
    if (found == reading.unread.end()) {
      continue;
    }
    for (const auto& member : found->second) {
      members += (members.empty() ? "" : ", ") + member;
    }
  }
  if (members.empty()) {
    return {};
  }
  auto kept = atomic_file::keep_unparsable(path, existing);
  if (!kept) {
    return std::unexpected(kept.error());
  }
  logging::warn(log_module,
                unread_members_kept_warning,
                {{"path", path.string()}, {"kept", kept->string()}, {"members", members}});
  return {};
}

// Rereads the document, lets `change` produce the new text and writes it
// atomically, keeping the file's mode. A file that exists but cannot be read
// is not overwritten: starting from an empty document would drop every
// member that the writer does not own.
std::expected<std::filesystem::path, std::string>
rewrite_document(std::span<const std::string_view> sections,
                 const std::function<std::expected<std::string, std::string>(std::string_view)>& change) {
  auto path = settings_json_path();
  if (!path) {
    return std::unexpected(std::string(no_config_dir_error));
  }
  if (auto made = atomic_file::create_folders(path->parent_path(), document_folder_mode); !made) {
    return std::unexpected(made.error());
  }
  std::string existing;
  if (auto read = stored_file::read(*path)) {
    existing = std::move(*read);
  } else if (!read.error().missing) {
    return std::unexpected(read.error().message);
  }
  auto text = change(existing);
  if (!text) {
    return std::unexpected(text.error());
  }
  if (auto kept = keep_unless_object(*path, existing); !kept) {
    return std::unexpected(kept.error());
  }
  if (auto kept = keep_unless_read_back(*path, existing, sections); !kept) {
    return std::unexpected(kept.error());
  }
  // One setting at a time: after a power loss the whole file before it is as good.
  auto written = atomic_file::write(*path, *text, atomic_file::Durability::whole_file);
  forget_current_reading();
  if (!written) {
    return std::unexpected(written.error());
  }
  return *path;
}

// The members of the root object that name one of their own members twice;
// the reader keeps only one of the two, so it cannot tell afterwards.
std::set<std::string, std::less<>> sections_repeating_a_member(std::string_view text) {
  std::string root_key;
  std::set<std::string> seen;
  std::set<std::string, std::less<>> repeating;
  auto watch = [&](int depth, ordered_json::parse_event_t event, ordered_json& parsed) {
    if (event == ordered_json::parse_event_t::key && parsed.is_string()) {
      if (depth == 1) {
        root_key = parsed.get<std::string>();
        seen.clear();
      } else if (depth == 2 && !seen.insert(parsed.get<std::string>()).second) {
        repeating.insert(root_key);
      }
    }
    return true;
  };
  try {
    const ordered_json ignored = ordered_json::parse(text, watch, false);
  } catch (const std::exception&) {
    return {};
  }
  return repeating;
}

constexpr std::string_view preference_sections[] = {
    audio_key, display_key, input_key, power_key, updates_key, appearance_key, notifications_key, accessibility_key};
constexpr std::string_view locale_sections[] = {locale_key};

} // namespace

DocumentReading read_settings_document(std::string_view text) {
  DocumentReading reading;
  ordered_json root = parse_json(text).value_or(nullptr);
  if (!root.is_object()) {
    return reading;
  }
  // The reader keeps one of the two values of a member written twice; the
  // section reads on, and a writer keeps the document aside first.
  for (const auto& section : sections_repeating_a_member(text)) {
    reading.unread[section].push_back(section + ": a member written twice");
  }
  auto& prefs = reading.prefs;
  prefs.audio = decode_section<AudioPrefs>(root, audio_key, reading);
  prefs.display = decode_section<DisplayPrefs>(root, display_key, reading);
  prefs.input = decode_input(root, reading);
  prefs.power = decode_section<PowerPrefs>(root, power_key, reading);
  prefs.updates = decode_section<UpdatePrefs>(root, updates_key, reading);
  prefs.appearance = decode_section<AppearancePrefs>(root, appearance_key, reading);
  prefs.notifications = decode_section<NotificationPrefs>(root, notifications_key, reading);
  prefs.accessibility = decode_section<AccessibilityPrefs>(root, accessibility_key, reading);
  if (const ordered_json* locale = find_member(root, locale_key); locale != nullptr) {
    auto decoded = decode_record_members<Locale>(*locale);
    const bool nothing_read = !decoded.unread.empty() && decoded.unread.front().empty();
    if (!decoded.unread.empty()) {
      note_unread(reading, locale_key, decoded.unread);
    }
    if (!nothing_read) {
      reading.locale = decoded.record;
    }
  }
  return reading;
}

std::optional<std::filesystem::path> settings_json_path() {
  auto root = settings_store::config_root();
  if (!root) {
    return std::nullopt;
  }
  return *root / settings_json_file_name;
}

SettingsPrefs SettingsPrefs::load() {
  return current_reading()->prefs;
}

SettingsPrefs SettingsPrefs::parse(std::string_view text) {
  return read_settings_document(text).prefs;
}

std::expected<std::filesystem::path, std::string> SettingsPrefs::save() const {
  return rewrite_document(preference_sections, [this](std::string_view existing) { return to_json_text(existing); });
}

std::expected<std::string, std::string> SettingsPrefs::to_json_text(std::string_view existing) const {
  ordered_json root = stored_object(existing);
  root[std::string(version_key)] = document_version;
  // In document order, so that members new to the file are appended in it.
  const std::optional<std::string> failures[] = {
      replace_member(root, audio_key, audio),
      replace_member(root, display_key, display),
      replace_member(root, input_key, input),
      replace_member(root, power_key, power),
      replace_member(root, updates_key, updates),
      replace_member(root, appearance_key, appearance),
      replace_member(root, notifications_key, notifications),
      replace_member(root, accessibility_key, accessibility),
  };
  for (const auto& failure : failures) {
    if (failure) {
      return std::unexpected(*failure);
    }
  }
  return pretty_json_text(root);
}

std::optional<Locale> load_locale() {
  return current_reading()->locale;
}

std::optional<Locale> parse_locale(std::string_view text) {
  return read_settings_document(text).locale;
}

std::expected<std::filesystem::path, std::string> save_locale(const Locale& locale) {
  return rewrite_document(locale_sections,
                          [&locale](std::string_view existing) { return merge_locale_into_json(existing, locale); });
}

std::expected<std::string, std::string> merge_locale_into_json(std::string_view existing, const Locale& locale) {
  ordered_json root = stored_object(existing);
  root[std::string(version_key)] = document_version;
  if (auto failure = replace_member(root, locale_key, locale)) {
    return std::unexpected(*failure);
  }
  return pretty_json_text(root);
}

} // namespace settings
