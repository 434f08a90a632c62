#include "prefs/preference_records.hpp"
#include "prefs/record_members.hpp"

#include "prefs/pretty_json.hpp"
#include "json/float_format.hpp"

#include <text_forms/utf8.hpp>

#include <charconv>
#include <cmath>
#include <concepts>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

namespace settings {

namespace {

using nlohmann::ordered_json;

// One member of a record: its stored name, where it lives, and whether a
// record without it fails. A member that is not required keeps the value of
// a value-initialised record (the section default) when it is missing.
template <class Record, class T> struct Field {
  std::string_view name;
  T Record::*member;
  bool required;
};

template <class Record, class T> constexpr Field<Record, T> required(std::string_view name, T Record::*place) {
  return {name, place, true};
}

template <class Record, class T> constexpr Field<Record, T> member(std::string_view name, T Record::*place) {
  return {name, place, false};
}

// The members of each record, in stored order.
template <class Record> struct RecordFields;

template <> struct RecordFields<AudioPrefs> {
  using R = AudioPrefs;
  static constexpr auto fields = std::make_tuple(required("event_sounds", &R::event_sounds),
                                                 required("chat_join", &R::chat_join),
                                                 required("chat_leave", &R::chat_leave),
                                                 member("output_device", &R::output_device),
                                                 member("input_device", &R::input_device),
                                                 member("balance", &R::balance),
                                                 member("mono_output", &R::mono_output));
};

template <> struct RecordFields<DisplayPrefs> {
  using R = DisplayPrefs;
  static constexpr auto fields = std::make_tuple(required("auto_brightness", &R::auto_brightness),
                                                 required("night_light", &R::night_light),
                                                 member("night_light_temperature", &R::night_light_temperature),
                                                 member("scale", &R::scale));
};

template <> struct RecordFields<InputPrefs> {
  using R = InputPrefs;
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

template <> struct RecordFields<PowerPrefs> {
  using R = PowerPrefs;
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

template <> struct RecordFields<UpdatePrefs> {
  using R = UpdatePrefs;
  static constexpr auto fields = std::make_tuple(
      required("auto", &R::auto_), required("channel", &R::channel), required("last_checked", &R::last_checked));
};

template <> struct RecordFields<AppearancePrefs> {
  using R = AppearancePrefs;
  static constexpr auto fields = std::make_tuple(required("theme", &R::theme),
                                                 required("high_contrast", &R::high_contrast),
                                                 required("reduce_motion", &R::reduce_motion),
                                                 required("text_scale", &R::text_scale),
                                                 member("ui_scale", &R::ui_scale));
};

template <> struct RecordFields<FocusSchedule> {
  using R = FocusSchedule;
  static constexpr auto fields = std::make_tuple(member("enabled", &R::enabled),
                                                 member("start_minute", &R::start_minute),
                                                 member("end_minute", &R::end_minute),
                                                 member("weekdays", &R::weekdays),
                                                 member("allow_priority", &R::allow_priority));
};

template <> struct RecordFields<AppNotificationRule> {
  using R = AppNotificationRule;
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

template <> struct RecordFields<NotificationPrefs> {
  using R = NotificationPrefs;
  static constexpr auto fields = std::make_tuple(member("do_not_disturb", &R::do_not_disturb),
                                                 member("show_banners", &R::show_banners),
                                                 member("show_previews", &R::show_previews),
                                                 member("play_sounds", &R::play_sounds),
                                                 member("show_on_lock_screen", &R::show_on_lock_screen),
                                                 member("show_badges", &R::show_badges),
                                                 member("focus", &R::focus),
                                                 member("per_app", &R::per_app));
};

template <> struct RecordFields<AccessibilityPrefs> {
  using R = AccessibilityPrefs;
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

template <> struct RecordFields<Locale> {
  using R = Locale;
  static constexpr auto fields = std::make_tuple(member("currency", &R::currency),
                                                 member("date_format", &R::date_format),
                                                 member("time_format", &R::time_format),
                                                 member("measurement", &R::measurement),
                                                 member("number_style", &R::number_style),
                                                 member("first_day_of_week", &R::first_day_of_week));
};

template <class T>
concept IsRecord = requires {
  RecordFields<T>::fields;
};

template <class T>
concept UnsignedInteger = std::unsigned_integral<T> && !std::same_as<T, bool>;

// Reading one value. Each overload accepts exactly its own JSON type.

bool read_value(const ordered_json& json, bool& out) {
  if (!json.is_boolean()) {
    return false;
  }
  out = json.get<bool>();
  return true;
}

template <UnsignedInteger T> bool read_value(const ordered_json& json, T& out) {
  std::uint64_t value = 0;
  if (json.is_number_unsigned()) {
    value = json.get<std::uint64_t>();
  } else if (json.is_number_integer() && json.get<std::int64_t>() >= 0) {
    value = static_cast<std::uint64_t>(json.get<std::int64_t>());
  } else {
    return false; // a fraction, a negative number or another type
  }
  if (value > std::numeric_limits<T>::max()) {
    return false;
  }
  out = static_cast<T>(value);
  return true;
}

// A signed count (a time in Unix seconds): any whole number that fits.
bool read_value(const ordered_json& json, std::int64_t& out) {
  if (json.is_number_unsigned()) {
    const auto value = json.get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return false;
    }
    out = static_cast<std::int64_t>(value);
    return true;
  }
  if (!json.is_number_integer()) {
    return false; // a fraction or another type
  }
  out = json.get<std::int64_t>();
  return true;
}

bool read_value(const ordered_json& json, double& out) {
  if (!json.is_number() || !std::isfinite(json.get<double>())) {
    return false;
  }
  out = json.get<double>();
  return true;
}

// A number too large for single precision fails rather than turning into an
// infinity that no writer could store again.
bool read_value(const ordered_json& json, float& out) {
  double wide = 0.0;
  if (!read_value(json, wide) || !std::isfinite(static_cast<float>(wide))) {
    return false;
  }
  out = static_cast<float>(wide);
  return true;
}

bool read_value(const ordered_json& json, std::string& out) {
  if (!json.is_string()) {
    return false;
  }
  out = json.get_ref<const std::string&>();
  return true;
}

// An enumeration value by its name, or in its tagged form {"lock": null}.
template <class E>
requires std::is_enum_v<E>
bool read_value(const ordered_json& json, E& out) {
  std::optional<E> value;
  if (json.is_string()) {
    value = enum_from_name<E>(json.get_ref<const std::string&>());
  } else if (json.is_object() && json.size() == 1 && json.begin().value().is_null()) {
    value = enum_from_name<E>(json.begin().key());
  }
  if (!value) {
    return false;
  }
  out = *value;
  return true;
}

template <class T> bool read_value(const ordered_json& json, std::optional<T>& out);
template <class T> bool read_value(const ordered_json& json, std::vector<T>& out);
template <class T> bool read_value(const ordered_json& json, std::map<std::string, T>& out);
template <IsRecord R> bool read_value(const ordered_json& json, R& out);

template <class T> bool read_value(const ordered_json& json, std::optional<T>& out) {
  if (json.is_null()) {
    out.reset();
    return true;
  }
  T value{};
  if (!read_value(json, value)) {
    return false;
  }
  out = std::move(value);
  return true;
}

template <class T> bool read_value(const ordered_json& json, std::vector<T>& out) {
  if (!json.is_array()) {
    return false;
  }
  std::vector<T> values;
  values.reserve(json.size());
  for (const auto& element : json) {
    T value{};
    if (!read_value(element, value)) {
      return false;
    }
    values.push_back(std::move(value));
  }
  out = std::move(values);
  return true;
}

template <class T> bool read_value(const ordered_json& json, std::map<std::string, T>& out) {
  if (!json.is_object()) {
    return false;
  }
  std::map<std::string, T> values;
  for (const auto& [key, element] : json.items()) {
    T value{};
    if (!read_value(element, value)) {
      return false;
    }
    values.insert_or_assign(key, std::move(value));
  }
  out = std::move(values);
  return true;
}

// A member of an object, or the element at the member's place in an array.
const ordered_json* find_member(const ordered_json& json, std::size_t index, std::string_view name) {
  if (json.is_array()) {
    return index < json.size() ? &json[index] : nullptr;
  }
  auto found = json.find(name);
  return found == json.end() ? nullptr : &*found;
}

template <class R, class T> bool read_field(const ordered_json& json, std::size_t index, Field<R, T> field, R& out) {
  const ordered_json* value = find_member(json, index, field.name);
  if (value == nullptr) {
    return !field.required;
  }
  return read_value(*value, out.*field.member);
}

template <IsRecord R> bool read_value(const ordered_json& json, R& out) {
  constexpr auto& fields = RecordFields<R>::fields;
  constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
  if (!json.is_object() && !(json.is_array() && json.size() <= count)) {
    return false;
  }
  R record{};
  bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (read_field(json, I, std::get<I>(fields), record) && ...);
  }
  (std::make_index_sequence<count>{});
  if (!ok) {
    return false;
  }
  out = std::move(record);
  return true;
}

// Reading member by member. A value that does not decode keeps what `out`
// holds (the default) and its path is noted.

std::string member_path(std::string_view path, std::string_view name) {
  return path.empty() ? std::string(name) : std::string(path) + "." + std::string(name);
}

// A map of records by name (the notification rules), read and written entry
// by entry.
template <class T> constexpr bool is_record_map = false;
template <class T> constexpr bool is_record_map<std::map<std::string, T>> = IsRecord<T>;

template <IsRecord R>
void read_members(const ordered_json& json, R& out, const std::string& path, std::vector<std::string>& unread);

template <class T>
void read_member(const ordered_json& json, T& out, const std::string& path, std::vector<std::string>& unread) {
  if constexpr (IsRecord<T>) {
    read_members(json, out, path, unread);
  } else if constexpr (is_record_map<T>) {
    if (!json.is_object()) {
      unread.push_back(path);
      return;
    }
    T values;
    for (const auto& [key, element] : json.items()) {
      typename T::mapped_type value{};
      read_members(element, value, member_path(path, key), unread);
      values.insert_or_assign(key, std::move(value));
    }
    out = std::move(values);
  } else if (!read_value(json, out)) {
    unread.push_back(path);
  }
}

template <IsRecord R>
void read_members(const ordered_json& json, R& out, const std::string& path, std::vector<std::string>& unread) {
  constexpr auto& fields = RecordFields<R>::fields;
  constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
  if (!json.is_object() && !(json.is_array() && json.size() <= count)) {
    unread.push_back(path);
    return;
  }
  R record{};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto one = [&](const auto& field, std::size_t index) {
      if (const ordered_json* value = find_member(json, index, field.name)) {
        read_member(*value, record.*field.member, member_path(path, field.name), unread);
      }
    };
    (one(std::get<I>(fields), I), ...);
  }
  (std::make_index_sequence<count>{});
  out = std::move(record);
}

// Writing one value. A failure names the problem; the member path is added
// on the way out.

struct WriteFailure {
  std::string path;
  std::string_view problem;
};

using WriteResult = std::optional<WriteFailure>;

constexpr std::string_view not_finite = "is not a finite number";
constexpr std::string_view not_utf8 = "is not valid UTF-8 text";
constexpr std::string_view key_not_utf8 = "has a key that is not valid UTF-8 text";

WriteResult write_value(bool value, ordered_json& out) {
  out = value;
  return std::nullopt;
}

template <UnsignedInteger T> WriteResult write_value(T value, ordered_json& out) {
  out = static_cast<std::uint64_t>(value);
  return std::nullopt;
}

WriteResult write_value(std::int64_t value, ordered_json& out) {
  out = value;
  return std::nullopt;
}

WriteResult write_value(double value, ordered_json& out) {
  if (!std::isfinite(value)) {
    return WriteFailure{{}, not_finite};
  }
  out = value;
  return std::nullopt;
}

// Held as the double nearest to the float's shortest digits, so that the
// document is written with "0.7" rather than the float's exact expansion.
WriteResult write_value(float value, ordered_json& out) {
  if (!std::isfinite(value)) {
    return WriteFailure{{}, not_finite};
  }
  const std::string digits = json::format_f32(value);
  double nearest = 0.0;
  std::from_chars(digits.data(), digits.data() + digits.size(), nearest);
  out = nearest;
  return std::nullopt;
}

WriteResult write_value(const std::string& value, ordered_json& out) {
  if (!text_forms::is_valid_utf8(value)) {
    return WriteFailure{{}, not_utf8};
  }
  out = value;
  return std::nullopt;
}

template <class E>
requires std::is_enum_v<E> WriteResult write_value(E value, ordered_json& out) {
  out = std::string(enum_name(value));
  return std::nullopt;
}

template <class T> WriteResult write_value(const std::optional<T>& value, ordered_json& out);
template <class T> WriteResult write_value(const std::vector<T>& value, ordered_json& out);
template <class T> WriteResult write_value(const std::map<std::string, T>& value, ordered_json& out);
template <IsRecord R> WriteResult write_value(const R& record, ordered_json& out);

WriteResult inside(std::string_view name, WriteResult failure) {
  if (failure) {
    failure->path = failure->path.empty() ? std::string(name) : std::string(name) + "." + failure->path;
  }
  return failure;
}

template <class T> WriteResult write_value(const std::optional<T>& value, ordered_json& out) {
  if (!value) {
    out = nullptr;
    return std::nullopt;
  }
  return write_value(*value, out);
}

template <class T> WriteResult write_value(const std::vector<T>& values, ordered_json& out) {
  out = ordered_json::array();
  for (std::size_t i = 0; i < values.size(); ++i) {
    ordered_json element;
    if (auto failure = write_value(values[i], element)) {
      return inside(std::to_string(i), failure);
    }
    out.push_back(std::move(element));
  }
  return std::nullopt;
}

template <class T> WriteResult write_value(const std::map<std::string, T>& values, ordered_json& out) {
  out = ordered_json::object();
  for (const auto& [key, value] : values) {
    if (!text_forms::is_valid_utf8(key)) {
      return WriteFailure{{}, key_not_utf8};
    }
    ordered_json element;
    if (auto failure = write_value(value, element)) {
      return inside(key, failure);
    }
    out.emplace(key, std::move(element));
  }
  return std::nullopt;
}

template <IsRecord R> WriteResult write_value(const R& record, ordered_json& out) {
  out = ordered_json::object();
  WriteResult failure;
  std::apply(
      [&](const auto&... field) {
        auto write_one = [&](const auto& f) {
          ordered_json value;
          failure = inside(f.name, write_value(record.*f.member, value));
          if (!failure) {
            out.emplace(std::string(f.name), std::move(value));
          }
          return !failure;
        };
        static_cast<void>((write_one(field) && ...));
      },
      RecordFields<R>::fields);
  return failure;
}

// Writing over a stored value: the members of records merge into the stored
// object, everything else replaces it.

template <IsRecord R> WriteResult write_over(const R& record, const ordered_json& stored, ordered_json& out);

template <class T> WriteResult write_member_over(const T& value, const ordered_json* stored, ordered_json& out) {
  if constexpr (IsRecord<T>) {
    static const ordered_json nothing;
    return write_over(value, stored != nullptr ? *stored : nothing, out);
  } else if constexpr (is_record_map<T>) {
    out = ordered_json::object();
    for (const auto& [key, element] : value) {
      if (!text_forms::is_valid_utf8(key)) {
        return WriteFailure{{}, key_not_utf8};
      }
      const ordered_json* kept = nullptr;
      if (stored != nullptr && stored->is_object()) {
        if (auto found = stored->find(key); found != stored->end()) {
          kept = &*found;
        }
      }
      ordered_json written;
      if (auto failure = write_member_over(element, kept, written)) {
        return inside(key, failure);
      }
      out.emplace(key, std::move(written));
    }
    return std::nullopt;
  } else {
    return write_value(value, out);
  }
}

template <IsRecord R> WriteResult write_over(const R& record, const ordered_json& stored, ordered_json& out) {
  out = stored.is_object() ? stored : ordered_json::object();
  WriteResult failure;
  std::apply(
      [&](const auto&... field) {
        auto write_one = [&](const auto& f) {
          const std::string name(f.name);
          auto found = out.find(name);
          const ordered_json* kept = found == out.end() ? nullptr : &*found;
          ordered_json value;
          failure = inside(f.name, write_member_over(record.*f.member, kept, value));
          if (!failure) {
            out[name] = std::move(value);
          }
          return !failure;
        };
        static_cast<void>((write_one(field) && ...));
      },
      RecordFields<R>::fields);
  return failure;
}

} // namespace

template <class Record> RecordReading<Record> decode_record_members(const ordered_json& value) {
  RecordReading<Record> reading;
  read_members(value, reading.record, std::string(), reading.unread);
  return reading;
}

template <class Record>
std::expected<ordered_json, std::string> encode_record_over(const Record& record, const ordered_json& stored) {
  ordered_json out;
  if (auto failure = write_over(record, stored, out)) {
    return std::unexpected(failure->path + " " + std::string(failure->problem));
  }
  return out;
}

template <class Record> std::optional<Record> decode_record(const ordered_json& value) {
  Record record{};
  if (!read_value(value, record)) {
    return std::nullopt;
  }
  return record;
}

template <class Record> std::expected<ordered_json, std::string> encode_record(const Record& record) {
  ordered_json out;
  if (auto failure = write_value(record, out)) {
    return std::unexpected(failure->path + " " + std::string(failure->problem));
  }
  return out;
}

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

template RecordReading<AudioPrefs> decode_record_members<AudioPrefs>(const ordered_json&);
template RecordReading<DisplayPrefs> decode_record_members<DisplayPrefs>(const ordered_json&);
template RecordReading<InputPrefs> decode_record_members<InputPrefs>(const ordered_json&);
template RecordReading<PowerPrefs> decode_record_members<PowerPrefs>(const ordered_json&);
template RecordReading<UpdatePrefs> decode_record_members<UpdatePrefs>(const ordered_json&);
template RecordReading<AppearancePrefs> decode_record_members<AppearancePrefs>(const ordered_json&);
template RecordReading<NotificationPrefs> decode_record_members<NotificationPrefs>(const ordered_json&);
template RecordReading<AccessibilityPrefs> decode_record_members<AccessibilityPrefs>(const ordered_json&);
template RecordReading<Locale> decode_record_members<Locale>(const ordered_json&);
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
