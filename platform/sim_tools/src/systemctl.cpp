// systemctl over the "systemd" section: {"units": {"<unit>": {"unit_file_state":
// "enabled", "active_state": "active"}}}. "start --wait" of the update
// system's units and "reboot" are answered by update_units.cpp.

#include "tool_support.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace sim::tools {
namespace {

constexpr std::string_view systemctl_service = "systemd";

struct Options {
  bool now = false;
  bool quiet = false;
  std::vector<std::string> units;
  // Holds the last option that parse did not recognise; when set, refuse turns the whole command
  // down.
  std::optional<std::string> unknown;
};

// Options may stand before, between or after the unit names. Anything else that begins with a
// dash, a lone "-" included, counts as an unknown option and not as a unit.
Options parse(std::span<const std::string> args) {
  Options options;
  for (const auto& arg : args) {
    if (arg == "--now") {
      options.now = true;
    } else if (arg == "--quiet" || arg == "-q") {
      options.quiet = true;
    } else if (arg.starts_with("-")) {
      options.unknown = arg;
    } else {
      options.units.push_back(arg);
    }
  }
  return options;
}

// No value means the command may go on. The verbs call this before they touch the device, and an
// unknown option is reported ahead of missing unit names.
std::optional<Outcome> refuse(const Options& options) {
  if (options.unknown) {
    return failure(not_answered_status,
                   "systemctl: the simulated device does not answer the option \"" + *options.unknown + "\"");
  }
  if (options.units.empty()) {
    return failure(1, "Too few arguments.");
  }
  return std::nullopt;
}

// The fallback covers a missing member as well as one that is not text.
std::string text_member(const Json& unit, std::string_view key, std::string_view fallback) {
  auto found = unit.find(key);
  return found != unit.end() && found->is_string() ? found->get<std::string>() : std::string(fallback);
}

// The pointer refers into the section passed in, so the caller must keep that section alive and
// unchanged while using it. Null stands for an absent unit and for an entry that is not an object.
const Json* find_unit(const Json& section, const std::string& name) {
  auto units = section.find("units");
  if (units == section.end() || !units->is_object()) {
    return nullptr;
  }
  auto unit = units->find(name);
  return unit != units->end() && unit->is_object() ? &*unit : nullptr;
}

// States outside this list, such as "disabled" or "masked", do not count. "static" does, although
// such a unit is not switched on by enable.
bool counts_as_enabled(std::string_view state) {
  constexpr std::array<std::string_view, 6> enabled = {
      "enabled", "enabled-runtime", "static", "alias", "indirect", "generated"};
  return std::find(enabled.begin(), enabled.end(), state) != enabled.end();
}

Outcome is_enabled(const Invocation& invocation, std::span<const std::string> args) {
  auto options = parse(args);
  if (auto refused = refuse(options)) {
    return *refused;
  }
  auto section = invocation.device.read(systemctl_service, "is-enabled");
  if (!section) {
    return failure(1, section.error());
  }
  Outcome outcome;
  bool all_enabled = true;
  for (const auto& name : options.units) {
    const Json* unit = find_unit(*section, name);
    if (unit == nullptr) {
      // A missing unit does not end the loop, so the remaining states are still printed. For an
      // enabled unit followed by a missing one, standard output has "enabled", standard error has
      // this line and the status is 1. --quiet does not silence it.
      outcome.err += "Failed to get unit file state for " + name + ": No such file or directory\n";
      all_enabled = false;
      continue;
    }
    auto state = text_member(*unit, "unit_file_state", "disabled");
    all_enabled = all_enabled && counts_as_enabled(state);
    if (!options.quiet) {
      outcome.out += state + "\n";
    }
  }
  outcome.status = all_enabled ? 0 : 1;
  return outcome;
}

Outcome is_active(const Invocation& invocation, std::span<const std::string> args) {
  auto options = parse(args);
  if (auto refused = refuse(options)) {
    return *refused;
  }
  auto section = invocation.device.read(systemctl_service, "is-active");
  if (!section) {
    return failure(1, section.error());
  }
  Outcome outcome;
  bool all_active = true;
  for (const auto& name : options.units) {
    const Json* unit = find_unit(*section, name);
    // Unlike is_enabled, an unknown unit is no error here: it reads as "inactive", the same as a
    // unit without an "active_state".
    auto state = unit == nullptr ? std::string("inactive") : text_member(*unit, "active_state", "inactive");
    all_active = all_active && state == "active";
    if (!options.quiet) {
      outcome.out += state + "\n";
    }
  }
  // 3 is systemctl's own status for a unit that is not active, distinct from the 1 used when the
  // section cannot be read.
  outcome.status = all_active ? 0 : 3;
  return outcome;
}

// enable and disable: the unit-file state changes (a static unit stays
// static), and with --now the unit starts or stops as well.
Outcome change_units(const Invocation& invocation, std::span<const std::string> args, bool enable) {
  std::string_view verb = enable ? "enable" : "disable";
  auto options = parse(args);
  if (auto refused = refuse(options)) {
    return *refused;
  }
  auto changed = invocation.device.update(systemctl_service, verb, [&](Json& section) -> Result {
    auto& units = section["units"];
    // A missing or malformed "units" member becomes an empty object, so each name then fails with
    // the "does not exist" text and the lookup stays valid.
    if (!units.is_object()) {
      units = Json::object();
    }
    for (const auto& name : options.units) {
      auto unit = units.find(name);
      if (unit == units.end() || !unit->is_object()) {
        return std::unexpected("Failed to " + std::string(verb) + " unit: Unit file " + name + " does not exist.");
      }
      // The check follows the existence test, so a missing timer is still an error. Skipping here
      // leaves both the unit-file state and the active state alone, even with --now.
      if (timer_change_ignored(invocation, name)) {
        continue;
      }
      if (text_member(*unit, "unit_file_state", "disabled") != "static") {
        (*unit)["unit_file_state"] = enable ? "enabled" : "disabled";
      }
      // This stands outside the "static" test, so disable --now on a static unit keeps its
      // unit-file state but makes it inactive.
      if (options.now) {
        (*unit)["active_state"] = enable ? "active" : "inactive";
      }
    }
    return {};
  });
  if (!changed) {
    return failure(1, changed.error());
  }
  return success();
}

Outcome enable_units(const Invocation& invocation, std::span<const std::string> args) {
  return change_units(invocation, args, true);
}

Outcome disable_units(const Invocation& invocation, std::span<const std::string> args) {
  return change_units(invocation, args, false);
}

// Only "start --wait <unit>" of a unit the device runs.
Outcome start_unit(const Invocation& invocation, std::span<const std::string> args) {
  if (args.size() == 2 && args[0] == "--wait") {
    // No value means the unit is not one of the update system's, and control falls through to the
    // refusal below.
    if (auto outcome = start_update_unit(invocation, args[1])) {
      return *outcome;
    }
  }
  return not_answered(invocation);
}

Outcome reboot(const Invocation& invocation, std::span<const std::string> args) {
  if (!args.empty()) {
    return not_answered(invocation);
  }
  return request_reboot(invocation);
}

constexpr std::array<Verb, 6> systemctl_verbs = {{
    {"is-enabled", is_enabled},
    {"is-active", is_active},
    {"enable", enable_units},
    {"disable", disable_units},
    {"start", start_unit},
    {"reboot", reboot},
}};

} // namespace

Outcome run_systemctl(const Invocation& invocation) {
  return dispatch(invocation, systemctl_verbs);
}

} // namespace sim::tools
