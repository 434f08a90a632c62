/*
 * Decides whether a settings key may be written, and with which type of value. accepts_setting
 * asks key_kind for the key's one ValueKind and matches the given value against it; a key without
 * a kind is refused. key_kind tries the two exact lists first, then the shortcut catalog and the
 * default-apps prefix, and last the per-application notification keys. The lists are compile-time
 * constants, while the catalog is fetched anew for each lookup that gets that far.
 */
#include "actions/setting_keys.hpp"

#include "model/notifications/app_id.hpp"
#include "model/shortcuts/shortcut_catalog.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace settings {
namespace {

using namespace std::string_view_literals;

enum class ValueKind { boolean, text };

constexpr std::array exact_text_keys = {
    "appearance.theme"sv,        "appearance.text_size"sv,     "appearance.ui_scale"sv,
    "region.currency"sv,         "region.date_format"sv,       "region.time_format"sv,
    "region.measurement"sv,      "region.number_style"sv,      "region.first_day"sv,
    "a11y.text_size"sv,          "a11y.cursor_size"sv,         "a11y.color_filter"sv,
    "a11y.magnifier"sv,          "a11y.switch_keys"sv,         "a11y.switch_scan"sv,
    "a11y.reader_rate"sv,        "a11y.reader_voice"sv,        "notifications.focus.start"sv,
    "notifications.focus.end"sv, "notifications.focus.days"sv,
};

constexpr std::array exact_bool_keys = {
    "appearance.high_contrast"sv,
    "appearance.reduce_motion"sv,
    "a11y.high_contrast"sv,
    "a11y.reduce_motion"sv,
    "a11y.large_cursor"sv,
    "a11y.sticky_keys"sv,
    "a11y.slow_keys"sv,
    "a11y.on_screen_keyboard"sv,
    "a11y.visual_alerts"sv,
    "a11y.screen_reader"sv,
    "a11y.cursor_crosshair"sv,
    "a11y.thick_text_caret"sv,
    "a11y.switch_control"sv,
    vim_mode_key,
    "notifications.do_not_disturb"sv,
    "notifications.show_banners"sv,
    "notifications.show_previews"sv,
    "notifications.play_sounds"sv,
    "notifications.show_on_lock_screen"sv,
    "notifications.show_badges"sv,
    "notifications.focus.enabled"sv,
    "text.check_spelling"sv,
    "text.auto_correct"sv,
};

constexpr std::string_view notification_app_prefix = "notifications.app.";
constexpr std::array notification_app_bool_fields = {
    "banners"sv, "previews"sv, "sounds"sv, "badges"sv, "priority"sv, "priority_contacts"sv};
// The one per-application field written as text; the fields listed above are booleans.
constexpr std::string_view notification_app_mute_field = "mute";
constexpr std::string_view default_apps_prefix = "default_apps.";

bool listed(std::span<const std::string_view> keys, std::string_view key) {
  return std::ranges::find(keys, key) != keys.end();
}

// "notifications.app.<application id>.<field>": the field's value kind.
std::optional<ValueKind> notification_app_kind(std::string_view key) {
  if (!key.starts_with(notification_app_prefix)) {
    return std::nullopt;
  }
  const std::string_view rest = key.substr(notification_app_prefix.size());
  // Splits at the last dot, so an application id with dots stays whole:
  // "notifications.app.org.mail.sounds" leaves "org.mail.sounds", which gives the id "org.mail"
  // and the field "sounds".
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view app_id = rest.substr(0, dot);
  const std::string_view field = rest.substr(dot + 1);
  if (!is_valid_app_id(app_id)) {
    return std::nullopt;
  }
  if (listed(notification_app_bool_fields, field)) {
    return ValueKind::boolean;
  }
  return field == notification_app_mute_field ? std::optional(ValueKind::text) : std::nullopt;
}

bool is_shortcut_key(std::string_view key) {
  const auto catalog = shortcut_catalog();
  return std::ranges::any_of(catalog, [key](const ShortcutEntry& entry) { return entry.key == key; });
}

std::optional<ValueKind> key_kind(std::string_view key) {
  if (listed(exact_text_keys, key)) {
    return ValueKind::text;
  }
  if (listed(exact_bool_keys, key)) {
    return ValueKind::boolean;
  }
  // The prefix test admits whatever follows it, so meta keys have to be ruled out first:
  // "default_apps.browser.edit" would otherwise pass as a text setting. It falls through to
  // notification_app_kind instead, which finds another prefix and returns none.
  if (!is_meta_key(key) && (is_shortcut_key(key) || key.starts_with(default_apps_prefix))) {
    return ValueKind::text;
  }
  return notification_app_kind(key);
}

} // namespace

bool is_meta_key(std::string_view key) {
  // Only the last part counts: "a.edit" is a meta key, while "a.edit.b" and a bare "edit" without
  // a dot are not.
  const std::size_t dot = key.rfind('.');
  if (dot == std::string_view::npos) {
    return false;
  }
  const std::string_view last = key.substr(dot + 1);
  return last == "edit" || last == "error";
}

bool accepts_setting(std::string_view key, const SettingValue& value) {
  const auto kind = key_kind(key);
  if (!kind) {
    return false;
  }
  // A text value is settled here, even for a boolean key, which refuses it. The size is counted in
  // bytes, not characters: 1024 passes, 1025 does not.
  if (const auto* text = std::get_if<setting_value::Text>(&value)) {
    return *kind == ValueKind::text && !text->value.empty() && text->value.size() <= max_setting_text_bytes;
  }
  // Int and Float values get this far and fail the Bool test, whatever the key's kind.
  return *kind == ValueKind::boolean && std::holds_alternative<setting_value::Bool>(value);
}

} // namespace settings
