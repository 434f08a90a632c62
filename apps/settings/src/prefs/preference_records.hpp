#pragma once
// The preference records the program keeps itself, one per section of
// "settings.json", and the region formats kept under "locale".
//
// A value-initialised record (`AudioPrefs{}`) holds the section default, which
// is also the value every optional member takes when it is missing from the
// file. Each record has a JSON decoder (object, or array of the member values
// in member order) and an encoder (object with every member in order).

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <settings_store/enum_names.hpp>

namespace settings {

enum class PowerAction { suspend, lock, ignore };
enum class ColorFilter { none, grayscale, inverted, grayscale_inverted };
enum class SwitchKeyPair { f6_f7, f9_f10, digits12 };
enum class ScreenReaderVoice { system, english_us, english_gb, german, french, spanish };
enum class Currency { USD, EUR, GBP, JPY, CHF, CAD, AUD, CNY, INR };
enum class DateFormat { ISO, US, EU, Long };
enum class HourCycle { H24, H12 };
enum class Measurement { Metric, Imperial };
enum class NumberStyle { DecimalPoint, DecimalComma };
enum class FirstDayOfWeek { Monday, Sunday, Saturday };

} // namespace settings

// The stored names of each enumeration's values, in declaration order.
namespace settings_store {

template <> struct EnumNames<settings::PowerAction> {
  static constexpr std::array<std::string_view, 3> names{"suspend", "lock", "ignore"};
};
template <> struct EnumNames<settings::ColorFilter> {
  static constexpr std::array<std::string_view, 4> names{"none", "grayscale", "inverted", "grayscale_inverted"};
};
template <> struct EnumNames<settings::SwitchKeyPair> {
  static constexpr std::array<std::string_view, 3> names{"f6_f7", "f9_f10", "digits12"};
};
template <> struct EnumNames<settings::ScreenReaderVoice> {
  static constexpr std::array<std::string_view, 6> names{
      "system", "english_us", "english_gb", "german", "french", "spanish"};
};
template <> struct EnumNames<settings::Currency> {
  static constexpr std::array<std::string_view, 9> names{"USD", "EUR", "GBP", "JPY", "CHF", "CAD", "AUD", "CNY", "INR"};
};
template <> struct EnumNames<settings::DateFormat> {
  static constexpr std::array<std::string_view, 4> names{"ISO", "US", "EU", "Long"};
};
template <> struct EnumNames<settings::HourCycle> {
  static constexpr std::array<std::string_view, 2> names{"H24", "H12"};
};
template <> struct EnumNames<settings::Measurement> {
  static constexpr std::array<std::string_view, 2> names{"Metric", "Imperial"};
};
template <> struct EnumNames<settings::NumberStyle> {
  static constexpr std::array<std::string_view, 2> names{"DecimalPoint", "DecimalComma"};
};
template <> struct EnumNames<settings::FirstDayOfWeek> {
  static constexpr std::array<std::string_view, 3> names{"Monday", "Sunday", "Saturday"};
};

} // namespace settings_store

namespace settings {

using settings_store::enum_from_name;
using settings_store::enum_name;

struct AudioPrefs {
  bool event_sounds = true;
  bool chat_join = true;
  bool chat_leave = true;
  std::optional<std::string> output_device;
  std::optional<std::string> input_device;
  float balance = 0.5F;
  bool mono_output = false;

  bool operator==(const AudioPrefs&) const = default;
};

struct DisplayPrefs {
  bool auto_brightness = false;
  bool night_light = false;
  std::uint32_t night_light_temperature = 3700; // kelvin
  double scale = 1.0;

  bool operator==(const DisplayPrefs&) const = default;
};

struct InputPrefs {
  bool natural_scroll = false;
  std::optional<bool> touchpad_natural_scroll = true;
  std::optional<bool> mouse_natural_scroll = false;
  bool tap_to_click = true;
  double pointer_speed = 0.5;
  std::optional<double> touchpad_pointer_speed;
  std::optional<double> mouse_pointer_speed;
  double key_repeat = 0.5;
  std::optional<std::uint32_t> key_repeat_delay_ms;
  std::optional<std::uint32_t> key_repeat_rate_hz;
  std::string keyboard_layout = "us";
  bool tap_drag = true;
  bool disable_while_typing = true;
  bool middle_emulation = true;
  bool left_handed = false;
  std::string accel_profile = "adaptive";
  bool touchpad_gestures = true;
  std::optional<std::string> compose_key;
  std::vector<std::string> keyboard_layouts{"us"};
  std::optional<std::string> pen_output;

  // Normalises the active layout and the layout list the way the session
  // applies them (at most four distinct sources holding the active one);
  // every other member stays as it is.
  void normalise_sources();

  bool operator==(const InputPrefs&) const = default;
};

// Times in minutes, levels in percent.
struct PowerPrefs {
  bool auto_suspend = true;
  std::uint32_t suspend_minutes = 15;
  std::uint32_t saver_suspend_minutes = 10;
  std::uint32_t balanced_suspend_minutes = 15;
  std::uint32_t performance_suspend_minutes = 30;
  std::uint32_t blank_minutes = 10;
  std::uint32_t lock_minutes = 5;
  PowerAction lid_close_action = PowerAction::suspend;
  PowerAction power_key_action = PowerAction::suspend;
  std::uint32_t low_battery_percent = 15;
  std::uint32_t critical_battery_percent = 5;
  PowerAction critical_action = PowerAction::suspend;

  bool operator==(const PowerPrefs&) const = default;
};

struct UpdatePrefs {
  bool auto_ = true; // stored as "auto"
  std::string channel = "Stable";
  std::string last_checked = "Never";

  bool operator==(const UpdatePrefs&) const = default;
};

struct AppearancePrefs {
  std::string theme = "Dark";
  bool high_contrast = false;
  bool reduce_motion = false;
  double text_scale = 1.0;
  double ui_scale = 1.0;

  bool operator==(const AppearancePrefs&) const = default;
};

// Weekday bits of `FocusSchedule::weekdays`: bit 0 Monday … bit 6 Sunday;
// 0 means every day.
struct FocusSchedule {
  bool enabled = false;
  std::uint16_t start_minute = 1320; // minutes after midnight: 22:00
  std::uint16_t end_minute = 420;    // 07:00
  std::uint8_t weekdays = 0;
  bool allow_priority = true;

  bool operator==(const FocusSchedule&) const = default;
};

// An absent switch follows the global choice.
struct AppNotificationRule {
  std::optional<bool> banners;
  std::optional<bool> sounds;
  std::optional<bool> badges;
  std::optional<bool> previews;
  std::optional<bool> lock_screen;
  std::optional<bool> cross_device;
  bool priority = false;
  bool priority_contacts = false;
  std::optional<std::int64_t> muted_until; // Unix seconds; a past time means not muted

  bool operator==(const AppNotificationRule&) const = default;
};

struct NotificationPrefs {
  bool do_not_disturb = false;
  bool show_banners = true;
  bool show_previews = true;
  bool play_sounds = true;
  bool show_on_lock_screen = false;
  bool show_badges = true;
  FocusSchedule focus;
  // Keyed by application id; std::string orders keys by their bytes, which
  // is the order they are written in.
  std::map<std::string, AppNotificationRule> per_app;

  bool operator==(const NotificationPrefs&) const = default;
};

struct AccessibilityPrefs {
  bool large_cursor = false;
  std::uint32_t cursor_size = 24; // pixels
  bool screen_reader = false;
  bool on_screen_keyboard = false;
  bool sticky_keys = false;
  bool slow_keys = false;
  bool visual_alerts = false;
  ColorFilter color_filter = ColorFilter::none;
  std::uint8_t magnifier_zoom = 1;
  bool cursor_crosshair = false;
  bool thick_text_caret = false;
  bool switch_control = false;
  SwitchKeyPair switch_key_pair = SwitchKeyPair::f6_f7;
  std::uint16_t switch_scan_ms = 0;
  std::uint16_t screen_reader_rate = 100;
  ScreenReaderVoice screen_reader_voice = ScreenReaderVoice::system;

  bool operator==(const AccessibilityPrefs&) const = default;
};

struct Locale {
  Currency currency = Currency::USD;
  DateFormat date_format = DateFormat::ISO;
  HourCycle time_format = HourCycle::H24;
  Measurement measurement = Measurement::Metric;
  NumberStyle number_style = NumberStyle::DecimalPoint;
  FirstDayOfWeek first_day_of_week = FirstDayOfWeek::Monday;

  bool operator==(const Locale&) const = default;
};

// Both are defined for every record above (FocusSchedule and
// AppNotificationRule included).

// Decodes a record from a JSON object or array; none when it does not decode
// (a required member missing, a member of the wrong type or out of range, an
// unknown enumeration name, an array longer than the record).
template <class Record> std::optional<Record> decode_record(const nlohmann::ordered_json& value);

// Encodes a record as a JSON object holding every member in order. Refuses a
// value that could not be read back as stored (a float that is not finite, a
// text that is not UTF-8), naming the member: "balance is not a finite number".
template <class Record> std::expected<nlohmann::ordered_json, std::string> encode_record(const Record& record);

} // namespace settings
