#pragma once
// Preference records stored as JSON objects, read and written member by
// member: a member that does not read back costs only itself, and members a
// record does not know stay in the stored object. The sections of
// "settings.json" and of the settings store are all read and written here.
//
// A record takes part by specialising `RecordFields` with its members in
// stored order (`member`, `required`, `element`), an enumeration by
// specialising `EnumNames`, and a member type with rules of its own (a
// closed set of keys, values that must differ) by specialising
// `MemberCodec`. A specialisation must be seen before the functions below
// are used for its type.

#include <settings_store/enum_names.hpp>

#include <text_forms/utf8.hpp>

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace settings_store {

// One member of a record: its stored name, where it lives in the record, and
// whether a record without it fails. A member that is not required keeps
// the value of a value-initialised record (the section default) when it is
// missing.
template <class Record, class T, class Place = T Record::*> struct Field {
  std::string_view name;
  Place place;
  bool required;

  constexpr T& of(Record& record) const { return std::invoke(place, record); }
  constexpr const T& of(const Record& record) const { return std::invoke(place, record); }
};

// A member kept as one element of an array of the record (one switch of a
// table of switches).
template <class Record, class T, std::size_t N> struct ElementPlace {
  std::array<T, N> Record::*array;
  std::size_t index;

  constexpr T& operator()(Record& record) const { return (record.*array)[index]; }
  constexpr const T& operator()(const Record& record) const { return (record.*array)[index]; }
};

template <class Record, class T> constexpr Field<Record, T> required(std::string_view name, T Record::*place) {
  return {name, place, true};
}

template <class Record, class T> constexpr Field<Record, T> member(std::string_view name, T Record::*place) {
  return {name, place, false};
}

template <class Record, class T, std::size_t N>
constexpr Field<Record, T, ElementPlace<Record, T, N>>
element(std::string_view name, std::array<T, N> Record::*array, std::size_t index) {
  return {name, {array, index}, false};
}

// The members of each record, in stored order:
//   template <> struct RecordFields<R> {
//     static constexpr auto fields = std::make_tuple(member("a", &R::a), …);
//   };
template <class Record> struct RecordFields;

template <class T>
concept IsRecord = requires {
  RecordFields<T>::fields;
};

// A value that cannot be stored as it is: the member path (filled in on the
// way out) and the problem.
struct WriteFailure {
  std::string path;
  std::string_view problem;
};
using WriteResult = std::optional<WriteFailure>;

// A member type that reads and writes itself:
//   template <> struct MemberCodec<T> {
//     // Reads what it can; notes `path` (or paths below it) in `unread` for
//     // what does not read back, leaving `out` as it was there.
//     static void read(const nlohmann::ordered_json& stored, T& out, const std::string& path,
//                      std::vector<std::string>& unread);
//     // The value over the stored one (null when there is none), keeping
//     // what this version does not know.
//     static WriteResult write_over(const T& value, const nlohmann::ordered_json* stored,
//                                   nlohmann::ordered_json& out);
//   };
template <class T> struct MemberCodec;

template <class T>
concept HasMemberCodec = requires {
  &MemberCodec<T>::read;
};

// A record read member by member, and the members that did not decode (their
// stored value was of the wrong type or out of range, so they took their
// default): "per_app.mail.banners". An empty name stands for the whole value
// (not an object).
template <class Record> struct RecordReading {
  Record record{};
  std::vector<std::string> unread;
};

namespace record_detail {

using Json = nlohmann::ordered_json;

template <class T>
concept UnsignedInteger = std::unsigned_integral<T> && !std::same_as<T, bool>;

inline std::string member_path(std::string_view path, std::string_view name) {
  return path.empty() ? std::string(name) : std::string(path) + "." + std::string(name);
}

// Reading one value. Each overload accepts exactly its own JSON type.

inline bool read_value(const Json& json, bool& out) {
  if (!json.is_boolean()) {
    return false;
  }
  out = json.get<bool>();
  return true;
}

template <UnsignedInteger T> bool read_value(const Json& json, T& out) {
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
inline bool read_value(const Json& json, std::int64_t& out) {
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

inline bool read_value(const Json& json, double& out) {
  if (!json.is_number() || !std::isfinite(json.get<double>())) {
    return false;
  }
  out = json.get<double>();
  return true;
}

// A number too large for single precision fails rather than turning into an
// infinity that no writer could store again.
inline bool read_value(const Json& json, float& out) {
  double wide = 0.0;
  if (!read_value(json, wide) || !std::isfinite(static_cast<float>(wide))) {
    return false;
  }
  out = static_cast<float>(wide);
  return true;
}

inline bool read_value(const Json& json, std::string& out) {
  if (!json.is_string()) {
    return false;
  }
  out = json.get_ref<const std::string&>();
  return true;
}

// An enumeration value by its name, or in its tagged form {"lock": null}.
template <class E>
requires std::is_enum_v<E>
bool read_value(const Json& json, E& out) {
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

template <class T> bool read_value(const Json& json, std::optional<T>& out);
template <class T> bool read_value(const Json& json, std::vector<T>& out);
template <class T> bool read_value(const Json& json, std::map<std::string, T>& out);
template <IsRecord R> bool read_value(const Json& json, R& out);

template <class T> bool read_value(const Json& json, std::optional<T>& out) {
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

template <class T> bool read_value(const Json& json, std::vector<T>& out) {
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

template <class T> bool read_value(const Json& json, std::map<std::string, T>& out) {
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
inline const Json* find_member(const Json& json, std::size_t index, std::string_view name) {
  if (json.is_array()) {
    return index < json.size() ? &json[index] : nullptr;
  }
  auto found = json.find(name);
  return found == json.end() ? nullptr : &*found;
}

// The stored form of a record: an object, or the array of its members'
// values in order.
template <IsRecord R> bool has_record_form(const Json& json) {
  constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(RecordFields<R>::fields)>>;
  return json.is_object() || (json.is_array() && json.size() <= count);
}

template <class R, class F> bool read_field(const Json& json, std::size_t index, const F& field, R& out) {
  const Json* value = find_member(json, index, field.name);
  if (value == nullptr) {
    return !field.required;
  }
  return read_value(*value, field.of(out));
}

template <IsRecord R> bool read_value(const Json& json, R& out) {
  constexpr auto& fields = RecordFields<R>::fields;
  constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
  if (!has_record_form<R>(json)) {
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

// A map of records by name (the notification rules), read and written entry
// by entry.
template <class T> constexpr bool is_record_map = false;
template <class T> constexpr bool is_record_map<std::map<std::string, T>> = IsRecord<T>;

template <IsRecord R>
void read_members(const Json& json, R& out, const std::string& path, std::vector<std::string>& unread);

template <class T>
void read_member(const Json& json, T& out, const std::string& path, std::vector<std::string>& unread) {
  if constexpr (HasMemberCodec<T>) {
    MemberCodec<T>::read(json, out, path, unread);
  } else if constexpr (IsRecord<T>) {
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
void read_members(const Json& json, R& out, const std::string& path, std::vector<std::string>& unread) {
  constexpr auto& fields = RecordFields<R>::fields;
  constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
  if (!has_record_form<R>(json)) {
    unread.push_back(path);
    return;
  }
  R record{};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto one = [&](const auto& field, std::size_t index) {
      if (const Json* value = find_member(json, index, field.name)) {
        read_member(*value, field.of(record), member_path(path, field.name), unread);
      }
    };
    (one(std::get<I>(fields), I), ...);
  }
  (std::make_index_sequence<count>{});
  out = std::move(record);
}

// Writing one value. A failure names the problem; the member path is added
// on the way out.

inline constexpr std::string_view not_finite = "is not a finite number";
inline constexpr std::string_view not_utf8 = "is not valid UTF-8 text";
inline constexpr std::string_view key_not_utf8 = "has a key that is not valid UTF-8 text";

inline WriteResult write_value(bool value, Json& out) {
  out = value;
  return std::nullopt;
}

template <UnsignedInteger T> WriteResult write_value(T value, Json& out) {
  out = static_cast<std::uint64_t>(value);
  return std::nullopt;
}

inline WriteResult write_value(std::int64_t value, Json& out) {
  out = value;
  return std::nullopt;
}

inline WriteResult write_value(double value, Json& out) {
  if (!std::isfinite(value)) {
    return WriteFailure{{}, not_finite};
  }
  out = value;
  return std::nullopt;
}

// Held as the double nearest to the float's shortest digits, so that the
// document is written with "0.7" rather than the float's exact expansion.
inline WriteResult write_value(float value, Json& out) {
  if (!std::isfinite(value)) {
    return WriteFailure{{}, not_finite};
  }
  std::array<char, 32> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  double nearest = 0.0;
  std::from_chars(digits.data(), written.ptr, nearest);
  out = nearest;
  return std::nullopt;
}

inline WriteResult write_value(const std::string& value, Json& out) {
  if (!text_forms::is_valid_utf8(value)) {
    return WriteFailure{{}, not_utf8};
  }
  out = value;
  return std::nullopt;
}

template <class E>
requires std::is_enum_v<E> WriteResult write_value(E value, Json& out) {
  out = std::string(enum_name(value));
  return std::nullopt;
}

template <class T> WriteResult write_value(const std::optional<T>& value, Json& out);
template <class T> WriteResult write_value(const std::vector<T>& value, Json& out);
template <class T> WriteResult write_value(const std::map<std::string, T>& value, Json& out);
template <IsRecord R> WriteResult write_value(const R& record, Json& out);

inline WriteResult inside(std::string_view name, WriteResult failure) {
  if (failure) {
    failure->path = failure->path.empty() ? std::string(name) : std::string(name) + "." + failure->path;
  }
  return failure;
}

template <class T> WriteResult write_value(const std::optional<T>& value, Json& out) {
  if (!value) {
    out = nullptr;
    return std::nullopt;
  }
  return write_value(*value, out);
}

template <class T> WriteResult write_value(const std::vector<T>& values, Json& out) {
  out = Json::array();
  for (std::size_t i = 0; i < values.size(); ++i) {
    Json element;
    if (auto failure = write_value(values[i], element)) {
      return inside(std::to_string(i), failure);
    }
    out.push_back(std::move(element));
  }
  return std::nullopt;
}

template <class T> WriteResult write_value(const std::map<std::string, T>& values, Json& out) {
  out = Json::object();
  for (const auto& [key, value] : values) {
    if (!text_forms::is_valid_utf8(key)) {
      return WriteFailure{{}, key_not_utf8};
    }
    Json element;
    if (auto failure = write_value(value, element)) {
      return inside(key, failure);
    }
    out.emplace(key, std::move(element));
  }
  return std::nullopt;
}

template <IsRecord R> WriteResult write_value(const R& record, Json& out) {
  out = Json::object();
  WriteResult failure;
  std::apply(
      [&](const auto&... field) {
        auto write_one = [&](const auto& f) {
          Json value;
          failure = inside(f.name, write_value(f.of(record), value));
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

template <IsRecord R> WriteResult write_over(const R& record, const Json& stored, Json& out);

template <class T> WriteResult write_member_over(const T& value, const Json* stored, Json& out) {
  if constexpr (HasMemberCodec<T>) {
    return MemberCodec<T>::write_over(value, stored, out);
  } else if constexpr (IsRecord<T>) {
    static const Json nothing;
    return write_over(value, stored != nullptr ? *stored : nothing, out);
  } else if constexpr (is_record_map<T>) {
    out = Json::object();
    for (const auto& [key, element] : value) {
      if (!text_forms::is_valid_utf8(key)) {
        return WriteFailure{{}, key_not_utf8};
      }
      const Json* kept = nullptr;
      if (stored != nullptr && stored->is_object()) {
        if (auto found = stored->find(key); found != stored->end()) {
          kept = &*found;
        }
      }
      Json written;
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

template <IsRecord R> WriteResult write_over(const R& record, const Json& stored, Json& out) {
  out = stored.is_object() ? stored : Json::object();
  WriteResult failure;
  std::apply(
      [&](const auto&... field) {
        auto write_one = [&](const auto& f) {
          const std::string name(f.name);
          auto found = out.find(name);
          const Json* kept = found == out.end() ? nullptr : &*found;
          Json value;
          failure = inside(f.name, write_member_over(f.of(record), kept, value));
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

inline std::string failure_text(const WriteFailure& failure) {
  return failure.path + " " + std::string(failure.problem);
}

} // namespace record_detail

// Decodes what it can: a member that does not decode takes its default and
// the others keep their stored values; nested records and the records of a
// map are read the same way.
template <class Record> RecordReading<Record> decode_record_members(const nlohmann::ordered_json& value) {
  RecordReading<Record> reading;
  record_detail::read_members(value, reading.record, std::string(), reading.unread);
  return reading;
}

// The record written over the stored value: members the record does not know
// keep their value and place, in nested records too; the record's members
// replace theirs or are appended. A map holds exactly the record's entries.
// Refuses a value that could not be read back as stored (a number that is not
// finite, a text that is not UTF-8), naming the member: "balance is not a
// finite number".
template <class Record>
std::expected<nlohmann::ordered_json, std::string> encode_record_over(const Record& record,
                                                                      const nlohmann::ordered_json& stored) {
  nlohmann::ordered_json out;
  if (auto failure = record_detail::write_over(record, stored, out)) {
    return std::unexpected(record_detail::failure_text(*failure));
  }
  return out;
}

// Decodes a record from a JSON object or array whole; none when it does not
// decode (a required member missing, a member of the wrong type or out of
// range, an unknown enumeration name, an array longer than the record).
template <class Record> std::optional<Record> decode_record(const nlohmann::ordered_json& value) {
  Record record{};
  if (!record_detail::read_value(value, record)) {
    return std::nullopt;
  }
  return record;
}

// Encodes a record as a JSON object holding every member in order, refusing
// what `encode_record_over` refuses.
template <class Record> std::expected<nlohmann::ordered_json, std::string> encode_record(const Record& record) {
  nlohmann::ordered_json out;
  if (auto failure = record_detail::write_value(record, out)) {
    return std::unexpected(record_detail::failure_text(*failure));
  }
  return out;
}

} // namespace settings_store
