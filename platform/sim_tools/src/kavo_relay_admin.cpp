// kavo-relay-admin: the paired home servers' status, name and removal.
// "home-peer-status", "home-peer-rename" (--label) and "home-peer-remove"
// name a server of "home-peers.json" under --identity-root by --device and
// --service; each prints the server's status object ({"files_ready",
// "decommissioned"}) on success. The "device_mesh" section's "home_peers"
// scripts each server by device node id: "reachable", "files_ready",
// "decommissioned", and "status_output" (printed as it stands). While the
// section's "hold_admin" is true a command waits. An unreachable server fails with exit status 1, and its
// removal is then recorded in "pending-home-peer-decommissions.json", which
// "home-peer-retry-removals" works off once the server answers again.
// A fault on "relay_admin.<verb>" fails the verb with its text.

#include "device_mesh_files.hpp"

#include <kavo_relay/home_peer.hpp>
#include <sim/members.hpp>

#include <algorithm>
#include <array>

namespace sim::tools {
namespace {

namespace mesh = device_mesh;

constexpr std::string_view admin_prefix = "kavo-relay-admin: ";
// This status marks a label the command will not accept. The other refusals in this file use
// mesh::failed_status, so a caller can tell a bad name from a server or file problem.
constexpr int admin_refused_status = 2;

Outcome refuse_admin(int status, std::string_view why) {
  return failure(status, std::string(admin_prefix) + std::string(why));
}

// A scripted "status_output" wins over both flags and is printed without an added newline.
// Otherwise a decommissioned server reports its files as not ready whatever "files_ready" says:
// true and true in the script print files_ready false, decommissioned true.
Outcome status_of(const mesh::PeerScript& script) {
  if (script.status_output) {
    return success(*script.status_output);
  }
  return success(
      Json{{"files_ready", script.files_ready && !script.decommissioned}, {"decommissioned", script.decommissioned}}
          .dump() +
      "\n");
}

// The named server: its place in the file, as the verb's arguments give it.
struct NamedPeer {
  std::filesystem::path file;
  // The whole array is kept, not just the matching entry, so that a rename can write the file back
  // with the other servers unchanged.
  Json peers;
  std::size_t index = 0;
  std::string node;
  std::string service;
  std::string label;
};

// The error side holds a finished Outcome that callers return as it is. Both ids have to match the
// same entry, and the first match in file order wins.
std::expected<NamedPeer, Outcome> named_peer(const Invocation& invocation, std::span<const std::string> args) {
  auto root = mesh::option(args, "--identity-root");
  auto node = mesh::option(args, "--device");
  auto service = mesh::option(args, "--service");
  if (!root || !node || !service) {
    return std::unexpected(not_answered(invocation));
  }
  NamedPeer named{std::filesystem::path(*root) / mesh::home_peers_file, {}, 0, *node, *service, {}};
  auto peers = mesh::read_array(named.file);
  if (!peers) {
    return std::unexpected(refuse_admin(mesh::failed_status, peers.error()));
  }
  named.peers = std::move(*peers);
  for (; named.index < named.peers.size(); ++named.index) {
    const auto& peer = named.peers.at(named.index);
    // The is_object test comes first, so an entry of another kind is skipped before its members
    // are looked up.
    if (peer.is_object() && sim::text_member(peer, "device_node_id") == *node &&
        sim::text_member(peer, "relay_service_node_id") == *service) {
      // The label is only used in messages. Without a text label the device node id stands in, so
      // a refusal still names the server.
      named.label = sim::text_member(peer, "label").value_or(*node);
      return named;
    }
  }
  return std::unexpected(refuse_admin(mesh::failed_status, "no home server " + *node + " is paired"));
}

// Each verb calls this before it looks at its arguments, so a hold, a fault or an unreadable
// section is reported ahead of a missing option. These failures carry their text without the admin
// prefix.
std::expected<Json, Outcome> mesh_section(const Invocation& invocation, std::string_view verb) {
  // The wait has to come before the fault and the section are read. Read earlier, they would show
  // the device as it was before the hold ended.
  mesh::wait_while_admin_held(invocation.device);
  if (auto fault = invocation.device.fault("relay_admin", verb)) {
    return std::unexpected(failure(mesh::failed_status, *fault));
  }
  auto section = invocation.device.read(mesh::section, verb);
  if (!section) {
    return std::unexpected(failure(mesh::failed_status, section.error()));
  }
  return *section;
}

Outcome not_reachable(const NamedPeer& peer) {
  return refuse_admin(mesh::failed_status, peer.label + " is not reachable");
}

// Records the removal in the device section, where later status calls find it. Setting the flag a
// second time changes nothing, which lets retry_removals repeat an entry.
Result mark_decommissioned(DeviceStore& device, std::string_view node) {
  return device.update(mesh::section, "decommission", [&](Json& section) -> Result {
    auto& peers = section["home_peers"];
    if (!peers.is_object()) {
      peers = Json::object();
    }
    // The subscript creates the node's entry when the section has none, so a server without a
    // script can be marked too.
    peers[std::string(node)]["decommissioned"] = true;
    return {};
  });
}

Outcome peer_status(const Invocation& invocation, std::span<const std::string> args) {
  auto section = mesh_section(invocation, "home-peer-status");
  if (!section) {
    return section.error();
  }
  auto peer = named_peer(invocation, args);
  if (!peer) {
    return peer.error();
  }
  // The script is looked up by device node id alone; the service id only helped to select the
  // entry in the file.
  const auto script = mesh::peer_script(*section, peer->node);
  return script.reachable ? status_of(script) : not_reachable(*peer);
}

Outcome peer_rename(const Invocation& invocation, std::span<const std::string> args) {
  auto section = mesh_section(invocation, "home-peer-rename");
  if (!section) {
    return section.error();
  }
  auto peer = named_peer(invocation, args);
  if (!peer) {
    return peer.error();
  }
  auto label = mesh::option(args, "--label");
  // The label is checked before reachability, so an invalid name gets the refused status even when
  // the server is down, and nothing is written.
  if (!label || !kavo_relay::home_peer::valid_home_peer_label(*label)) {
    return refuse_admin(admin_refused_status, "the name is not a valid home server name");
  }
  const auto script = mesh::peer_script(*section, peer->node);
  if (!script.reachable) {
    return not_reachable(*peer);
  }
  // The index was found in this same array, which has not changed since, so it still points at the
  // named server.
  peer->peers.at(peer->index)["label"] = *label;
  if (auto written = mesh::write_json(peer->file, peer->peers); !written) {
    return refuse_admin(mesh::failed_status, written.error());
  }
  return status_of(script);
}

// The pending list lies beside the home-peers file. As that file sits directly under the identity
// root, this is the same path that retry_removals builds from --identity-root.
std::filesystem::path pending_file(const std::filesystem::path& home_peers) {
  return home_peers.parent_path() / mesh::pending_removals_file;
}

Outcome peer_remove(const Invocation& invocation, std::span<const std::string> args) {
  auto section = mesh_section(invocation, "home-peer-remove");
  if (!section) {
    return section.error();
  }
  auto peer = named_peer(invocation, args);
  if (!peer) {
    return peer.error();
  }
  auto script = mesh::peer_script(*section, peer->node);
  if (!script.reachable) {
    const auto path = pending_file(peer->file);
    auto pending = mesh::read_array(path);
    if (!pending) {
      return refuse_admin(mesh::failed_status, pending.error());
    }
    const Json entry = {{"device_node_id", peer->node}, {"relay_service_node_id", peer->service}};
    // Entries are compared as whole JSON values, so asking twice to remove the same unreachable
    // server leaves one entry, while another service id on the same device adds its own.
    if (std::find(pending->begin(), pending->end(), entry) == pending->end()) {
      pending->push_back(entry);
    }
    // The write must succeed before the message below promises a later removal; otherwise the
    // write error is reported instead.
    if (auto written = mesh::write_json(path, *pending); !written) {
      return refuse_admin(mesh::failed_status, written.error());
    }
    return refuse_admin(mesh::failed_status, peer->label + " is not reachable; its removal waits until it answers");
  }
  if (auto marked = mark_decommissioned(invocation.device, peer->node); !marked) {
    return failure(mesh::failed_status, marked.error());
  }
  // The script was taken before the section was updated, so the flag is set by hand for the
  // printed status to show the removal.
  script.decommissioned = true;
  return status_of(script);
}

Outcome retry_removals(const Invocation& invocation, std::span<const std::string> args) {
  auto section = mesh_section(invocation, "home-peer-retry-removals");
  if (!section) {
    return section.error();
  }
  auto root = mesh::option(args, "--identity-root");
  if (!root) {
    return not_answered(invocation);
  }
  const auto path = std::filesystem::path(*root) / mesh::pending_removals_file;
  auto pending = mesh::read_array(path);
  if (!pending) {
    return refuse_admin(mesh::failed_status, pending.error());
  }
  // Collects the entries to keep. With three entries of which two answer, those two are marked,
  // one is written back and the verb fails with a count of 1. An empty list succeeds.
  Json waiting = Json::array();
  for (const auto& entry : *pending) {
    const auto node = entry.is_object() ? sim::text_member(entry, "device_node_id") : std::nullopt;
    // An entry without a readable node id is kept with the unreachable ones rather than dropped.
    if (!node || !mesh::peer_script(*section, *node).reachable) {
      waiting.push_back(entry);
    } else if (auto marked = mark_decommissioned(invocation.device, *node); !marked) {
      // This return leaves the pending file as it was, so the entries marked earlier in the loop
      // are tried again next time.
      return failure(mesh::failed_status, marked.error());
    }
  }
  // The shortened list is written before the count is checked, so finished removals leave the file
  // even when the verb then fails for the others.
  if (auto written = mesh::write_json(path, waiting); !written) {
    return refuse_admin(mesh::failed_status, written.error());
  }
  if (!waiting.empty()) {
    return refuse_admin(mesh::failed_status, std::to_string(waiting.size()) + " removals still wait for their servers");
  }
  return success(Json{{"files_ready", false}, {"decommissioned", true}}.dump() + "\n");
}

constexpr std::array<Verb, 4> relay_admin_verbs = {{{"home-peer-status", peer_status},
                                                    {"home-peer-rename", peer_rename},
                                                    {"home-peer-remove", peer_remove},
                                                    {"home-peer-retry-removals", retry_removals}}};

} // namespace

Outcome run_kavo_relay_admin(const Invocation& invocation) {
  return dispatch(invocation, relay_admin_verbs);
}

} // namespace sim::tools
