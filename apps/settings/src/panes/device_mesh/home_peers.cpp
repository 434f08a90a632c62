// Home-server records, the health file, the administration commands and the
// pane's start of them and handling of their outcomes.

#include "panes/device_mesh/home_peers.hpp"

#include "faults/unreadable_file.hpp"
#include "identity/identity_root.hpp"
#include "panes/device_mesh/device_mesh_apply.hpp"
#include "panes/device_mesh/device_mesh_pane.hpp"
#include "section_list/settings_section.hpp"
#include "workers/writes_in_progress.hpp"
#include "json/record_reader.hpp"

#include <atomic_file/atomic_file.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/json_nesting.hpp>

#include <nlohmann/json.hpp>

#include <array>
#include <limits>

namespace settings::panes {
namespace {

using json::Field;
using json::Presence;
using json::Read;
using json::Reader;

// One mebibyte. A larger file counts as unreadable; it is not cut short.
constexpr std::size_t file_cap = 1'048'576;
constexpr mode_t health_file_mode = 0600;
constexpr std::uint64_t millis_per_minute = 60'000;
constexpr std::uint64_t millis_per_hour = 3'600'000;
constexpr std::string_view admin_thread_name = "kavo-mesh-admin";
constexpr std::string_view nests_too_deeply = "the list nests too deeply";

// Reads one record into a local and appends it only once the whole record has passed, so a failed
// one leaves no half-filled entry in peers. The field table writes into that local by reference,
// so the move has to come after read_record. A key that is not in the table fails the record.
Read<void> read_peer(Reader& reader, std::vector<HomePeerRegistration>& peers) {
  HomePeerRegistration peer;
  const std::array<Field, 8> fields = {{
      {"schema_version", Presence::required, json::into(peer.schema_version, &Reader::read_u64)},
      {"label", Presence::required, json::into(peer.label, &Reader::read_string)},
      {"user_public_key", Presence::required, json::into(peer.user_public_key, &Reader::read_string)},
      {"device_cert",
       Presence::optional,
       json::optional_into<DeviceCert>(peer.device_cert,
                                       [](Reader& r, DeviceCert& cert) { return read_device_cert(r, cert); })},
      {"device_node_id", Presence::required, json::into(peer.device_node_id, &Reader::read_string)},
      {"relay_service_node_id", Presence::required, json::into(peer.relay_service_node_id, &Reader::read_string)},
      {"relay_endpoint",
       Presence::optional,
       json::optional_into<std::string>(peer.relay_endpoint,
                                        [](Reader& r, std::string& raw) -> Read<void> {
                                          // Takes the value's own JSON text, so an endpoint of
                                          // another shape does not make the record fail.
                                          auto value = r.raw_value();
                                          if (!value) {
                                            return std::unexpected(std::move(value.error()));
                                          }
                                          raw = std::string(*value);
                                          return {};
                                        })},
      {"relay_workspace_ids",
       Presence::required,
       [&peer](Reader& r) {
         return json::read_sequence(r, [&peer](Reader& element) -> Read<void> {
           auto id = element.read_u64();
           if (!id) {
             return std::unexpected(std::move(id.error()));
           }
           peer.relay_workspace_ids.push_back(*id);
           return {};
         });
       }},
  }};
  if (auto read = json::read_record(reader, fields, "struct HomePeerRegistration", json::UnlistedKeys::refused);
      !read) {
    return read;
  }
  peers.push_back(std::move(peer));
  return {};
}

constexpr std::string_view home_peers_log_module = "settings::panes::device_mesh::home_peers";

// A small file whole; none when it is missing, unreadable or over the cap
// (a warning names a file that is there).
std::optional<std::string> read_capped(const std::filesystem::path& path) {
  auto text = stored_file::read(path, file_cap);
  if (!text) {
    // A missing file is an ordinary state, with no server paired or no time written yet, so it
    // gives no warning.
    if (!text.error().missing) {
      warn_unreadable_file(home_peers_log_module, path, text.error().message);
    }
    return std::nullopt;
  }
  return std::move(*text);
}

std::optional<nlohmann::json> parse_outside_text(std::string_view text) {
  if (text_forms::json_nests_too_deep(text)) {
    return std::nullopt;
  }
  // With the last argument false the parser does not throw; invalid text comes back as a discarded
  // value, which becomes none here.
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    return std::nullopt;
  }
  return value;
}

} // namespace

std::expected<std::vector<HomePeerRegistration>, std::string> read_home_peers(std::string_view text) {
  // A relay endpoint is kept as written, whatever it holds.
  if (text_forms::json_nests_too_deep(text)) {
    return std::unexpected(std::string(nests_too_deeply));
  }
  std::vector<HomePeerRegistration> peers;
  Reader reader(text);
  auto read = json::read_sequence(reader, [&peers](Reader& element) { return read_peer(element, peers); });
  // Checks that nothing follows the list. One bad record or trailing text fails the whole reading,
  // and the servers read before it are dropped.
  if (read) {
    read = reader.end();
  }
  if (!read) {
    return std::unexpected(reader.fix_position(std::move(read.error())).display());
  }
  return peers;
}

// No file and a bad file both give an empty list, so a caller cannot tell them apart; only the log
// does.
std::vector<HomePeerRegistration> load_home_peers(const std::filesystem::path& root) {
  auto text = read_capped(root / home_peers_file);
  if (!text) {
    return {};
  }
  auto peers = read_home_peers(*text);
  if (!peers) {
    warn_unreadable_file(home_peers_log_module, root / home_peers_file, peers.error());
    return {};
  }
  return std::move(*peers);
}

std::filesystem::path home_peer_health_path(const std::filesystem::path& root) {
  return root / home_peer_health_file;
}

PeerLastSeen load_home_peer_health(const std::filesystem::path& root) {
  PeerLastSeen last_seen;
  auto text = read_capped(home_peer_health_path(root));
  auto value = text ? parse_outside_text(*text) : std::nullopt;
  if (!value || !value->is_object()) {
    return last_seen;
  }
  for (const auto& [node, time] : value->items()) {
    // One time that is not an unsigned integer discards them all: {"a": 5, "b": -1} gives an empty
    // map, not a map with "a" alone.
    if (!time.is_number_unsigned()) {
      return {};
    }
    last_seen[node] = time.get<std::uint64_t>();
  }
  return last_seen;
}

void write_home_peer_health(const std::filesystem::path& root, const PeerLastSeen& last_seen) {
  // Made an object explicitly, so that an empty map is written as {} and not as null, which
  // load_home_peer_health would not accept as an object.
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [node, time] : last_seen) {
    document[node] = time;
  }
  std::string text;
  // dump throws on a string that is not valid UTF-8. Returning here leaves the file on disk as it
  // was.
  try {
    text = document.dump(2);
  } catch (const nlohmann::json::exception&) {
    return; // a node id that is not UTF-8
  }
  (void)atomic_file::write_with_mode(home_peer_health_path(root), text, health_file_mode);
}

// A missing, unreadable or malformed file counts as nothing pending, as does [], so
// check_home_peers goes on to its status checks.
bool removals_pending(const std::filesystem::path& root) {
  auto text = read_capped(root / pending_removals_file);
  auto value = text ? parse_outside_text(*text) : std::nullopt;
  return value && value->is_array() && !value->empty();
}

std::vector<std::string> relay_admin_arguments(const HomePeerRegistration& peer,
                                               std::string_view subcommand,
                                               std::string_view identity_root,
                                               const std::optional<std::string>& label) {
  std::vector<std::string> args = {std::string(subcommand),
                                   "--identity-root",
                                   std::string(identity_root),
                                   "--device",
                                   peer.device_node_id,
                                   "--service",
                                   peer.relay_service_node_id};
  // The test is for presence, not for content: an empty label would still be passed as a pair of
  // arguments. A label with spaces stays one element of the list.
  if (label) {
    args.emplace_back("--label");
    args.push_back(*label);
  }
  return args;
}

std::vector<std::string> retry_removals_arguments(std::string_view identity_root) {
  return {std::string(home_peer_command::retry_removals), "--identity-root", std::string(identity_root)};
}

// A key that is absent or not a boolean counts as false, so {} reads as "Online · Syncing files".
// "decommissioned" is asked first and wins over "files_ready". The views returned point at
// constants, so they outlive the parsed value.
std::optional<std::string_view> answered_status_text(std::string_view output) {
  auto value = parse_outside_text(output);
  if (!value) {
    return std::nullopt;
  }
  auto flag = [&](const char* key) {
    if (!value->is_object()) {
      return false;
    }
    auto found = value->find(key);
    return found != value->end() && found->is_boolean() && found->get<bool>();
  };
  if (flag("decommissioned")) {
    return home_peer_text::removed;
  }
  return flag("files_ready") ? home_peer_text::files_ready : home_peer_text::syncing_files;
}

std::uint64_t unix_time_millis(std::chrono::system_clock::time_point now) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // Clamped before the cast, since a negative count would turn into a huge unsigned number.
  return millis < 0 ? 0 : static_cast<std::uint64_t>(millis);
}

std::string offline_since_text(std::uint64_t last_seen, std::chrono::system_clock::time_point now) {
  const bool before_epoch = now.time_since_epoch().count() < 0;
  const auto current = unix_time_millis(now);
  // The subtraction is unsigned, so a last answer later than the clock, as after the clock was set
  // back, gives 0 and reads "just now" instead of wrapping round.
  const auto elapsed = current > last_seen ? current - last_seen : 0;
  const std::string prefix = std::string(home_peer_text::offline_prefix) + "Last seen ";
  if (before_epoch || elapsed < millis_per_minute) {
    return prefix + "just now";
  }
  // Divisions round down: 150000 ms elapsed gives "2 min ago", and 7500000 ms gives "2 h ago".
  // Hours are not turned into days.
  if (elapsed < millis_per_hour) {
    return prefix + std::to_string(elapsed / millis_per_minute) + " min ago";
  }
  return prefix + std::to_string(elapsed / millis_per_hour) + " h ago";
}

// Works from the wording alone, so the texts in home_peer_text and the matches here must change
// together. "Online · Syncing files" gives "Syncing" with tone 0, and a text that matches nothing,
// such as an error after the offline prefix, gives "Offline".
PeerBadge peer_badge(std::string_view status) {
  if (status.starts_with("Online")) {
    return {status.find("Syncing") != std::string_view::npos ? "Syncing" : "Online", 0};
  }
  const int tone = status.find("Syncing") != std::string_view::npos || status == home_peer_text::checking ? 1 : 2;
  if (status == home_peer_text::checking || status == home_peer_text::connecting) {
    return {"Checking", tone};
  }
  if (status == home_peer_text::removed) {
    return {"Removed", tone};
  }
  return {"Offline", tone};
}

// Separates three ends: the command gave no result, it ran and failed, or it succeeded. Only the
// last counts as answered. last_seen comes by value, so the worker changes its own copy and the
// pane's map is updated later by show_admin_end.
AdminEnd admin_end(const MeshCommandOutcome& outcome,
                   const std::string& node,
                   PeerLastSeen last_seen,
                   const std::filesystem::path& identity_root) {
  if (!outcome) {
    return {false, std::string(home_peer_text::offline_prefix) + outcome.error().display()};
  }
  if (!outcome->success()) {
    // A known time of the last answer is preferred to the tool's error output, which is used only
    // for a node without one.
    auto seen = last_seen.find(node);
    return {false,
            seen != last_seen.end() ? offline_since_text(seen->second)
                                    : std::string(home_peer_text::offline_prefix) +
                                          command_message(outcome->stderr_bytes, home_peer_text::not_reachable)};
  }
  auto text = answered_status_text(outcome->stdout_bytes);
  // Success with unreadable output still counts as answered, but carries no status, time or list.
  // The card then keeps the "Connecting…" that run_admin set, and the health file is not touched.
  if (!text) {
    return {true};
  }
  const auto now = unix_time_millis();
  last_seen[node] = now;
  write_home_peer_health(identity_root, last_seen);
  // The list is loaded again after each readable answer, status checks included, so a change in
  // the file reaches the pane with it.
  return {true, std::string(*text), now, load_home_peers(identity_root)};
}

// Only a rename or removal that got no answer becomes an error, such as "Den: Offline · not
// reachable" for a server labelled Den. A failed status check or retry is returned as plain status
// text, since no user is waiting for it.
HeldOutcome admin_outcome(const AdminStep& step, const StepEnd<AdminEnd>& end) {
  const bool own = step.subcommand == home_peer_command::rename || step.subcommand == home_peer_command::remove;
  const std::string status = end ? end->status.value_or(std::string(home_peer_text::connecting))
                                 : std::string(home_peer_text::offline_prefix) + std::string(command_lost_text);
  if (own && (!end || !end->answered)) {
    return std::unexpected(step.label + ": " + status);
  }
  return status;
}

void DeviceMeshPane::run_relay_admin(const HomePeerRegistration& peer,
                                     std::string_view subcommand,
                                     std::optional<std::string> label) {
  // One administration command runs at a time. A call during another is dropped without a word, so
  // callers that must not lose a command test admin_step first.
  if (admin_step) {
    return;
  }
  // Asked for before the root is looked up, so that the failure status below is drawn too.
  request_rebuild();
  const auto root = identity_root();
  if (!root) {
    peer_status[peer.device_node_id] = std::string(home_peer_text::offline_prefix) + root.error();
    return;
  }
  run_admin(AdminStep{std::string(subcommand), peer.device_node_id, peer.label},
            *root,
            relay_admin_arguments(peer, subcommand, root->string(), label));
}

// The window holds the command: a new page of the section shows it
// running, and a rename or removal that fails once the page went is told.
void DeviceMeshPane::run_admin(AdminStep step, const std::filesystem::path& root, std::vector<std::string> args) {
  const MeshCommand command{std::string(relay_admin_program), std::move(args), std::nullopt, relay_admin_time_limit};
  // Looked up before anything is held: without the program, admin_step stays empty and a later
  // call can try again.
  if (auto found = find_program(command); !found) {
    peer_status[step.node] = std::string(home_peer_text::offline_prefix) + found.error().display();
    return;
  }
  peer_status[step.node] = std::string(home_peer_text::connecting);
  // The job runs on a worker, so it captures copies and nothing of the pane. held is not read; it
  // lives as long as the closure, so the hold on the health file covers the write in admin_end.
  // Both closures copy step.node here because step is moved into the plan below.
  auto job =
      [command, node = step.node, last_seen = peer_last_seen, root, held = hold_writes({home_peer_health_path(root)})] {
        return admin_end(run_mesh_command(command), node, last_seen, root);
      };
  auto fault = [node = step.node, root](const WorkerFault& fault) {
    return admin_end(worker_fault_outcome(fault), node, {}, root);
  };
  // While admin_step holds this handle, run_relay_admin and check_home_peers return at once and
  // renames and confirmed removals wait.
  admin_step = operations->hold(
      no_operation,
      HeldPlan<AdminStep, AdminEnd>{
          std::string(SettingsSection(SettingsSection::devices_sync).id()),
          std::move(step),
          {},
          step_on_worker<AdminEnd>(workers, std::string(admin_thread_name), std::move(job), std::move(fault)),
          admin_outcome});
}

// Applies the worker's result to the pane's own maps. Each part is optional, and an absent one
// leaves the old value in place. With no end at all, only the status changes, to the text for a
// lost command.
void DeviceMeshPane::show_admin_end(const HeldHandle<AdminStep, AdminEnd>& ended) {
  request_rebuild();
  const auto& node = ended.change().node;
  if (!ended.end()) {
    peer_status[node] = std::string(home_peer_text::offline_prefix) + std::string(command_lost_text);
    return;
  }
  const AdminEnd& end = *ended.end();
  if (end.status) {
    peer_status[node] = *end.status;
  }
  if (end.seen_at) {
    peer_last_seen[node] = *end.seen_at;
  }
  if (end.home_peers) {
    home_peers = *end.home_peers;
    // The count is kept beside the list and has to change with it.
    paired_server_count = home_peers.size();
  }
}

// Starts at most one command per call. Pending removals go first, and while the pending file holds
// entries no status check is started; otherwise the servers take turns, one a call.
void DeviceMeshPane::check_home_peers() {
  if (admin_step) {
    return;
  }
  const auto root = identity_root();
  if (!root) {
    return;
  }
  if (removals_pending(*root)) {
    // Goes straight to run_admin because the retry concerns no single registration. The label may
    // stay empty: admin_outcome uses it only for renames and removals.
    run_admin(AdminStep{std::string(home_peer_command::retry_removals), std::string(pending_removals_marker), {}},
              *root,
              retry_removals_arguments(root->string()));
    return;
  }
  // Also keeps the remainder below from dividing by zero.
  if (home_peers.empty()) {
    return;
  }
  // The cursor only grows and is reduced at each use, so the index stays in range when the list
  // shrinks. With three servers, cursors 0, 1, 2, 3 pick 0, 1, 2, 0.
  const auto index = status_cursor % home_peers.size();
  ++status_cursor;
  const auto peer = home_peers[index];
  run_relay_admin(peer, home_peer_command::status, std::nullopt);
}

} // namespace settings::panes
