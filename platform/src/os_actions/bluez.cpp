// Bluetooth over the device's "bluetooth" section:
//   {"powered": true, "scanning": false,
//    "devices": [{"path": "/org/bluez/hci0/dev_…", "address": "…", "name": "…", "alias": "…",
//                 "icon": "audio-headphones", "rssi": -52, "battery": 80,
//                 "paired": true, "trusted": true, "connected": false,
//                 "pairing": {"error": "…"} or {"connect_error": "…"}}, …]}
// Every device needs its "path"; the other members have defaults. A device
// shows its "alias" when it has one, else its "name", else its address.
// "pairing" scripts how pairing the device goes: without it the device pairs
// and connects; with "error" pairing fails; with "connect_error" it pairs but
// the connection after it fails.
// "in_range" holds devices nearby that the adapter does not know, in the
// form of "devices": a forgotten device stays there, and discovery finds each
// again as a new, unpaired device.

#include <os_actions/bluez.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <functional>

namespace os_actions::bluez {
namespace {

constexpr std::string_view service = "bluetooth";
// What BlueZ answers while the adapter is off.
constexpr std::string_view adapter_off = "org.bluez.Error.NotReady: Resource Not Ready";

std::optional<BluetoothDevice> device_of(const sim::Json& entry) {
  auto path = sim::text_member(entry, "path");
  if (!path || path->empty()) {
    return std::nullopt;
  }
  BluetoothDevice device;
  device.path = std::move(*path);
  device.address = sim::text_member(entry, "address").value_or("");
  auto alias = sim::text_member(entry, "alias");
  device.name = alias && !alias->empty() ? std::move(*alias) : sim::text_member(entry, "name").value_or(device.address);
  device.icon = sim::text_member(entry, "icon").value_or("bluetooth");
  device.rssi = sim::integer_member<std::int16_t>(entry, "rssi");
  if (auto battery = sim::integer_member<std::uint8_t>(entry, "battery"); battery && *battery <= 100) {
    device.battery = battery;
  }
  device.paired = sim::flag_member(entry, "paired").value_or(false);
  device.trusted = sim::flag_member(entry, "trusted").value_or(false);
  device.connected = sim::flag_member(entry, "connected").value_or(false);
  return device;
}

bool powered_in(const sim::Json& section) {
  return sim::flag_member(section, "powered").value_or(true);
}

std::expected<bool, std::string> read_flag(std::string_view operation, std::string_view member, bool fallback) {
  auto section = sim::device().read(service, operation);
  if (!section) {
    return std::unexpected(section.error());
  }
  return sim::flag_member(*section, member).value_or(fallback);
}

sim::Json* device_entry(sim::Json& section, std::string_view path) {
  auto found = section.find("devices");
  if (found == section.end() || !found->is_array()) {
    return nullptr;
  }
  for (auto& entry : *found) {
    if (entry.is_object() && sim::text_member(entry, "path") == path) {
      return &entry;
    }
  }
  return nullptr;
}

std::string no_device(std::string_view path) {
  return "org.bluez.Error.DoesNotExist: no Bluetooth device at " + std::string(path);
}

// Runs `change` on the device's entry; `needs_power` refuses while the
// adapter is off.
Result update_device(std::string_view operation,
                     std::string_view path,
                     bool needs_power,
                     const std::function<sim::Result(sim::Json& entry)>& change) {
  return sim::device().update(service, operation, [&](sim::Json& section) -> sim::Result {
    if (needs_power && !powered_in(section)) {
      return std::unexpected(std::string(adapter_off));
    }
    auto* entry = device_entry(section, path);
    if (entry == nullptr) {
      return std::unexpected(no_device(path));
    }
    return change(*entry);
  });
}

sim::Json& array_member(sim::Json& section, std::string_view key) {
  auto& list = section[std::string(key)];
  if (!list.is_array()) {
    list = sim::Json::array();
  }
  return list;
}

// The devices in range join the known ones, except one the adapter already
// knows by its path.
void discover(sim::Json& section) {
  auto found = section.find("in_range");
  if (found == section.end() || !found->is_array()) {
    return;
  }
  auto nearby = std::move(*found);
  section.erase("in_range");
  auto& known = array_member(section, "devices");
  for (auto& entry : nearby) {
    auto path = entry.is_object() ? sim::text_member(entry, "path") : std::nullopt;
    if (path && device_entry(section, *path) == nullptr) {
      known.push_back(std::move(entry));
    }
  }
}

// What stays of a forgotten device: itself, without its bond, trust,
// connection or the alias given to it.
sim::Json forgotten(sim::Json entry) {
  for (const auto* key : {"alias", "paired", "trusted", "connected"}) {
    entry.erase(key);
  }
  return entry;
}

Result set_scanning(std::string_view operation, bool scanning) {
  return sim::device().update(service, operation, [&](sim::Json& section) -> sim::Result {
    if (scanning && !powered_in(section)) {
      return std::unexpected(std::string(adapter_off));
    }
    section["scanning"] = scanning;
    if (scanning) {
      discover(section);
    }
    return {};
  });
}

// The scripted pairing of the entry, applied to it.
PairOutcome pair_entry(sim::Json& entry) {
  const auto script = entry.find("pairing");
  if (script != entry.end() && script->is_object()) {
    if (auto error = sim::text_member(*script, "error")) {
      return pair_outcome::Failed{std::move(*error)};
    }
    if (auto connect_error = sim::text_member(*script, "connect_error")) {
      entry["paired"] = true;
      return pair_outcome::Paired{std::move(*connect_error)};
    }
  }
  entry["paired"] = true;
  entry["connected"] = true;
  return pair_outcome::Paired{};
}

} // namespace

std::expected<std::vector<BluetoothDevice>, std::string> devices() {
  auto section = sim::device().read(service, "devices");
  if (!section) {
    return std::unexpected(section.error());
  }
  return sim::list_member(*section, "devices", service, "device list", device_of);
}

std::expected<bool, std::string> is_powered() {
  return read_flag("is_powered", "powered", true);
}

std::expected<bool, std::string> is_scanning() {
  return read_flag("is_scanning", "scanning", false);
}

Result set_powered(bool enabled) {
  return sim::device().update(service, "set_powered", [&](sim::Json& section) -> sim::Result {
    section["powered"] = enabled;
    if (enabled) {
      return {};
    }
    section["scanning"] = false;
    if (auto found = section.find("devices"); found != section.end() && found->is_array()) {
      for (auto& entry : *found) {
        if (entry.is_object()) {
          entry["connected"] = false;
        }
      }
    }
    return {};
  });
}

Result start_scan() {
  return set_scanning("start_scan", true);
}

Result stop_scan() {
  return set_scanning("stop_scan", false);
}

std::expected<PairOutcome, std::string> pair(std::string_view path) {
  PairOutcome outcome;
  auto done = update_device("pair", path, true, [&](sim::Json& entry) -> sim::Result {
    outcome = pair_entry(entry);
    return {};
  });
  if (!done) {
    return std::unexpected(done.error());
  }
  return outcome;
}

Result cancel_pairing(std::string_view path) {
  // Pairing here ends within its own call, so there is never one to stop.
  return update_device("cancel_pairing", path, false, [](sim::Json&) -> sim::Result { return {}; });
}

Result connect(std::string_view path) {
  return update_device("connect", path, true, [](sim::Json& entry) -> sim::Result {
    if (!sim::flag_member(entry, "paired").value_or(false)) {
      return std::unexpected("org.bluez.Error.Failed: the device is not paired");
    }
    entry["connected"] = true;
    return {};
  });
}

Result disconnect(std::string_view path) {
  return update_device("disconnect", path, false, [](sim::Json& entry) -> sim::Result {
    entry["connected"] = false;
    return {};
  });
}

Result set_trusted(std::string_view path, bool trusted) {
  return update_device("set_trusted", path, false, [&](sim::Json& entry) -> sim::Result {
    entry["trusted"] = trusted;
    return {};
  });
}

Result set_alias(std::string_view path, std::string_view alias) {
  return update_device("set_alias", path, false, [&](sim::Json& entry) -> sim::Result {
    entry["alias"] = std::string(alias);
    return {};
  });
}

Result forget(std::string_view path) {
  return sim::device().update(service, "forget", [&](sim::Json& section) -> sim::Result {
    if (device_entry(section, path) == nullptr) {
      return std::unexpected(no_device(path));
    }
    auto& list = section["devices"];
    sim::Json removed;
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
      if (entry->is_object() && sim::text_member(*entry, "path") == path) {
        removed = std::move(*entry);
        list.erase(entry);
        break;
      }
    }
    // Added after the list is done with: a new member may move the others.
    array_member(section, "in_range").push_back(forgotten(std::move(removed)));
    return {};
  });
}

} // namespace os_actions::bluez
