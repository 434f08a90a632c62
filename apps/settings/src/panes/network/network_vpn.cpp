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

void NetworkPane::vpn_rows(StateDocument& document) {
  for (auto& row : vpn_connections) {
    const auto key = keys::vpn(row.name);
    auto wanted = read_state_bool(document, ObjId::root(), key);
    if (!wanted || *wanted == row.active) {
      continue;
    }
    if (auto done = dispatcher->set_vpn_connection(row.name, *wanted)) {
      row.active = *wanted;
      request_rebuild();
    } else {
      logging::warn(network_keys::log_module,
                    "VPN action failed",
                    {{"op", "set_vpn_connection"}, {"profile", row.name}, {"error", done.error()}});
      put_state(document, key, row.active);
    }
  }
}

void NetworkPane::open_vpn_app(StateDocument& document) {
  std::vector<std::string> chosen;
  for (const auto& row : vpn_connections) {
    if (state_doc_bool(document, ObjId::root(), keys::vpn_wendo(row.name))) {
      chosen.push_back(row.name);
    }
  }
  for (const auto& name : chosen) {
    put_state(document, keys::vpn_wendo(name), false);
    if (auto opened = (*open_tool)(ToolIntent{os_actions::tool_intent::kind::vpn_wendo, std::nullopt, name}); !opened) {
      logging::warn(
          network_keys::log_module, "could not open VPN Wendo", {{"profile", name}, {"error", opened.error()}});
    }
  }
  if (take_state_flag(document, keys::vpn_wendo_open)) {
    if (auto opened = (*open_tool)(ToolIntent{os_actions::tool_intent::kind::vpn_wendo, std::nullopt, std::nullopt});
        !opened) {
      logging::warn(network_keys::log_module, "could not open VPN Wendo", {{"error", opened.error()}});
    }
  }
}

void NetworkPane::open_captive_portal(StateDocument& document) {
  if (!take_state_flag(document, keys::captive_portal_open)) {
    return;
  }
  std::expected<void, std::string> opened;
  if (auto uri = os_actions::network::captive_portal_uri(); !uri) {
    opened = std::unexpected(uri.error());
  } else if (!is_web_address(*uri)) {
    opened = std::unexpected(std::string(not_a_web_address));
  } else if (auto shown = runtime_portal::OpenUri::open(*uri); !shown) {
    opened = std::unexpected("could not open browser through the desktop portal: " + shown.error());
  }
  if (!opened) {
    status_line = "Could not open network sign-in: " + opened.error();
    request_rebuild();
  }
}

void NetworkPane::run_diagnostics(StateDocument& document) {
  if (!take_state_flag(document, keys::diagnostics_run)) {
    return;
  }
  const NetworkOperation operation = network_operation::RunDiagnostics{};
  if (auto report = os_actions::network::connection_diagnostics()) {
    diagnostics = std::move(*report);
    finish_operation(operation, "Network diagnostics completed.");
  } else {
    status_line = "Diagnostics unavailable: " + report.error();
    finish_operation(operation, std::unexpected(*status_line));
  }
  request_rebuild();
}

} // namespace settings::panes
