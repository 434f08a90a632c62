#pragma once
// Records read with the strict reader: an object of named fields (a key that
// names no field is skipped, or refused where the record says so; a field
// given twice is refused), or an array of the field values in order. Each field says how it may be absent and reads
// its own value into the record being built.

#include "json/reader.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace settings::json {

// How a field may be left out.
enum class Presence : std::uint8_t {
  // Missing: "missing field `name`"; an array must hold it.
  required,
  // Missing (or null, which its reader takes): absent; an array must still
  // hold it.
  optional,
  // Missing: the record keeps its default, also at the end of an array; a
  // null is refused by its reader like any value of another type.
  defaulted,
};

// What an object key that names no field does.
enum class UnlistedKeys : std::uint8_t { skipped, refused };

struct Field {
  std::string_view name;
  Presence presence;
  std::function<Read<void>(Reader&)> read;
};

// A field's reader that stores what `read` gives into `target`.
template <class T> std::function<Read<void>(Reader&)> into(T& target, Read<T> (Reader::*read)()) {
  return [&target, read](Reader& reader) -> Read<void> {
    auto value = (reader.*read)();
    if (!value) {
      return std::unexpected(std::move(value.error()));
    }
    target = std::move(*value);
    return {};
  };
}

// A field's reader for a value that may be null: null leaves `target` empty,
// anything else is read into it by `read`.
template <class T>
std::function<Read<void>(Reader&)> optional_into(std::optional<T>& target,
                                                 std::function<Read<void>(Reader&, T&)> read) {
  return [&target, read = std::move(read)](Reader& reader) -> Read<void> {
    auto null = reader.take_null();
    if (!null) {
      return std::unexpected(std::move(null.error()));
    }
    if (*null) {
      target.reset();
      return {};
    }
    T value{};
    if (auto done = read(reader, value); !done) {
      return done;
    }
    target = std::move(value);
    return {};
  };
}
// The same with one of the reader's typed reads.
template <class T>
std::function<Read<void>(Reader&)> optional_into(std::optional<T>& target, Read<T> (Reader::*read)()) {
  return optional_into<T>(target, [read](Reader& reader, T& value) { return into(value, read)(reader); });
}

// The fields most records hold: a string, required unless said otherwise,
// and a boolean, whose record says how it may be left out.
Field text_field(std::string_view name, std::string& target, Presence presence = Presence::required);
Field flag_field(std::string_view name, bool& target, Presence presence);

// One record. `expected` names it in the reader's messages ("struct Account");
// an array that stops early is refused as "invalid length N, expected
// struct Account with M elements" unless every field it lacks is defaulted.
// A refused unlisted key fails with "unknown field `k`, expected one of …".
Read<void> read_record(Reader& reader,
                       std::span<const Field> fields,
                       std::string_view expected,
                       UnlistedKeys unlisted = UnlistedKeys::skipped);

// An array whose elements `element` reads one by one.
Read<void> read_sequence(Reader& reader, const std::function<Read<void>(Reader&)>& element);

// A whole text holding one record and nothing after it but white space.
Read<void> read_record_text(std::string_view text,
                            std::span<const Field> fields,
                            std::string_view expected,
                            UnlistedKeys unlisted = UnlistedKeys::skipped);

} // namespace settings::json
