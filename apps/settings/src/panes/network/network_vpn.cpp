// VPN switches and the VPN app, the captive portal's sign-in page, and
// connection diagnostics.

#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"

#include <logging/log.hpp>
#include <runtime_portal/open_uri.hpp>

#include <algorithm>
#include <cctype>

namespace settings::panes {
namespace {

namespace keys = network_keys;
using kavo_ui::ObjId;
using kavo_ui::StateDocument;
using os_actions::tool_intent::ToolIntent;

constexpr std::string_view not_a_web_address = "the sign-in address is not a web address";

// The address comes from the network itself, so only http and https are
// handed to the desktop.
bool is_web_address(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos) {
    return false;
  }
  std::string scheme(uri.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme == "http" || scheme == "https";
}

} // namespace

// Each VPN switch runs on a worker of its own and waits, disabled, for its
// answer. A failure is only logged while the page shows the switch going
// back; once the page has gone, the window tells it.
void NetworkPane::vpn_rows(StateDocument& document) {
  for (const auto& row : vpn_connections) {
    auto key = keys::vpn(row.name);
    auto wanted = read_state_bool(document, ObjId::root(), key);
    if (!wanted || *wanted == row.active || working_on(key)) {
      continue;
    }
    auto told = change_told("", "Could not change VPN " + row.name + ": ", [name = row.name](const std::string& error) {
      logging::warn(network_keys::log_module,
                    "VPN action failed",
                    {{"op", "set_vpn_connection"}, {"profile", name}, {"error", error}});
    });
    auto take = [name = row.name, on = *wanted, key](ChangeTarget target, const NetworkJobOutcome& end) {
      auto& rows = target.pane.vpn_connections;
      auto live = std::ranges::find(rows, name, &VpnRow::name);
      if (live == rows.end()) {
        return;
      }
      if (!std::holds_alternative<network_job::Failed>(end)) {
        live->active = on;
      }
      put_state(target.document, key, live->active);
    };
    start_change(
        NetworkWork{.key = key, .wanted = *wanted, .told = std::move(told), .take = std::move(take)},
        "network-vpn",
        [dispatcher = dispatcher, name = row.name, on = *wanted] { return dispatcher->set_vpn_connection(name, on); });
  }
}

// Opening VPN Wendo hands the desktop an intent, which may take its time:
// a worker does it, and a failure is only logged (and told once the page
// has gone).
void NetworkPane::open_vpn_app(StateDocument& document) {
  std::vector<std::optional<std::string>> chosen;
  for (const auto& row : vpn_connections) {
    if (take_state_flag(document, keys::vpn_wendo(row.name))) {
      chosen.emplace_back(row.name);
    }
  }
  if (take_state_flag(document, keys::vpn_wendo_open)) {
    chosen.emplace_back(std::nullopt);
  }
  for (auto& connection : chosen) {
    auto told = change_told("", "Could not open VPN Wendo: ", [connection](const std::string& error) {
      std::vector<logging::Field> fields;
      if (connection) {
        fields.push_back({"profile", *connection});
      }
      fields.push_back({"error", error});
      logging::warn(network_keys::log_module, "could not open VPN Wendo", std::move(fields));
    });
    start_change(NetworkWork{.key = connection ? keys::vpn_wendo(*connection) : std::string(keys::vpn_wendo_open),
                             .told = std::move(told)},
                 "network-vpn-app",
                 [open = open_tool, connection] {
                   return (*open)(ToolIntent{os_actions::tool_intent::kind::vpn_wendo, std::nullopt, connection});
                 });
  }
}

// The sign-in address is read and handed to the desktop on a worker.
void NetworkPane::open_captive_portal(StateDocument& document) {
  if (!take_state_flag(document, keys::captive_portal_open)) {
    return;
  }
  start_change(NetworkWork{.key = std::string(keys::captive_portal_open),
                           .card = NetworkCard::internet,
                           .told = change_told("", "Could not open network sign-in: ")},
               "network-portal",
               []() -> ChangeAnswer {
                 auto uri = os_actions::network::captive_portal_uri();
                 if (!uri) {
                   return std::unexpected(uri.error());
                 }
                 if (!is_web_address(*uri)) {
                   return std::unexpected(std::string(not_a_web_address));
                 }
                 if (auto shown = runtime_portal::OpenUri::open(*uri); !shown) {
                   return std::unexpected("could not open browser through the desktop portal: " + shown.error());
                 }
                 return {};
               });
}

void NetworkPane::run_diagnostics(StateDocument& document) {
  if (!take_state_flag(document, keys::diagnostics_run)) {
    return;
  }
  // A request gets a run of its own; a press while one runs is answered by
  // it.
  const OperationId record = answering(network_operation::RunDiagnostics{});
  if (record == no_operation && !diagnoses.empty()) {
    return;
  }
  request_rebuild();
  diagnoses.push_back(operations->hold(
      record,
      HeldPlan<NetworkDiagnosis, DiagnosticsAnswer>{
          network_owner(),
          NetworkDiagnosis{},
          {},
          step_on_worker<DiagnosticsAnswer>(
              workers,
              "network-diagnose",
              [] { return os_actions::network::connection_diagnostics(); },
              [](WorkerFault fault) -> DiagnosticsAnswer { return std::unexpected(std::move(fault.text)); }),
          [](NetworkDiagnosis&, const StepEnd<DiagnosticsAnswer>& end) -> HeldOutcome {
            if (end && *end) {
              return std::string("Network diagnostics completed.");
            }
            return std::unexpected("Diagnostics unavailable: " +
                                   (end ? end->error() : std::string(keys::worker_stopped)));
          }}));
}

void NetworkPane::take_diagnoses() {
  take_ended(diagnoses, true, [&](const HeldDiagnosis& ended) {
    if (ended.outcome()) {
      diagnostics = **ended.end();
    } else {
      say(NetworkCard::diagnostics, ended.outcome().error());
    }
    request_rebuild();
  });
}

} // namespace settings::panes
