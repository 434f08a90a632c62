// kavo-home-peer-control "apply" (the approvals are in home_peer_approval.cpp): takes the device's whole relay
// configuration as one JSON object on standard input, checks it and writes
// the device's "/etc/kavo/relay.toml", keeping what the request does not name
// (the state folder, the status document, folders pinned per workspace). The
// requests it read are kept in the "home_peer_control" section, which tests
// read. While the section's "hold" is true an apply waits, so a test decides
// when it ends. A fault on "home_peer_control.apply" fails it with its text
// on standard error.

#include "tool_support.hpp"

#include <atomic_file/atomic_file.hpp>
#include <kavo_relay/relay_config.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/json_nesting.hpp>

#include <sim/members.hpp>

#include <array>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace sim::tools {
namespace {

constexpr std::string_view home_peer_service = "home_peer_control";
constexpr std::string_view home_peer_relay_file = "/etc/kavo/relay.toml";
constexpr std::size_t home_peer_kept_requests = 50;
constexpr int home_peer_failed_status = 1;
// Status 2 is for a request whose content is refused, status 1 for a fault of the device or its
// files.
constexpr int home_peer_refused_status = 2;
constexpr mode_t home_peer_relay_file_mode = 0644;
constexpr mode_t home_peer_folder_mode = 0755;
constexpr auto home_peer_hold_poll = std::chrono::milliseconds(10);

// The order matters: apply_request_fault takes the entries from index 4 on as the true-or-false
// members, so a new key of another type belongs before "inbound_relay".
constexpr std::array<std::string_view, 8> apply_request_keys = {"identity_root",
                                                                "role",
                                                                "workspace_ids",
                                                                "replication",
                                                                "inbound_relay",
                                                                "remote_control_relay",
                                                                "app_serving",
                                                                "compute"};

Outcome refuse_apply(std::string_view why) {
  return failure(home_peer_refused_status, "kavo-home-peer-control: " + std::string(why));
}

// Looks the name up by comparing it with what role_name gives for each role, so the spellings live
// in the library alone. A role missing from this list is refused even if the library knows it.
std::optional<kavo_relay::DeviceRole> relay_role_named(std::string_view name) {
  for (auto role :
       {kavo_relay::DeviceRole::interactive, kavo_relay::DeviceRole::always_on, kavo_relay::DeviceRole::hybrid}) {
    if (kavo_relay::role_name(role) == name) {
      return role;
    }
  }
  return std::nullopt;
}

// The same reverse lookup for replication modes, each tried as a default-constructed alternative
// of the variant.
std::optional<kavo_relay::ReplicationMode> relay_mode_named(std::string_view name) {
  for (kavo_relay::ReplicationMode mode : {kavo_relay::ReplicationMode(kavo_relay::replication::WorkspaceOnly{}),
                                           kavo_relay::ReplicationMode(kavo_relay::replication::OnDemand{}),
                                           kavo_relay::ReplicationMode(kavo_relay::replication::Full{})}) {
    if (kavo_relay::replication_name(mode) == name) {
      return mode;
    }
  }
  return std::nullopt;
}

// What the request's keys must hold; the text of the first fault.
std::optional<std::string> apply_request_fault(const Json& request) {
  // Equal size here, together with the presence of all eight keys checked below, rules out unknown
  // keys without searching for them.
  if (!request.is_object() || request.size() != apply_request_keys.size()) {
    return "the request must be an object with exactly the keys of an apply";
  }
  for (auto key : apply_request_keys) {
    if (!request.contains(key)) {
      return "the request lacks \"" + std::string(key) + "\"";
    }
  }
  for (auto key : std::span(apply_request_keys).subspan(4)) {
    if (!request.at(key).is_boolean()) {
      return "\"" + std::string(key) + "\" must be true or false";
    }
  }
  if (!request.at("identity_root").is_string()) {
    return "\"identity_root\" must be a string";
  }
  // The type is tested first because get would throw on a value that is not a string. The lookup
  // result is dropped here and repeated in applied_relay_config.
  if (!request.at("role").is_string() || !relay_role_named(request.at("role").get<std::string>())) {
    return "\"role\" must be interactive, always-on or hybrid";
  }
  if (!request.at("replication").is_string() || !relay_mode_named(request.at("replication").get<std::string>())) {
    return "\"replication\" must be workspace-only, on-demand or full";
  }
  const auto& ids = request.at("workspace_ids");
  // An empty array passes, which means no workspaces at all. Negative numbers and fractions such
  // as -1 or 1.5 are not unsigned, so they are refused.
  if (!ids.is_array() || !std::all_of(ids.begin(), ids.end(), [](const Json& id) { return id.is_number_unsigned(); })) {
    return "\"workspace_ids\" must be an array of workspace ids";
  }
  return std::nullopt;
}

// The file as it stands, so what the request does not name is kept; a
// missing or broken file starts afresh. One that cannot be read (a folder, a
// pipe, one too large) is an error: it is never written over.
std::expected<kavo_relay::RelayConfig, std::string> current_relay_config(const std::filesystem::path& path) {
  auto text = stored_file::read(path);
  if (!text) {
    if (text.error().missing) {
      return kavo_relay::RelayConfig{};
    }
    return std::unexpected(std::move(text.error().message));
  }
  return kavo_relay::RelayConfig::read(*text).value_or(kavo_relay::RelayConfig{});
}

// The request must already have passed apply_request_fault, because the role and mode lookups are
// dereferenced unchecked. The config comes in by value, and whatever is not assigned here goes out
// as it came.
kavo_relay::RelayConfig applied_relay_config(kavo_relay::RelayConfig config, const Json& request) {
  config.role = *relay_role_named(request.at("role").get<std::string>());
  // Always-on and hybrid devices serve, interactive ones do not; the bindings below take the same
  // flag.
  config.serving = config.role != kavo_relay::DeviceRole::interactive;
  const auto mode = *relay_mode_named(request.at("replication").get<std::string>());
  config.full_content_replication = std::holds_alternative<kavo_relay::replication::Full>(mode);
  config.inbound_relay = request.at("inbound_relay").get<bool>();
  config.remote_control_relay = request.at("remote_control_relay").get<bool>();
  config.app_serving = request.at("app_serving").get<bool>();
  config.compute = request.at("compute").get<bool>();
  std::vector<kavo_relay::WorkspaceBinding> bindings;
  for (const auto& id : request.at("workspace_ids")) {
    kavo_relay::WorkspaceBinding binding{mode, {}, id.get<std::uint64_t>(), config.serving};
    // Carries pinned folders over by workspace id. If the file binds 3 and 5 and the request names
    // 5 and 8, then 5 keeps its pins, 8 has none to take over, and 3 is dropped.
    for (const auto& old : config.workspaces) {
      if (old.workspace_id == binding.workspace_id) {
        binding.pinned = old.pinned;
      }
    }
    bindings.push_back(std::move(binding));
  }
  // Replaced only after the loop, which still reads the old bindings.
  config.workspaces = std::move(bindings);
  return config;
}

// The outcome of the update is dropped on purpose, so a request that could not be recorded does
// not fail the apply.
void keep_apply_request(DeviceStore& device, std::string_view input) {
  (void)device.update(home_peer_service, "keep_request", [&](Json& section) -> Result {
    auto& requests = section["requests"];
    if (!requests.is_array()) {
      requests = Json::array();
    }
    // Stored as text, not as parsed JSON, so that malformed requests can be recorded too.
    requests.push_back(std::string(input));
    // One request is added per call, so removing one is enough: the 51st pushes out the oldest and
    // 50 remain.
    if (requests.size() > home_peer_kept_requests) {
      requests.erase(requests.begin());
    }
    return {};
  });
}

// Polls without a time limit, reading the section again each time so that a change to "hold" is
// noticed. A failed read also ends the wait.
void wait_while_held(DeviceStore& device) {
  while (true) {
    auto section = device.read(home_peer_service, "hold");
    if (!section || !sim::flag_member(*section, "hold").value_or(false)) {
      return;
    }
    std::this_thread::sleep_for(home_peer_hold_poll);
  }
}

Outcome apply_relay_config(const Invocation& invocation, std::span<const std::string> args) {
  if (!args.empty()) {
    return not_answered(invocation);
  }
  // Recorded before the wait and before any check, so a test can see the request while the apply
  // is still held, and also when it is refused later.
  keep_apply_request(invocation.device, invocation.input);
  wait_while_held(invocation.device);
  // Made for its error alone; the section it returns is not used. Coming after the wait, it also
  // notices an error that was set up during the hold.
  if (auto allowed = invocation.device.read(home_peer_service, "apply"); !allowed) {
    return failure(home_peer_failed_status, allowed.error());
  }
  // Runs on the raw text, ahead of the parser, so that excessive nesting is refused before a
  // document is built from it.
  if (text_forms::json_nests_too_deep(invocation.input)) {
    return refuse_apply("the request nests too deeply");
  }
  const Json request = Json::parse(invocation.input, nullptr, false);
  if (request.is_discarded()) {
    return refuse_apply("the request is not valid JSON");
  }
  if (auto fault = apply_request_fault(request)) {
    return refuse_apply(*fault);
  }
  const auto path = sim::system_file(home_peer_relay_file);
  // Read only after the hold has ended, so the settings kept are those in the file at that moment,
  // not those from when the request arrived.
  auto current = current_relay_config(path);
  if (!current) {
    return failure(home_peer_failed_status, "kavo-home-peer-control: " + current.error());
  }
  // The full text is produced before anything is written, so a configuration that relay_toml
  // rejects leaves the existing file as it was.
  auto text = kavo_relay::relay_toml(applied_relay_config(std::move(*current), request));
  if (!text) {
    return refuse_apply(text.error());
  }
  // Comes before the write so that a first apply also works where the folder does not exist yet.
  if (auto made = atomic_file::create_folders(path.parent_path(), home_peer_folder_mode); !made) {
    return failure(home_peer_failed_status, "kavo-home-peer-control: " + made.error());
  }
  if (auto written = atomic_file::write_with_mode(path, *text, home_peer_relay_file_mode); !written) {
    return failure(home_peer_failed_status, "kavo-home-peer-control: " + written.error());
  }
  return success();
}

// The approvals share this table, so one tool name serves all three verbs, although only apply
// reads standard input.
constexpr std::array<Verb, 3> home_peer_verbs = {
    {{"apply", apply_relay_config}, {"approve-device", approve_device}, {"approve-enrollment", approve_enrollment}}};

} // namespace

Outcome run_kavo_home_peer_control(const Invocation& invocation) {
  return dispatch(invocation, home_peer_verbs);
}

} // namespace sim::tools
