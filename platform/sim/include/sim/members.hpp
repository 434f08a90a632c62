#pragma once
// Typed reads of the members of a device section. A section written by hand
// or by an older build may lack a member or hold another type there, so every
// read says "none" instead of throwing, and the caller picks the default.

#include <sim/device_store.hpp>

#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace sim {

std::optional<std::string> text_member(const Json& object, std::string_view key);
std::optional<bool> flag_member(const Json& object, std::string_view key);
// A number of any JSON number type.
std::optional<double> number_member(const Json& object, std::string_view key);
// An integer that fits the range of T; a fraction or an out-of-range value is none.
std::optional<std::int64_t> integer_in_range(const Json& value, std::int64_t low, std::int64_t high);

template <std::integral T> std::optional<T> integer_member(const Json& object, std::string_view key) {
  auto found = object.find(key);
  if (found == object.end()) {
    return std::nullopt;
  }
  // Values past the signed 64-bit range are not needed by any device record.
  constexpr std::int64_t high =
      std::cmp_greater(std::numeric_limits<T>::max(), std::numeric_limits<std::int64_t>::max())
          ? std::numeric_limits<std::int64_t>::max()
          : static_cast<std::int64_t>(std::numeric_limits<T>::max());
  auto value = integer_in_range(*found, static_cast<std::int64_t>(std::numeric_limits<T>::min()), high);
  return value ? std::optional<T>(static_cast<T>(*value)) : std::nullopt;
}

// The entries of the array member `key`, each read by `read_entry` (an
// optional record; the member readers above answer none on a value that is
// not an object). A missing member is an empty list; a member that is not
// an array, or an entry that cannot be read, fails the whole list with
// "the <service> service's <what> is malformed", so a broken fixture is
// reported instead of silently shortened.
template <typename ReadEntry>
auto list_member(
    const Json& section, std::string_view key, std::string_view service, std::string_view what, ReadEntry read_entry)
    -> std::expected<std::vector<typename std::invoke_result_t<ReadEntry, const Json&>::value_type>, std::string> {
  using Entry = typename std::invoke_result_t<ReadEntry, const Json&>::value_type;
  auto malformed = [&] {
    return std::unexpected("the " + std::string(service) + " service's " + std::string(what) + " is malformed");
  };
  std::vector<Entry> entries;
  auto found = section.find(key);
  if (found == section.end()) {
    return entries;
  }
  if (!found->is_array()) {
    return malformed();
  }
  for (const auto& value : *found) {
    auto entry = read_entry(value);
    if (!entry) {
      return malformed();
    }
    entries.push_back(std::move(*entry));
  }
  return entries;
}

// The texts of the array member `key`; entries of another type are skipped.
std::vector<std::string> text_list_member(const Json& object, std::string_view key);

// The object entry of the array member `list` whose text member `key` is
// `value`, or none when there is no such entry or `list` is not an array.
Json* entry_named(Json& section, std::string_view list, std::string_view key, std::string_view value);
const Json* entry_named(const Json& section, std::string_view list, std::string_view key, std::string_view value);

} // namespace sim
