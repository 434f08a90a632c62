/*
 * Turns the appearance section of the settings file into a ThemeOverride, or into nothing when the
 * file is missing, unreadable or malformed. read_stored_look works on text alone; stored_look
 * finds and reads the file, then hands it the text. StoredLookReader goes through stored_look
 * again only when the file's stamp differs from the one it kept, so it can be called repeatedly.
 */
#include <kavo_ui/stored_look.hpp>

#include <settings_store/config_root.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/json_nesting.hpp>

#include <nlohmann/json.hpp>

#include <set>
#include <string>

namespace kavo_ui {
namespace {

constexpr std::string_view custom_prefix = "custom:";
constexpr const char* appearance_key = "appearance";

// A custom name takes the configured theme whatever follows the prefix. Any other name that is not
// known falls back to dark, so an odd name does not reject the rest of the look.
Theme theme_for(std::string_view name) {
  if (name.starts_with(custom_prefix)) {
    return Theme::configured();
  }
  return Theme::named(name).value_or(Theme::dark());
}

} // namespace

std::optional<ThemeOverride> read_stored_look(std::string_view settings_json) {
  if (text_forms::json_nests_too_deep(settings_json)) {
    return std::nullopt;
  }
  // A section that repeats a member reads as its defaults in the program, so
  // the first frame takes the default look too.
  std::string section;
  std::set<std::string, std::less<>> seen;
  bool repeated = false;
  // The parsed object keeps one value per key, so a repeat shows only while parsing: in
  // {"appearance":{"theme":"a","theme":"b"}} the second "theme" fails to insert and sets the flag.
  auto watch = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    if (event == nlohmann::json::parse_event_t::key && parsed.is_string()) {
      if (depth == 1) {
        section = parsed.get<std::string>();
        seen.clear();
      } else if (depth == 2 && section == appearance_key && !seen.insert(parsed.get<std::string>()).second) {
        repeated = true;
      }
    }
    return true;
  };
  // With exceptions off, malformed text yields a discarded value, which the is_object test below
  // turns away.
  auto root = nlohmann::json::parse(settings_json, watch, false);
  if (repeated || !root.is_object() || !root.contains(appearance_key) || !root[appearance_key].is_object()) {
    return std::nullopt;
  }
  const auto& stored = root[appearance_key];
  auto has = [&](const char* key, auto check) { return stored.contains(key) && check(stored[key]); };
  auto is_string = [](const nlohmann::json& v) { return v.is_string(); };
  auto is_bool = [](const nlohmann::json& v) { return v.is_boolean(); };
  auto is_number = [](const nlohmann::json& v) { return v.is_number(); };
  // One wrong type drops the whole look. Only ui_scale may be absent, and then it counts as 1.0.
  if (!has("theme", is_string) || !has("high_contrast", is_bool) || !has("reduce_motion", is_bool) ||
      !has("text_scale", is_number) || (stored.contains("ui_scale") && !is_number(stored["ui_scale"]))) {
    return std::nullopt;
  }
  ThemeOverride look;
  look.theme = std::make_shared<const Theme>(theme_for(stored["theme"].get<std::string>()));
  look.high_contrast = stored["high_contrast"].get<bool>();
  look.reduce_motion = stored["reduce_motion"].get<bool>();
  look.text_scale = stored["text_scale"].get<float>();
  look.ui_scale = stored.contains("ui_scale") ? stored["ui_scale"].get<float>() : 1.0F;
  return look;
}

namespace {

std::optional<std::filesystem::path> settings_file() {
  auto root = settings_store::config_root();
  if (!root) {
    return std::nullopt;
  }
  return *root / "settings.json";
}

} // namespace

std::optional<ThemeOverride> stored_look() {
  auto file = settings_file();
  if (!file) {
    return std::nullopt;
  }
  auto text = stored_file::read(*file);
  if (!text) {
    return std::nullopt;
  }
  return read_stored_look(*text);
}

std::optional<ThemeOverride> StoredLookReader::take_changed() {
  std::optional<stored_file::Stamp> now;
  if (auto file = settings_file()) {
    now = stored_file::stamp_of(*file);
  }
  if (looked && now == seen) {
    return std::nullopt;
  }
  looked = true;
  // The stamp was taken before the read, so a write that lands in between shows as a change on the
  // next call.
  seen = now;
  return now ? stored_look() : std::nullopt;
}

} // namespace kavo_ui
