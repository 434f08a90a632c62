#include "prefs/settings_document.hpp"

#include "prefs/document_reading.hpp"
#include "prefs/members_written_twice.hpp"
#include "prefs/pretty_json.hpp"
#include "prefs/record_members.hpp"

#include <atomic_file/atomic_file.hpp>
#include <file_writer/file_writer.hpp>
#include <logging/log.hpp>
#include <settings_store/config_root.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/json_nesting.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

namespace settings {

namespace {

using nlohmann::ordered_json;

constexpr std::string_view version_key = "version";
constexpr int document_version = 1;
constexpr std::string_view audio_key = prefs_section_key<AudioPrefs>();
constexpr std::string_view display_key = prefs_section_key<DisplayPrefs>();
constexpr std::string_view input_key = prefs_section_key<InputPrefs>();
constexpr std::string_view power_key = prefs_section_key<PowerPrefs>();
constexpr std::string_view updates_key = prefs_section_key<UpdatePrefs>();
constexpr std::string_view appearance_key = prefs_section_key<AppearancePrefs>();
constexpr std::string_view notifications_key = prefs_section_key<NotificationPrefs>();
constexpr std::string_view accessibility_key = prefs_section_key<AccessibilityPrefs>();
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

// The members a rewrite of the sections would not write back as stored: those
// that did not read back, those written twice, and the sections written as
// arrays.
std::string rewritten_member_list(const DocumentReading& reading, std::span<const std::string_view> sections) {
  auto members = unread_member_list(reading, sections);
  for (const auto& section : reading.written_as_arrays) {
    if (std::ranges::find(sections, section) != sections.end()) {
      members += (members.empty() ? "" : ", ") + section + std::string(written_as_array_note);
    }
  }
  return members;
}

// The warning of a copy kept before a rewrite, and its fields beside the two
// paths.
struct RewriteLoss {
  std::string_view warning;
  std::vector<logging::Field> fields;
};

// What a rewrite of the stored text would lose without a word, as the warning
// of the copy kept first: the whole document when it is not an object (a
// writer then starts from an empty one); the stored values of the writer's
// sections that did not read back (they are written with their defaults); the
// earlier value of every member written twice, in any section; and the
// version of a later program. None when the rewrite loses nothing.
std::optional<RewriteLoss> rewrite_losses(std::string_view existing, std::span<const std::string_view> sections) {
  if (existing.empty()) {
    return std::nullopt;
  }
  if (auto value = parse_json(existing); !value || !value->is_object()) {
    return RewriteLoss{unparsable_kept_warning, {}};
  }
  const auto reading = read_settings_document(existing);
  if (auto members = rewritten_member_list(reading, sections); !members.empty()) {
    std::vector<logging::Field> fields = {{"members", std::move(members)}};
    if (reading.newer_version) {
      fields.push_back({"version", *reading.newer_version});
    }
    return RewriteLoss{unread_members_kept_warning, std::move(fields)};
  }
  if (reading.newer_version) {
    return RewriteLoss{newer_version_kept_warning, {{"version", *reading.newer_version}}};
  }
  return std::nullopt;
}

// Keeps the stored document beside itself, with one warning naming both,
// when the rewrite would lose something of it.
std::expected<void, std::string> keep_before_rewrite(const std::filesystem::path& path,
                                                     std::string_view existing,
                                                     std::span<const std::string_view> sections) {
  auto losses = rewrite_losses(existing, sections);
  if (!losses) {
    return {};
  }
  auto kept = atomic_file::keep_unparsable(path, existing);
  if (!kept) {
    return std::unexpected(kept.error());
  }
  std::vector<logging::Field> fields = {{"path", path.string()}, {"kept", kept->string()}};
  fields.insert(fields.end(), losses->fields.begin(), losses->fields.end());
  logging::warn(log_module, losses->warning, std::move(fields));
  return {};
}

// Rereads the document, lets `change` produce the new text and queues it to
// be written atomically, keeping the file's mode, built on `basis` and on the
// writes whose content it read. A file that exists but cannot be read is not
// overwritten: starting from an empty document would drop every member that
// the writer does not own.
std::expected<file_writer::Write, std::string>
rewrite_document(std::span<const std::string_view> sections,
                 const std::function<std::expected<std::string, std::string>(std::string_view)>& change,
                 const file_writer::Writes& basis) {
  auto path = settings_json_path();
  if (!path) {
    return std::unexpected(std::string(no_config_dir_error));
  }
  if (auto made = atomic_file::create_folders(path->parent_path(), document_folder_mode); !made) {
    return std::unexpected(made.error());
  }
  auto read = file_writer::read_with_basis(*path);
  std::string existing;
  if (read.text) {
    existing = std::move(*read.text);
  } else if (!read.text.error().missing) {
    return std::unexpected(read.text.error().message);
  }
  auto text = change(existing);
  if (!text) {
    return std::unexpected(text.error());
  }
  if (auto kept = keep_before_rewrite(*path, existing, sections); !kept) {
    return std::unexpected(kept.error());
  }
  // One setting at a time: after a power loss the whole file before it is
  // as good. The write lands on the writer's thread; whoever answers for the
  // change waits for it.
  file_writer::add_writes(read.pending, basis);
  auto queued = file_writer::write(*path, std::move(*text), read.pending);
  forget_current_reading();
  return queued;
}

// The stored "version" when it is later than this version's; what a later
// program writes there is not known, so only a number counts.
std::optional<std::string> newer_version_of(const ordered_json& root) {
  const ordered_json* version = find_member(root, version_key);
  if (version == nullptr || !version->is_number() || version->get<double>() <= document_version) {
    return std::nullopt;
  }
  return version->dump();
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
  // The reader keeps the later of the two values of a member written twice;
  // the document reads on, and a writer keeps it aside first.
  reading.written_twice = members_written_twice(text);
  reading.newer_version = newer_version_of(root);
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
      if (locale->is_array()) {
        reading.written_as_arrays.emplace_back(locale_key);
      }
    }
  }
  return reading;
}

std::string unread_member_list(const DocumentReading& reading,
                               std::optional<std::span<const std::string_view>> sections) {
  std::string members;
  auto add = [&members](std::string_view member) { members += (members.empty() ? "" : ", ") + std::string(member); };
  for (const auto& [section, list] : reading.unread) {
    if (sections && std::ranges::find(*sections, section) == sections->end()) {
      continue;
    }
    std::ranges::for_each(list, add);
  }
  for (const auto& member : reading.written_twice) {
    add(member + std::string(written_twice_note));
  }
  return members;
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

std::optional<SettingsPrefs> SettingsPrefs::load_if_readable() {
  auto reading = current_reading();
  return reading->unreadable ? std::nullopt : std::optional(reading->prefs);
}

SettingsPrefs SettingsPrefs::parse(std::string_view text) {
  return read_settings_document(text).prefs;
}

std::expected<file_writer::Write, std::string> SettingsPrefs::save(const file_writer::Writes& basis) const {
  return rewrite_document(
      preference_sections, [this](std::string_view existing) { return to_json_text(existing); }, basis);
}

std::expected<std::string, std::string> SettingsPrefs::to_json_text(std::string_view existing) const {
  return to_json_text(existing, preference_sections);
}

std::expected<std::string, std::string>
SettingsPrefs::to_json_text(std::string_view existing, std::span<const std::string_view> section_keys) const {
  ordered_json root = stored_object(existing);
  root[std::string(version_key)] = document_version;
  auto wanted = [&section_keys](std::string_view key) {
    return std::ranges::find(section_keys, key) != section_keys.end();
  };
  // In document order, so that members new to the file are appended in it.
  const std::optional<std::string> failures[] = {
      wanted(audio_key) ? replace_member(root, audio_key, audio) : std::nullopt,
      wanted(display_key) ? replace_member(root, display_key, display) : std::nullopt,
      wanted(input_key) ? replace_member(root, input_key, input) : std::nullopt,
      wanted(power_key) ? replace_member(root, power_key, power) : std::nullopt,
      wanted(updates_key) ? replace_member(root, updates_key, updates) : std::nullopt,
      wanted(appearance_key) ? replace_member(root, appearance_key, appearance) : std::nullopt,
      wanted(notifications_key) ? replace_member(root, notifications_key, notifications) : std::nullopt,
      wanted(accessibility_key) ? replace_member(root, accessibility_key, accessibility) : std::nullopt,
  };
  for (const auto& failure : failures) {
    if (failure) {
      return std::unexpected(*failure);
    }
  }
  return pretty_json_text(root);
}

std::expected<file_writer::Write, std::string> save_prefs_sections(std::span<const std::string_view> section_keys,
                                                                   const PrefsChange& change,
                                                                   const file_writer::Writes& basis) {
  return rewrite_document(
      section_keys,
      [&](std::string_view existing) -> std::expected<std::string, std::string> {
        SettingsPrefs document = read_settings_document(existing).prefs;
        if (auto changed = change(document); !changed) {
          return std::unexpected(std::move(changed.error()));
        }
        return document.to_json_text(existing, section_keys);
      },
      basis);
}

std::optional<Locale> load_locale() {
  return current_reading()->locale;
}

std::optional<Locale> parse_locale(std::string_view text) {
  return read_settings_document(text).locale;
}

std::expected<file_writer::Write, std::string> save_locale(const Locale& locale, const file_writer::Writes& basis) {
  return rewrite_document(
      locale_sections,
      [&locale](std::string_view existing) { return merge_locale_into_json(existing, locale); },
      basis);
}

std::expected<file_writer::Write, std::string>
update_locale(const std::function<std::expected<void, std::string>(Locale&)>& change) {
  return rewrite_document(locale_sections,
                          [&change](std::string_view existing) -> std::expected<std::string, std::string> {
                            Locale locale = read_settings_document(existing).locale.value_or(Locale{});
                            if (auto changed = change(locale); !changed) {
                              return std::unexpected(std::move(changed.error()));
                            }
                            return merge_locale_into_json(existing, locale);
                          },
                          {});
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
