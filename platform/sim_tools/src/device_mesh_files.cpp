/*
 * Reads and edits the simulated mesh state, and the JSON array files kept beside it. The state is
 * one device section: nearby only looks and returns a copy, while take_nearby needs an exact match
 * and removes the entry within one store update. A caller changes an array file by reading it
 * whole, appending to it and writing it all back. Failures travel as text in std::expected, ready
 * for a tool to print.
 */
#include "device_mesh_files.hpp"

#include <atomic_file/atomic_file.hpp>
#include <sim/members.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/json_nesting.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace sim::tools::device_mesh {
namespace {

constexpr mode_t owner_only = 0600;

// A missing member yields no value, which equals no text, so an incomplete entry never matches.
bool waiting_entry_matches(const Json& entry, std::string_view kind, std::string_view node, std::string_view service) {
  return entry.is_object() && sim::text_member(entry, "kind") == kind &&
         sim::text_member(entry, "device_node_id") == node &&
         sim::text_member(entry, "relay_service_node_id") == service;
}

} // namespace

// Only the first occurrence counts; a repeatable option needs a loop of its own, as in
// approved_workspace_ids.
std::optional<std::string> option(std::span<const std::string> args, std::string_view name) {
  auto found = std::find(args.begin(), args.end(), name);
  if (found == args.end() || found + 1 == args.end()) {
    return std::nullopt;
  }
  return *(found + 1);
}

std::optional<Json> nearby(const Json& section, std::string_view kind) {
  auto list = section.find("nearby");
  if (list == section.end() || !list->is_array()) {
    return std::nullopt;
  }
  auto found = std::find_if(list->begin(), list->end(), [&](const Json& entry) {
    return entry.is_object() && sim::text_member(entry, "kind") == kind;
  });
  return found == list->end() ? std::nullopt : std::optional<Json>(*found);
}

std::expected<Json, std::string>
take_nearby(DeviceStore& device, std::string_view kind, std::string_view node, std::string_view service) {
  Json taken;
  auto changed = device.update(section, "take_nearby", [&](Json& mesh) -> Result {
    auto& list = mesh["nearby"];
    if (!list.is_array()) {
      return std::unexpected("no device is waiting to pair");
    }
    auto found = std::find_if(
        list.begin(), list.end(), [&](const Json& entry) { return waiting_entry_matches(entry, kind, node, service); });
    if (found == list.end()) {
      return std::unexpected("the device " + std::string(node) + " is no longer waiting to pair");
    }
    // Copied before the erase, which invalidates found.
    taken = *found;
    list.erase(found);
    return {};
  });
  if (!changed) {
    return std::unexpected(changed.error());
  }
  return taken;
}

std::expected<Json, std::string> read_array(const std::filesystem::path& path) {
  auto text = stored_file::read(path);
  if (!text) {
    if (text.error().missing) {
      return Json::array();
    }
    return std::unexpected(text.error().message);
  }
  if (text_forms::json_nests_too_deep(*text)) {
    return std::unexpected(path.string() + " nests too deeply");
  }
  // With exceptions off, malformed text becomes a discarded value, which is not an array either,
  // so the one check below covers both cases.
  auto value = Json::parse(*text, nullptr, false);
  if (!value.is_array()) {
    return std::unexpected(path.string() + " is not a JSON array");
  }
  return value;
}

std::expected<void, std::string> write_json(const std::filesystem::path& path, const Json& value) {
  auto written = atomic_file::write_creating_parent_with_mode(path, value.dump(2), owner_only);
  if (!written) {
    return std::unexpected(written.error());
  }
  return {};
}

// Each early return hands back the struct's defaults, so a node that nobody scripted counts as
// reachable, with files ready and not decommissioned. Within a scripted peer, each absent flag
// falls back separately.
PeerScript peer_script(const Json& section, std::string_view node) {
  PeerScript script;
  auto peers = section.find("home_peers");
  if (peers == section.end() || !peers->is_object()) {
    return script;
  }
  auto peer = peers->find(node);
  if (peer == peers->end() || !peer->is_object()) {
    return script;
  }
  script.reachable = sim::flag_member(*peer, "reachable").value_or(true);
  script.files_ready = sim::flag_member(*peer, "files_ready").value_or(true);
  script.decommissioned = sim::flag_member(*peer, "decommissioned").value_or(false);
  script.status_output = sim::text_member(*peer, "status_output");
  return script;
}

// Reads the section afresh on each pass and has no time limit. A failed read ends the wait too;
// discover_kind then meets the error in its own read.
void wait_while_admin_held(DeviceStore& device) {
  constexpr auto poll = std::chrono::milliseconds(10);
  while (true) {
    auto mesh = device.read(section, "hold_admin");
    if (!mesh || !sim::flag_member(*mesh, "hold_admin").value_or(false)) {
      return;
    }
    std::this_thread::sleep_for(poll);
  }
}

} // namespace sim::tools::device_mesh
