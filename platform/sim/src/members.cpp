/*
 * Reads members of JSON objects whose content may be incomplete or of the wrong type. A missing
 * key and a wrong type look the same to the caller: an empty optional, an empty list or a null
 * pointer, without an exception.
 */
#include <sim/members.hpp>

namespace sim {

std::optional<std::string> text_member(const Json& object, std::string_view key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
}

std::optional<bool> flag_member(const Json& object, std::string_view key) {
  auto found = object.find(key);
  return found != object.end() && found->is_boolean() ? std::optional(found->get<bool>()) : std::nullopt;
}

// Integers are accepted too: 3 comes back as 3.0.
std::optional<double> number_member(const Json& object, std::string_view key) {
  auto found = object.find(key);
  return found != object.end() && found->is_number() ? std::optional(found->get<double>()) : std::nullopt;
}

std::optional<std::int64_t> integer_in_range(const Json& value, std::int64_t low, std::int64_t high) {
  // Tested first, because `is_number_integer` is also true for unsigned values, and one above the
  // signed maximum must not be read as signed.
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    // A negative `high` is caught before the cast, which would turn -1 into the largest unsigned
    // number.
    if (high < 0 || number > static_cast<std::uint64_t>(high)) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) {
    auto number = value.get<std::int64_t>();
    return number >= low && number <= high ? std::optional(number) : std::nullopt;
  }
  return std::nullopt;
}

// Entries that are not strings are skipped, so ["a", 1, "b"] gives "a" and "b".
std::vector<std::string> text_list_member(const Json& object, std::string_view key) {
  std::vector<std::string> texts;
  auto found = object.find(key);
  if (found != object.end() && found->is_array()) {
    for (const auto& value : *found) {
      if (value.is_string()) {
        texts.push_back(value.get<std::string>());
      }
    }
  }
  return texts;
}

// The first match wins when several entries carry the value. The pointer leads into `section` and
// lasts until that list is changed.
const Json* entry_named(const Json& section, std::string_view list, std::string_view key, std::string_view value) {
  auto found = section.find(list);
  if (found == section.end() || !found->is_array()) {
    return nullptr;
  }
  for (const auto& entry : *found) {
    if (entry.is_object() && text_member(entry, key) == value) {
      return &entry;
    }
  }
  return nullptr;
}

Json* entry_named(Json& section, std::string_view list, std::string_view key, std::string_view value) {
  // Casting const away is allowed, as `section` came in as non-const.
  return const_cast<Json*>(entry_named(std::as_const(section), list, key, value));
}

} // namespace sim
