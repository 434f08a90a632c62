/*
 * Maps each preference record to its stored JSON form. A RecordFields table per record pairs
 * member names with member pointers, and the settings store's generic coders work from those
 * tables. The templates in the settings namespace forward to these coders, and the explicit
 * instantiations at the end make them available to the rest of the program. A record therefore
 * needs its table and its instantiations kept in step: the table decides what is stored, the
 * instantiations decide which calls link.
 */
#include "prefs/preference_records.hpp"
#include "prefs/record_members.hpp"

#include <settings_store/record_members.hpp>

#include <nlohmann/json.hpp>

// The members of each record, in stored order.
namespace settings_store {

// The three sound switches are required, so an object without "chat_join" does not decode, while
// one without "balance" gets 0.5. The device names are optional strings that start out empty.
template <> struct RecordFields<settings::AudioPrefs> {
  using R = settings::AudioPrefs;
  // The tuple order is the order of written members and also the meaning of positions in the array
  // form. "balance" is sixth, so a member inserted before it would make older arrays put their
  // values in the wrong places; a new member belongs at the end, as a non-required one.
  static constexpr auto fields = std::make_tuple(required("event_sounds", &R::event_sounds),
                                                 required("chat_join", &R::chat_join),
                                                 required("chat_leave", &R::chat_leave),
                                                 member("output_device", &R::output_device),
                                                 member("input_device", &R::input_device),
                                                 member("balance", &R::balance),
                                                 member("mono_output", &R::mono_output));
};

// An object holding just "auto_brightness" and "night_light" is enough to decode; the temperature
// then becomes 3700 and the scale 1.0.
template <> struct RecordFields<settings::DisplayPrefs> {
  using R = settings::DisplayPrefs;
  static constexpr auto fields = std::make_tuple(required("auto_brightness", &R::auto_brightness),
                                                 required("night_light", &R::night_light),
                                                 member("night_light_temperature", &R::night_light_temperature),
                                                 member("scale", &R::scale));
};

// Nothing is required, so an empty object decodes to InputPrefs{}. Some optional members do not
// default to empty: leaving out "touchpad_natural_scroll" gives true, whereas leaving out
// "touchpad_pointer_speed" gives no value.
template <> struct RecordFields<settings::InputPrefs> {
  using R = settings::InputPrefs;
  // "keyboard_layout" and "keyboard_layouts" are separate members, eleventh and nineteenth in the
  // array form. The table only pairs names with members; bringing the active layout and the list
  // into agreement is the work of InputPrefs::normalise_sources.
  static constexpr auto fields = std::make_tuple(member("natural_scroll", &R::natural_scroll),
                                                 member("touchpad_natural_scroll", &R::touchpad_natural_scroll),
                                                 member("mouse_natural_scroll", &R::mouse_natural_scroll),
                                                 member("tap_to_click", &R::tap_to_click),
                                                 member("pointer_speed", &R::pointer_speed),
                                                 member("touchpad_pointer_speed", &R::touchpad_pointer_speed),
                                                 member("mouse_pointer_speed", &R::mouse_pointer_speed),
                                                 member("key_repeat", &R::key_repeat),
                                                 member("key_repeat_delay_ms", &R::key_repeat_delay_ms),
                                                 member("key_repeat_rate_hz", &R::key_repeat_rate_hz),
                                                 member("keyboard_layout", &R::keyboard_layout),
                                                 member("tap_drag", &R::tap_drag),
                                                 member("disable_while_typing", &R::disable_while_typing),
                                                 member("middle_emulation", &R::middle_emulation),
                                                 member("left_handed", &R::left_handed),
                                                 member("accel_profile", &R::accel_profile),
                                                 member("touchpad_gestures", &R::touchpad_gestures),
                                                 member("compose_key", &R::compose_key),
                                                 member("keyboard_layouts", &R::keyboard_layouts),
                                                 member("pen_output", &R::pen_output));
};

// Each suspend time falls back to its own default and not to "suspend_minutes". With
// "auto_suspend" true, "suspend_minutes" 40 and "blank_minutes" 10 as the only members,
// balanced_suspend_minutes is still 15 and performance_suspend_minutes 30.
template <> struct RecordFields<settings::PowerPrefs> {
  using R = settings::PowerPrefs;
  // The second required member, "blank_minutes", is sixth, so an array form has to hold at least
  // six values to decode. The three action members are stored by their EnumNames text, such as
  // "lock", and an unknown name makes decode_record return none.
  static constexpr auto fields = std::make_tuple(required("auto_suspend", &R::auto_suspend),
                                                 member("suspend_minutes", &R::suspend_minutes),
                                                 member("saver_suspend_minutes", &R::saver_suspend_minutes),
                                                 member("balanced_suspend_minutes", &R::balanced_suspend_minutes),
                                                 member("performance_suspend_minutes", &R::performance_suspend_minutes),
                                                 required("blank_minutes", &R::blank_minutes),
                                                 member("lock_minutes", &R::lock_minutes),
                                                 member("lid_close_action", &R::lid_close_action),
                                                 member("power_key_action", &R::power_key_action),
                                                 member("low_battery_percent", &R::low_battery_percent),
                                                 member("critical_battery_percent", &R::critical_battery_percent),
                                                 member("critical_action", &R::critical_action));
};

// All three members are required, so an empty object does not decode even though UpdatePrefs{} has
// a default for each.
template <> struct RecordFields<settings::UpdatePrefs> {
  using R = settings::UpdatePrefs;
  // The C++ member carries an underscore because auto is a keyword; the stored name is the plain
  // "auto", and that text must stay for existing files to be read.
  static constexpr auto fields = std::make_tuple(
      required("auto", &R::auto_), required("channel", &R::channel), required("last_checked", &R::last_checked));
};

// Only "ui_scale" may be left out, and it then becomes 1.0. Being last, it also lets an array of
// four values decode.
template <> struct RecordFields<settings::AppearancePrefs> {
  using R = settings::AppearancePrefs;
  // "theme" is kept as free text and not as an enumeration, so the table itself does not limit
  // which names are accepted.
  static constexpr auto fields = std::make_tuple(required("theme", &R::theme),
                                                 required("high_contrast", &R::high_contrast),
                                                 required("reduce_motion", &R::reduce_motion),
                                                 required("text_scale", &R::text_scale),
                                                 member("ui_scale", &R::ui_scale));
};

// Used inside NotificationPrefs as the "focus" member as well as on its own. Nothing is required,
// so {"enabled": true} keeps the default window of 1320 to 420.
template <> struct RecordFields<settings::FocusSchedule> {
  using R = settings::FocusSchedule;
  // The table sets no order between the two times, and it could not demand start before end,
  // because the default start of 1320 is greater than the default end of 420.
  static constexpr auto fields = std::make_tuple(member("enabled", &R::enabled),
                                                 member("start_minute", &R::start_minute),
                                                 member("end_minute", &R::end_minute),
                                                 member("weekdays", &R::weekdays),
                                                 member("allow_priority", &R::allow_priority));
};

// The value type of NotificationPrefs::per_app. An empty object is a valid rule: its six optional
// switches hold no value, both priority flags are false and no mute time is set.
template <> struct RecordFields<settings::AppNotificationRule> {
  using R = settings::AppNotificationRule;
  // The optional switches have three states, and the absent one differs from false: false turns
  // the feature off for the application, while absent follows the global choice. Changing one to a
  // plain bool would lose that difference in stored rules.
  static constexpr auto fields = std::make_tuple(member("banners", &R::banners),
                                                 member("sounds", &R::sounds),
                                                 member("badges", &R::badges),
                                                 member("previews", &R::previews),
                                                 member("lock_screen", &R::lock_screen),
                                                 member("cross_device", &R::cross_device),
                                                 member("priority", &R::priority),
                                                 member("priority_contacts", &R::priority_contacts),
                                                 member("muted_until", &R::muted_until));
};

// Contains two other records, so encoding or decoding it also goes through the tables of
// FocusSchedule and AppNotificationRule. Without "focus" the default schedule applies, and without
// "per_app" the map is empty.
template <> struct RecordFields<settings::NotificationPrefs> {
  using R = settings::NotificationPrefs;
  // The keys under "per_app" are application ids taken from the map, not names from a table, so
  // they may contain dots, as in "org.mail".
  static constexpr auto fields = std::make_tuple(member("do_not_disturb", &R::do_not_disturb),
                                                 member("show_banners", &R::show_banners),
                                                 member("show_previews", &R::show_previews),
                                                 member("play_sounds", &R::play_sounds),
                                                 member("show_on_lock_screen", &R::show_on_lock_screen),
                                                 member("show_badges", &R::show_badges),
                                                 member("focus", &R::focus),
                                                 member("per_app", &R::per_app));
};

// Numbers here have different widths, and a value that does not fit is refused: "magnifier_zoom"
// is 8 bits wide, so 300 does not decode, while "switch_scan_ms" takes it in its 16 bits.
template <> struct RecordFields<settings::AccessibilityPrefs> {
  using R = settings::AccessibilityPrefs;
  // The filter, key pair and voice are written by name, such as "f9_f10", so the EnumNames text
  // must stay stable even if an enumerator is renamed.
  static constexpr auto fields = std::make_tuple(member("large_cursor", &R::large_cursor),
                                                 member("cursor_size", &R::cursor_size),
                                                 member("screen_reader", &R::screen_reader),
                                                 member("on_screen_keyboard", &R::on_screen_keyboard),
                                                 member("sticky_keys", &R::sticky_keys),
                                                 member("slow_keys", &R::slow_keys),
                                                 member("visual_alerts", &R::visual_alerts),
                                                 member("color_filter", &R::color_filter),
                                                 member("magnifier_zoom", &R::magnifier_zoom),
                                                 member("cursor_crosshair", &R::cursor_crosshair),
                                                 member("thick_text_caret", &R::thick_text_caret),
                                                 member("switch_control", &R::switch_control),
                                                 member("switch_key_pair", &R::switch_key_pair),
                                                 member("switch_scan_ms", &R::switch_scan_ms),
                                                 member("screen_reader_rate", &R::screen_reader_rate),
                                                 member("screen_reader_voice", &R::screen_reader_voice));
};

// Values are stored under their EnumNames text and not under the labels shown to people: the
// 12-hour clock is "H12" here and "12-hour (2:05 PM)" in locale_label. No member is required, so
// an empty object gives the default formats.
template <> struct RecordFields<settings::Locale> {
  using R = settings::Locale;
  static constexpr auto fields = std::make_tuple(member("currency", &R::currency),
                                                 member("date_format", &R::date_format),
                                                 member("time_format", &R::time_format),
                                                 member("measurement", &R::measurement),
                                                 member("number_style", &R::number_style),
                                                 member("first_day_of_week", &R::first_day_of_week));
};

} // namespace settings_store

namespace settings {

using nlohmann::ordered_json;

// Callers have to name the record type, because it appears only in the return type and cannot be
// deduced from the JSON value.
template <class Record> RecordReading<Record> decode_record_members(const ordered_json& value) {
  return settings_store::decode_record_members<Record>(value);
}

template <class Record>
std::expected<ordered_json, std::string> encode_record_over(const Record& record, const ordered_json& stored) {
  // The settings_store qualifier matters in these forwarding functions: the unqualified name would
  // also find the function being defined. An error text from the store is passed on unchanged.
  return settings_store::encode_record_over(record, stored);
}

template <class Record> std::optional<Record> decode_record(const ordered_json& value) {
  // The store finds the record's members through its RecordFields specialisation, which has to be
  // declared before the instantiations below use it.
  return settings_store::decode_record<Record>(value);
}

// Here the record type is deduced from the argument, so callers need not spell it out.
template <class Record> std::expected<ordered_json, std::string> encode_record(const Record& record) {
  return settings_store::encode_record(record);
}

// The header only declares these templates and their bodies are in this source, so other sources
// can use just the types instantiated here. A record left out of the list compiles at the call but
// fails to link.
template std::optional<AudioPrefs> decode_record<AudioPrefs>(const ordered_json&);
template std::optional<DisplayPrefs> decode_record<DisplayPrefs>(const ordered_json&);
template std::optional<InputPrefs> decode_record<InputPrefs>(const ordered_json&);
template std::optional<PowerPrefs> decode_record<PowerPrefs>(const ordered_json&);
template std::optional<UpdatePrefs> decode_record<UpdatePrefs>(const ordered_json&);
template std::optional<AppearancePrefs> decode_record<AppearancePrefs>(const ordered_json&);
template std::optional<FocusSchedule> decode_record<FocusSchedule>(const ordered_json&);
template std::optional<AppNotificationRule> decode_record<AppNotificationRule>(const ordered_json&);
template std::optional<NotificationPrefs> decode_record<NotificationPrefs>(const ordered_json&);
template std::optional<AccessibilityPrefs> decode_record<AccessibilityPrefs>(const ordered_json&);
template std::optional<Locale> decode_record<Locale>(const ordered_json&);

// Covers the same eleven records as the decoding list above; a new record needs a line in both.
template std::expected<ordered_json, std::string> encode_record<AudioPrefs>(const AudioPrefs&);
template std::expected<ordered_json, std::string> encode_record<DisplayPrefs>(const DisplayPrefs&);
template std::expected<ordered_json, std::string> encode_record<InputPrefs>(const InputPrefs&);
template std::expected<ordered_json, std::string> encode_record<PowerPrefs>(const PowerPrefs&);
template std::expected<ordered_json, std::string> encode_record<UpdatePrefs>(const UpdatePrefs&);
template std::expected<ordered_json, std::string> encode_record<AppearancePrefs>(const AppearancePrefs&);
template std::expected<ordered_json, std::string> encode_record<FocusSchedule>(const FocusSchedule&);
template std::expected<ordered_json, std::string> encode_record<AppNotificationRule>(const AppNotificationRule&);
template std::expected<ordered_json, std::string> encode_record<NotificationPrefs>(const NotificationPrefs&);
template std::expected<ordered_json, std::string> encode_record<AccessibilityPrefs>(const AccessibilityPrefs&);
template std::expected<ordered_json, std::string> encode_record<Locale>(const Locale&);

// Nine records, without FocusSchedule and AppNotificationRule, which are stored as parts of
// NotificationPrefs. Calling this template directly for either of those two would need its own
// line.
template RecordReading<AudioPrefs> decode_record_members<AudioPrefs>(const ordered_json&);
template RecordReading<DisplayPrefs> decode_record_members<DisplayPrefs>(const ordered_json&);
template RecordReading<InputPrefs> decode_record_members<InputPrefs>(const ordered_json&);
template RecordReading<PowerPrefs> decode_record_members<PowerPrefs>(const ordered_json&);
template RecordReading<UpdatePrefs> decode_record_members<UpdatePrefs>(const ordered_json&);
template RecordReading<AppearancePrefs> decode_record_members<AppearancePrefs>(const ordered_json&);
template RecordReading<NotificationPrefs> decode_record_members<NotificationPrefs>(const ordered_json&);
template RecordReading<AccessibilityPrefs> decode_record_members<AccessibilityPrefs>(const ordered_json&);
template RecordReading<Locale> decode_record_members<Locale>(const ordered_json&);
// The same nine records as for decode_record_members, so each record that can be read member by
// member can also be encoded over a stored value.
template std::expected<ordered_json, std::string> encode_record_over<AudioPrefs>(const AudioPrefs&,
                                                                                 const ordered_json&);
template std::expected<ordered_json, std::string> encode_record_over<DisplayPrefs>(const DisplayPrefs&,
                                                                                   const ordered_json&);
template std::expected<ordered_json, std::string> encode_record_over<InputPrefs>(const InputPrefs&,
                                                                                 const ordered_json&);
template std::expected<ordered_json, std::string> encode_record_over<PowerPrefs>(const PowerPrefs&,
                                                                                 const ordered_json&);
template std::expected<ordered_json, std::string> encode_record_over<UpdatePrefs>(const UpdatePrefs&,
                                                                                  const ordered_json&);
template std::expected<ordered_json, std::string> encode_record_over<AppearancePrefs>(const AppearancePrefs&,
                                                                                      const ordered_json&);
template std::expected<ordered_json, std::string> encode_record_over<NotificationPrefs>(const NotificationPrefs&,
                                                                                        const ordered_json&);
template std::expected<ordered_json, std::string> encode_record_over<AccessibilityPrefs>(const AccessibilityPrefs&,
                                                                                         const ordered_json&);
template std::expected<ordered_json, std::string> encode_record_over<Locale>(const Locale&, const ordered_json&);

} // namespace settings
