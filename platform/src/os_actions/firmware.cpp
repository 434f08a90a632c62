// The firmware service over the device's "firmware" section:
//   {"updates": [{"name", "prerequisites", "current_version", "offered_version", "note"}],
//    "history": [{"name", "state", "previous_version", "new_version", "error"}],
//    "install": [{"delay_ms": 0, "preparing": 1}, {"progress": "Writing…", "percent": 40},
//                {"finished": true, "restart_required": true} or {"failed": "message"}]}
// A device whose section has no "updates" runs no firmware daemon. An update
// whose prerequisites name the AC adapter is refused while the device's
// battery ("power" section) discharges. An
// installation plays the "install" script on a thread of its own; a script
// without a final event is a stream that closes without one. When the script
// finishes, the device takes the installed updates into its history as the
// installation starts, so the thread only sends and touches nothing shared.

#include <os_actions/firmware.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace os_actions::firmware {
namespace {

constexpr std::string_view service = "firmware";
constexpr std::string_view no_updates_text = "no firmware updates to install";
// The prerequisite by which the daemon marks an update that must not run on
// battery: a power cut while the flash is written leaves the device unusable.
constexpr std::string_view ac_prerequisite = "Connect the AC adapter";

std::optional<std::string> optional_text(const sim::Json& entry, std::string_view key) {
  return sim::text_member(entry, key);
}

std::optional<FirmwareUpdate> update_of(const sim::Json& entry) {
  auto name = sim::text_member(entry, "name");
  if (!name) {
    return std::nullopt;
  }
  return FirmwareUpdate{*name,
                        sim::text_list_member(entry, "prerequisites"),
                        optional_text(entry, "current_version"),
                        optional_text(entry, "offered_version"),
                        optional_text(entry, "note")};
}

std::optional<FirmwareHistoryEntry> history_entry_of(const sim::Json& entry) {
  auto name = sim::text_member(entry, "name");
  auto state = sim::text_member(entry, "state");
  if (!name || !state) {
    return std::nullopt;
  }
  return FirmwareHistoryEntry{*name,
                              *state,
                              optional_text(entry, "previous_version"),
                              optional_text(entry, "new_version"),
                              optional_text(entry, "error")};
}

struct ScriptStep {
  std::chrono::milliseconds delay{0};
  FirmwareInstallEvent event;
};

std::optional<ScriptStep> step_of(const sim::Json& entry) {
  if (!entry.is_object()) {
    return std::nullopt;
  }
  ScriptStep step;
  step.delay = std::chrono::milliseconds(sim::integer_member<std::uint32_t>(entry, "delay_ms").value_or(0));
  if (auto count = sim::integer_member<unsigned>(entry, "preparing")) {
    step.event = install_event::Preparing{*count};
  } else if (auto message = sim::text_member(entry, "progress")) {
    auto percent = sim::integer_member<std::uint8_t>(entry, "percent").value_or(0);
    step.event = install_event::Progress{*message, std::min<std::uint8_t>(percent, 100)};
  } else if (sim::flag_member(entry, "finished").value_or(false)) {
    step.event = install_event::Finished{sim::flag_member(entry, "restart_required").value_or(false)};
  } else if (auto failure = sim::text_member(entry, "failed")) {
    step.event = install_event::Failed{*failure};
  } else {
    return std::nullopt;
  }
  return step;
}

bool finishes(const std::vector<ScriptStep>& script) {
  return std::ranges::any_of(
      script, [](const ScriptStep& step) { return std::holds_alternative<install_event::Finished>(step.event); });
}

// The updates leave the list and enter the history, newest first, as installed.
void record_installed(sim::Json& section, const std::vector<FirmwareUpdate>& updates) {
  sim::Json remaining = sim::Json::array();
  for (const auto& entry : section.value("updates", sim::Json::array())) {
    auto name = sim::text_member(entry, "name");
    const bool installed =
        name && std::ranges::any_of(updates, [&](const FirmwareUpdate& update) { return update.name == *name; });
    if (!installed) {
      remaining.push_back(entry);
    }
  }
  sim::Json history = sim::Json::array();
  for (const auto& update : updates) {
    sim::Json entry = {{"name", update.name}, {"state", "success"}};
    if (update.current_version) {
      entry["previous_version"] = *update.current_version;
    }
    if (update.offered_version) {
      entry["new_version"] = *update.offered_version;
    }
    history.push_back(std::move(entry));
  }
  for (const auto& entry : section.value("history", sim::Json::array())) {
    history.push_back(entry);
  }
  section["updates"] = std::move(remaining);
  section["history"] = std::move(history);
}

// Whether the device runs on its battery: a battery that is present and
// discharging. A device without a battery, or whose power service does not
// answer, counts as on mains power.
bool on_battery() {
  auto power = sim::device().look("power", "on_battery");
  if (!power) {
    return false;
  }
  auto battery = (*power)->find("battery");
  if (battery == (*power)->end() || !battery->is_object()) {
    return false;
  }
  return sim::flag_member(*battery, "present").value_or(true) &&
         sim::text_member(*battery, "state") == std::string("discharging");
}

// The daemon's own record of each update decides, not the caller's copy.
sim::Result check_power(const sim::Json& section, const std::vector<FirmwareUpdate>& updates, bool battery) {
  if (!battery) {
    return {};
  }
  for (const auto& entry : section.value("updates", sim::Json::array())) {
    auto name = sim::text_member(entry, "name");
    const bool requested =
        name && std::ranges::any_of(updates, [&](const FirmwareUpdate& update) { return update.name == *name; });
    const auto prerequisites = sim::text_list_member(entry, "prerequisites");
    if (requested && std::ranges::find(prerequisites, ac_prerequisite) != prerequisites.end()) {
      return std::unexpected("the device is running on battery; connect the AC adapter to install " + *name);
    }
  }
  return {};
}

std::expected<std::shared_ptr<const sim::Json>, std::string> daemon_section(std::string_view operation) {
  auto section = sim::device().look(service, operation);
  if (section && !(*section)->contains("updates")) {
    return std::unexpected(sim::unavailable_text(service));
  }
  return section;
}

} // namespace

std::expected<void, std::string> refresh_firmware_metadata() {
  auto section = daemon_section("refresh_firmware_metadata");
  if (!section) {
    return std::unexpected(section.error());
  }
  return {};
}

std::expected<std::vector<FirmwareUpdate>, std::string> get_firmware_updates() {
  auto section = daemon_section("get_firmware_updates");
  if (!section) {
    return std::unexpected(section.error());
  }
  return sim::list_member(**section, "updates", service, "update list", update_of);
}

std::expected<std::vector<FirmwareHistoryEntry>, std::string> get_firmware_history() {
  auto section = daemon_section("get_firmware_history");
  if (!section) {
    return std::unexpected(section.error());
  }
  return sim::list_member(**section, "history", service, "history", history_entry_of);
}

std::expected<channel::Receiver<FirmwareInstallEvent>, std::string>
start_firmware_install(const std::vector<FirmwareUpdate>& updates, std::function<void()> after_send) {
  if (updates.empty()) {
    return std::unexpected(std::string(no_updates_text));
  }
  std::vector<ScriptStep> script;
  const bool battery = on_battery();
  auto started = sim::device().update(service, "start_firmware_install", [&](sim::Json& section) -> sim::Result {
    if (!section.contains("updates")) {
      return std::unexpected(sim::unavailable_text(service));
    }
    if (auto powered = check_power(section, updates, battery); !powered) {
      return powered;
    }
    auto read = sim::list_member(section, "install", service, "installation script", step_of);
    if (!read) {
      return std::unexpected(read.error());
    }
    script = std::move(*read);
    if (finishes(script)) {
      record_installed(section, updates);
    }
    return {};
  });
  if (!started) {
    return std::unexpected(started.error());
  }
  auto [sender, receiver] = channel::make_channel<FirmwareInstallEvent>();
  try {
    std::thread installer([script = std::move(script),
                           sender = std::optional(std::move(sender)),
                           after_send = std::move(after_send)]() mutable {
      pthread_setname_np(pthread_self(), "kavo-fw-install");
      auto told = [&] {
        if (after_send) {
          after_send();
        }
      };
      for (const auto& step : script) {
        std::this_thread::sleep_for(step.delay);
        if (!sender->send(step.event)) {
          return;
        }
        told();
      }
      // The receiver sees the stream closed only once the sender is gone.
      sender.reset();
      told();
    });
    // It holds only its script and the sending end; a receiver dropped
    // meanwhile ends it at its next send.
    installer.detach();
  } catch (const std::system_error& error) {
    return std::unexpected("the firmware installer could not start: " + std::string(error.what()));
  }
  return std::move(receiver);
}

} // namespace os_actions::firmware
