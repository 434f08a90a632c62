// The power profiles over the device's "power" section:
//   {"profiles": {"active": "balanced",
//                 "available": ["power-saver", "balanced", "performance"]}}
// A device without "profiles" runs no power-profile service.

#include <os_actions/power.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <algorithm>
#include <array>
#include <optional>

namespace os_actions::power {
namespace {

// Reads and switches the device's power profile, with the device store holding the state. Both
// getters go through read_profiles, which reads the section and takes out its "profiles" object,
// and then turn the stored names into PowerProfile values. The setter makes the same checks inside
// the store's update callback, so the list it tests and the name it writes belong to the same
// section.
constexpr std::string_view service = "power";
constexpr std::string_view profiles_key = "profiles";
constexpr std::string_view active_key = "active";
constexpr std::string_view available_key = "available";
constexpr std::string_view no_service_text = "no power-profile service is running";
constexpr std::string_view malformed_text = "the power service's profiles are malformed";

// The service's names, indexed by the profile's value.
constexpr std::array<std::string_view, 3> profile_names = {"power-saver", "balanced", "performance"};

// The position in profile_names is the enumeration's value, so "balanced" at index 1 becomes the
// PowerProfile of value 1. The match is exact, and a name outside the table gives nullopt.
std::optional<PowerProfile> profile_named(std::string_view name) {
  auto found = std::ranges::find(profile_names, name);
  if (found == profile_names.end()) {
    return std::nullopt;
  }
  return static_cast<PowerProfile>(found - profile_names.begin());
}

// at() throws std::out_of_range for a value beyond the table.
std::string_view name_of(PowerProfile profile) {
  return profile_names.at(static_cast<std::size_t>(profile));
}

// Tells a device without the service from one whose "profiles" is not an object. The result is a
// copy, so a change to it does not reach the section.
std::expected<sim::Json, std::string> profiles_of(const sim::Json& section) {
  auto found = section.find(profiles_key);
  if (found == section.end()) {
    return std::unexpected(std::string(no_service_text));
  }
  if (!found->is_object()) {
    return std::unexpected(std::string(malformed_text));
  }
  return *found;
}

// A missing "available" is an empty list, not an error: the getter then succeeds with nothing to
// offer and the setter refuses the request. One unknown or non-text entry fails the whole list.
std::expected<std::vector<PowerProfile>, std::string> offered(const sim::Json& profiles) {
  std::vector<PowerProfile> list;
  auto found = profiles.find(available_key);
  if (found == profiles.end()) {
    return list;
  }
  if (!found->is_array()) {
    return std::unexpected(std::string(malformed_text));
  }
  for (const auto& entry : *found) {
    auto profile = entry.is_string() ? profile_named(entry.get<std::string>()) : std::nullopt;
    if (!profile) {
      return std::unexpected(std::string(malformed_text));
    }
    list.push_back(*profile);
  }
  return list;
}

std::expected<sim::Json, std::string> read_profiles(std::string_view operation) {
  auto section = sim::device().read(service, operation);
  if (!section) {
    return std::unexpected(section.error());
  }
  return profiles_of(*section);
}

} // namespace

std::expected<PowerProfile, std::string> get_power_profile() {
  auto profiles = read_profiles("get_power_profile");
  if (!profiles) {
    return std::unexpected(profiles.error());
  }
  // A missing name becomes "", which is not in profile_names, so it ends in the same malformed
  // error as an unknown one.
  auto profile = profile_named(sim::text_member(*profiles, active_key).value_or(""));
  if (!profile) {
    return std::unexpected(std::string(malformed_text));
  }
  return *profile;
}

std::expected<std::vector<PowerProfile>, std::string> available_power_profiles() {
  auto profiles = read_profiles("available_power_profiles");
  if (!profiles) {
    return std::unexpected(profiles.error());
  }
  return offered(*profiles);
}

std::expected<void, std::string> set_power_profile(PowerProfile profile) {
  return sim::device().update(service, "set_power_profile", [&](sim::Json& section) -> sim::Result {
    auto profiles = profiles_of(section);
    if (!profiles) {
      return std::unexpected(profiles.error());
    }
    auto list = offered(*profiles);
    if (!list) {
      return std::unexpected(list.error());
    }
    if (std::ranges::find(*list, profile) == list->end()) {
      return std::unexpected("the power-profile service does not offer " + std::string(name_of(profile)));
    }
    // The write goes through the section because `profiles` is only a copy.
    section[profiles_key][active_key] = name_of(profile);
    return {};
  });
}

} // namespace os_actions::power
