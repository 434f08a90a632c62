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
// answer.
void NetworkPane::vpn_rows(StateDocument& document) {
  for (const auto& row : vpn_connections) {
    auto key = keys::vpn(row.name);
    auto wanted = read_state_bool(document, ObjId::root(), key);
    if (!wanted || *wanted == row.active || pending_changes.contains(key)) {
      continue;
    }
    start_change(
        key,
        "network-vpn",
        [dispatcher = dispatcher, name = row.name, on = *wanted]() -> ChangeAnswer {
          return dispatcher->set_vpn_connection(name, on);
        },
        [name = row.name, on = *wanted, key](ChangeTarget target, ChangeAnswer done) {
          auto live = std::find_if(target.pane.vpn_connections.begin(),
                                   target.pane.vpn_connections.end(),
                                   [&](const VpnRow& vpn) { return vpn.name == name; });
          if (done && live != target.pane.vpn_connections.end()) {
            live->active = on;
          } else if (!done) {
            logging::warn(network_keys::log_module,
                          "VPN action failed",
                          {{"op", "set_vpn_connection"}, {"profile", name}, {"error", done.error()}});
          }
          if (live != target.pane.vpn_connections.end()) {
            put_state(target.document, key, live->active);
          }
        });
  }
}

// Opening VPN Wendo hands the desktop an intent, which may take its time:
// a worker does it, and a failure is only logged.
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
    auto key = connection ? keys::vpn_wendo(*connection) : std::string(keys::vpn_wendo_open);
    start_change(
        std::move(key),
        "network-vpn-app",
        [open = open_tool, connection]() -> ChangeAnswer {
          return (*open)(ToolIntent{os_actions::tool_intent::kind::vpn_wendo, std::nullopt, connection});
        },
        [connection](ChangeTarget, ChangeAnswer opened) {
          if (opened) {
            return;
          }
          std::vector<logging::Field> fields;
          if (connection) {
            fields.push_back({"profile", *connection});
          }
          fields.push_back({"error", opened.error()});
          logging::warn(network_keys::log_module, "could not open VPN Wendo", std::move(fields));
        });
  }
}

// The sign-in address is read and handed to the desktop on a worker.
void NetworkPane::open_captive_portal(StateDocument& document) {
  if (!take_state_flag(document, keys::captive_portal_open)) {
    return;
  }
  start_change(
      std::string(keys::captive_portal_open),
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
      },
      [](ChangeTarget target, ChangeAnswer opened) {
        if (!opened) {
          target.say(NetworkCard::internet, "Could not open network sign-in: " + opened.error());
        }
      });
}

void NetworkPane::run_diagnostics(StateDocument& document) {
  if (!take_state_flag(document, keys::diagnostics_run) || diagnosing) {
    // A run that is going answers this press too.
    return;
  }
  auto [sender, receiver] = channel::make_channel<DiagnosticsAnswer>();
  diagnosing = std::move(receiver);
  request_rebuild();
  workers.start(
      "network-diagnose",
      std::move(sender),
      [] { return os_actions::network::connection_diagnostics(); },
      [](WorkerFault fault) -> DiagnosticsAnswer { return std::unexpected(std::move(fault.text)); });
}

void NetworkPane::drain_diagnostics() {
  if (!diagnosing) {
    return;
  }
  auto received = diagnosing->try_recv();
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  diagnosing.reset();
  DiagnosticsAnswer report = received ? std::move(*received) : std::unexpected(std::string(keys::worker_stopped));
  const NetworkOperation operation = network_operation::RunDiagnostics{};
  if (report) {
    diagnostics = std::move(*report);
    finish_operation(operation, "Network diagnostics completed.");
  } else {
    say(NetworkCard::diagnostics, "Diagnostics unavailable: " + report.error());
    finish_operation(operation, std::unexpected(*status_line));
  }
  request_rebuild();
}

} // namespace settings::panes
