/*
 * Builds the Network node and binds its boolean switch. Wi-Fi is one action that takes the wanted
 * state as a parameter, while the other switches are published as pairs of "enable" and "disable"
 * actions whose state is already fixed in the operation. Nothing is read from the system or the
 * preferences here, so the node says what can be asked for and not what is currently on.
 */
#include "section_nodes/network_resource.hpp"

#include "actions/action_contracts.hpp"
#include "actions/action_params.hpp"
#include "actions/action_specs.hpp"
#include "actions/section_open.hpp"
#include "section_nodes/binding_lookup.hpp"
#include "section_nodes/device_local_action.hpp"
#include "section_nodes/field_decoders.hpp"

#include <array>
#include <utility>

namespace settings {
namespace {

using kavo_actions::ActionSpec;
using kavo_actions::Resource;
using namespace network_operation;

struct NetworkAction {
  std::string_view id;
  std::string_view label;
  NetworkOperation operation;
};

// The table is built at the first call and shared by later ones. A new switch needs two rows, one
// per state, and a larger array length; a length above the number of rows would publish entries
// with an empty id.
const std::array<NetworkAction, 10>& fixed_actions() {
  static const std::array<NetworkAction, 10> actions = {{
      {"refresh", "Refresh network list", Refresh{}},
      {"run-diagnostics", "Run network diagnostics", RunDiagnostics{}},
      {"enable-wired", "Enable wired networking", SetWiredEnabled{true}},
      {"disable-wired", "Disable wired networking", SetWiredEnabled{false}},
      {"enable-airplane-mode", "Enable airplane mode", SetAirplaneMode{true}},
      {"disable-airplane-mode", "Disable airplane mode", SetAirplaneMode{false}},
      {"enable-hotspot", "Enable hotspot", SetHotspot{true}},
      {"disable-hotspot", "Disable hotspot", SetHotspot{false}},
      {"enable-mobile-broadband", "Enable mobile broadband", SetMobileBroadband{true}},
      {"disable-mobile-broadband", "Disable mobile broadband", SetMobileBroadband{false}},
  }};
  return actions;
}

} // namespace

Resource network_section() {
  const SettingsSection section = SettingsSection::network;
  auto node = new_resource_owned_id(section_resource_id(section), section_resource_type, section.title());
  // The state is decoded at invocation, so this action needs a decoder where the rows below carry
  // a finished operation. It also has the "hardware" tag, which those rows do not get.
  node = Resource::with_action(std::move(node),
                               device_local_action("wifi",
                                                   "Set Wi-Fi power",
                                                   device_switch_input_description,
                                                   network_operation::kind,
                                                   {"device-local", "network", "hardware"},
                                                   boolean_param(enabled_description),
                                                   NetworkSwitchDecoder<SetWifiEnabled>{}));
  for (const auto& action : fixed_actions()) {
    auto spec = fixed_operation_spec(
        action.id, std::string(action.label), kavo_actions::mode_effect, network_operation::kind, action.operation);
    // A spec that could not be built is skipped, and the remaining actions are still published.
    // The test has to come before the spec is dereferenced below.
    if (!spec) {
      continue;
    }
    node = Resource::with_action(
        std::move(node), ActionSpec::with_contract(std::move(*spec), contract_tags({"device-local", "network"})));
  }
  return node;
}

// Builds the section anew for each lookup. "wifi" is the action here whose decoder reads the
// boolean that encode_bool_value supplies; the fixed actions declare no parameter.
std::optional<kavo_actions::ActionBinding<bool>> network_toggle_binding(std::string_view action_id) {
  return optional_binding<bool>(network_section(), action_id, encode_bool_value);
}

} // namespace settings
