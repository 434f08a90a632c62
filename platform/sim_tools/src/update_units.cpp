// The units of the update system over the "updates" section:
//   "status"                the document "bootc status --format json" prints
//   "offered_update"        {"version", "image", "timestamp", "imageDigest"}: what the next check stages, or null
//   "update_delay_ms"       how long the update service runs before it stages (read again while it waits)
//   "timer_change_ignored"  enabling or disabling the automatic-update timer exits 0 and changes nothing
//   "reboot_requests"       one entry per "systemctl reboot"; nothing is ever rebooted
// The policy units write the update policy file among the device's system files.

#include "tool_support.hpp"

#include <atomic_file/atomic_file.hpp>
#include <stored_file/stored_file.hpp>

#include <array>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace sim::tools {
namespace {

constexpr std::string_view section_name = "updates";
constexpr std::string_view systemd = "systemd";
constexpr std::string_view update_unit = "kavo-deployment-update.service";
constexpr std::string_view rollback_unit = "kavo-deployment-rollback.service";
constexpr std::string_view automatic_timer = "bootc-fetch-apply-updates.timer";
constexpr std::string_view policy_file = "/var/lib/kavo/update-policy";

// A policy action: the key it rewrites and the line it leaves (none: the key is removed).
struct PolicyAction {
  std::string_view name;
  std::string_view key;
  std::string_view line;
};

// Two actions that share a key replace each other's line, so running schedule-daily and then
// schedule-weekly leaves a single "schedule=weekly". An empty line means the action only removes
// its key.
constexpr std::array<PolicyAction, 5> policy_actions = {{
    {"schedule-system", "schedule", ""},
    {"schedule-daily", "schedule", "schedule=daily"},
    {"schedule-weekly", "schedule", "schedule=weekly"},
    {"metered-allow", "metered", "metered=allow"},
    {"metered-avoid", "metered", ""},
}};

// Picks the action from the instance part of a templated unit name:
// "kavo-update-policy@schedule-daily.service" has 41 characters, and taking off the 19 of the
// prefix and the 8 of the suffix leaves the 14 of "schedule-daily". Returns null for another unit
// or an unknown action. The pointer leads into the constant table, so it stays valid.
const PolicyAction* policy_action_of(std::string_view unit) {
  constexpr std::string_view prefix = "kavo-update-policy@";
  constexpr std::string_view suffix = ".service";
  if (!unit.starts_with(prefix) || !unit.ends_with(suffix) || unit.size() < prefix.size() + suffix.size()) {
    return nullptr;
  }
  auto name = unit.substr(prefix.size(), unit.size() - prefix.size() - suffix.size());
  for (const auto& action : policy_actions) {
    if (action.name == name) {
      return &action;
    }
  }
  return nullptr;
}

std::string trimmed(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// Rewrites the whole file: the other lines keep their order and the action's line goes last. With
// "schedule=weekly" and "metered=allow" in the file, schedule-daily leaves "metered=allow"
// followed by "schedule=daily".
Result apply_policy(const PolicyAction& action) {
  auto path = system_file(policy_file);
  auto text = stored_file::read(path);
  // A missing file counts as an empty policy. Another read error stops here, before the write, so
  // a file that could not be read is not replaced by one holding only the new line.
  if (!text && !text.error().missing) {
    return std::unexpected(text.error().message);
  }
  std::istringstream in(text.value_or(std::string()));
  std::ostringstream kept;
  std::string line;
  while (std::getline(in, line)) {
    auto equals = line.find('=');
    // The key is the trimmed text before the first '=', so " schedule = daily" matches too and
    // repeated lines for the key all go. Lines without '=' are kept as they are.
    if (equals != std::string::npos && trimmed(std::string_view(line).substr(0, equals)) == action.key) {
      continue;
    }
    kept << line << "\n";
  }
  if (!action.line.empty()) {
    kept << action.line << "\n";
  }
  return atomic_file::write_creating_parent_with_mode(path, kept.str(), 0644);
}

// Finds the inner "status" object of the bootc document, the one that holds the booted, staged and
// rollback entries. The pointer leads into the section, so changes through it change the section;
// null means the document does not have that shape.
Json* booted_status(Json& section) {
  auto status = section.find("status");
  if (status == section.end() || !status->is_object()) {
    return nullptr;
  }
  auto inner = status->find("status");
  return inner != status->end() && inner->is_object() ? &*inner : nullptr;
}

// Builds the entry in the nesting bootc uses: the image reference sits at image.image, with
// version, timestamp and digest beside it. A key the offer lacks is left out rather than written
// as null, and the version is repeated at the top level of the entry.
Json staged_entry(const Json& offered) {
  Json image = Json::object();
  image["image"] = Json{{"image", offered.value("image", std::string())}, {"transport", "registry"}};
  for (const auto* key : {"version", "timestamp", "imageDigest"}) {
    if (auto found = offered.find(key); found != offered.end()) {
      image[key] = *found;
    }
  }
  Json staged = Json::object();
  staged["image"] = image;
  if (auto version = offered.find("version"); version != offered.end()) {
    staged["version"] = *version;
  }
  staged["cachedUpdate"] = nullptr;
  staged["incompatible"] = false;
  staged["pinned"] = false;
  staged["store"] = "ostreeContainer";
  return staged;
}

Outcome stage_update(const Invocation& invocation) {
  // The wait comes before the update, so the offer is looked up only once the delay is over.
  wait_for_updates_delay(invocation, "update_delay", "update_delay_ms");
  auto staged = invocation.device.update(section_name, "stage_update", [](Json& section) -> Result {
    auto offered = section.find("offered_update");
    // With nothing offered the unit still succeeds, and the status document stays as it was.
    if (offered == section.end() || !offered->is_object()) {
      return {};
    }
    Json* status = booted_status(section);
    if (status == nullptr) {
      return std::unexpected("error: the bootc status document cannot be changed");
    }
    (*status)["staged"] = staged_entry(*offered);
    // The offer is cleared only after its entry has been built from it. A second run then finds
    // null and stages nothing.
    section["offered_update"] = nullptr;
    return {};
  });
  return staged ? success() : failure(1, staged.error());
}

Outcome roll_back(const Invocation& invocation) {
  auto rolled = invocation.device.update(section_name, "roll_back", [](Json& section) -> Result {
    Json* status = booted_status(section);
    if (status == nullptr) {
      return std::unexpected("error: the bootc status document cannot be changed");
    }
    auto rollback = status->find("rollback");
    if (rollback == status->end() || !rollback->is_object()) {
      return std::unexpected("error: No rollback available");
    }
    // Swapping keeps the deployment that was booted as the new rollback: booted A with rollback B
    // becomes booted B with rollback A, and rolling back again returns to A.
    std::swap((*status)["booted"], *rollback);
    return {};
  });
  return rolled ? success() : failure(1, rolled.error());
}

} // namespace

// An empty result means the unit is not one of this group, which the caller can tell apart from a
// unit that ran and failed.
std::optional<Outcome> start_update_unit(const Invocation& invocation, const std::string& unit) {
  const PolicyAction* policy = policy_action_of(unit);
  if (unit != update_unit && unit != rollback_unit && policy == nullptr) {
    return std::nullopt;
  }
  // Only the success of this read matters, as its content is not used. A failure ends the start
  // before any unit has done its work.
  if (auto started = invocation.device.read(systemd, "start"); !started) {
    return failure(1, started.error());
  }
  if (unit == update_unit) {
    return stage_update(invocation);
  }
  if (unit == rollback_unit) {
    return roll_back(invocation);
  }
  // The policy pointer is not null here: a name without an action got past the first check only as
  // the update or rollback unit, and both have returned by now.
  if (auto applied = apply_policy(*policy); !applied) {
    return failure(1, applied.error());
  }
  return success();
}

Outcome request_reboot(const Invocation& invocation) {
  // The systemd read comes first, so a refused reboot leaves no entry in "reboot_requests".
  if (auto refused = invocation.device.read(systemd, "reboot"); !refused) {
    return failure(1, refused.error());
  }
  auto recorded = invocation.device.update(section_name, "reboot", [](Json& section) -> Result {
    auto& requests = section["reboot_requests"];
    // The first request finds a null member, which becomes an array here; so does a value of
    // another type.
    if (!requests.is_array()) {
      requests = Json::array();
    }
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    requests.push_back(Json{{"requested_at", std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count()}});
    return {};
  });
  return recorded ? success() : failure(1, recorded.error());
}

// Answers true only for the automatic timer and only when the member is the boolean true. A
// section that cannot be read, a missing member or a number such as 1 all give false.
bool timer_change_ignored(const Invocation& invocation, const std::string& unit) {
  if (unit != automatic_timer) {
    return false;
  }
  auto section = invocation.device.read(section_name, "timer_change");
  if (!section) {
    return false;
  }
  auto ignored = section->find("timer_change_ignored");
  return ignored != section->end() && ignored->is_boolean() && ignored->get<bool>();
}

} // namespace sim::tools
