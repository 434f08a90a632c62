/*
 * Builds the device-mesh section and finds bindings in it. The section holds two text choices,
 * role and replication, a switch for each relay service and continuity feature, and one child per
 * listed workspace with its own availability switch. Every action carries a decoder that turns its
 * argument into a device mesh operation, so the ids, services and constructors given at build time
 * decide what an action does later. The lookups search a section passed in, or build a fresh one
 * when given only an id.
 */
#include "section_nodes/device_mesh_resource.hpp"

#include "actions/action_params.hpp"
#include "actions/action_specs.hpp"
#include "actions/control_bindings.hpp"
#include "actions/section_open.hpp"
#include "mesh_workspaces/workspace_entries.hpp"
#include "model/device_mesh/mesh_choices.hpp"
#include "operations/operation_text.hpp"
#include "section_nodes/binding_lookup.hpp"
#include "section_nodes/device_local_action.hpp"
#include "section_nodes/section_nodes.hpp"

#include <kavo_actions/action_args.hpp>

#include <array>
#include <utility>

namespace settings {
namespace {

using kavo_actions::ActionSpec;
using kavo_actions::Resource;

constexpr std::string_view mesh_choice_param_description = "Device-local value";
constexpr std::string_view mesh_choice_input_description = "Choose a value";
constexpr std::string_view mesh_service_param_description = "Whether this local service is enabled";
constexpr std::string_view mesh_workspace_param_description = "Whether this workspace is available on this device";
constexpr std::string_view mesh_set_available_action = "set-available";
constexpr std::string_view mesh_set_available_label = "Set availability on this device";
// Compared with the action id when a choice is built. If the id "role" is renamed in the section
// builder, this has to change with it, or the role choice loses its destructive marking.
constexpr std::string_view mesh_destructive_choice = "role";
constexpr std::array<std::string_view, 3> mesh_local_tags = {"device-local", "security", "device-mesh"};
constexpr std::array<std::string_view, 3> mesh_workspace_tags = {"device-local", "device-mesh", "workspace"};
constexpr std::string_view mesh_settings_key_prefix = "device_mesh.";

// One decoder serves both choices; the constructor it holds is what tells a role from a
// replication policy. An absent choice reaches that constructor as empty text.
struct MeshChoiceDecoder {
  DeviceMeshChoiceConstructor make;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return device_mesh_encoded_action(make(args.text(param_choice).value_or("")));
  }
};

// Owns its service name as a string, since the decoder is stored in the action and may be used
// after the caller's text is gone. An absent value counts as false, so an incomplete request asks
// for off, not on.
struct MeshServiceDecoder {
  std::string service;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return device_mesh_encoded_action(
        device_mesh_operation::SetService{service, args.boolean(param_value).value_or(false)});
  }
};

// Keeps the workspace's number, not its label, so two workspaces with the same label still lead to
// different operations. As with services, an absent value means false.
struct MeshWorkspaceDecoder {
  std::uint64_t id;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return device_mesh_encoded_action(
        device_mesh_operation::SetWorkspace{id, args.boolean(param_value).value_or(false)});
  }
};

// Starts from the common boolean parameter and replaces just its description, so the rest of the
// parameter stays the same as for other switches.
kavo_actions::ActionParam mesh_boolean_param(std::string_view description) {
  auto param = boolean_param(enabled_description);
  param.description = std::string(description);
  return param;
}

DeviceMeshOperation make_set_role(std::string role) {
  return device_mesh_operation::SetRole{std::move(role)};
}

DeviceMeshOperation make_set_replication(std::string replication) {
  return device_mesh_operation::SetReplication{std::move(replication)};
}

// The id names the action and the key names the service. In the relay table the key is already the
// service name; in the continuity table it is a full settings key that must be shortened first.
struct MeshServiceSwitch {
  std::string_view id;
  std::string_view label;
  std::string_view key;
};

constexpr std::array<MeshServiceSwitch, 4> mesh_relay_services = {{
    {"inbound-relay", "Set inbound relay", "inbound_relay"},
    {"remote-control", "Set remote-control relay", "remote_control_relay"},
    {"app-serving", "Set app serving", "app_serving"},
    {"compute", "Set remote compute", "compute"},
}};

// Their service is the settings key without "device_mesh.".
constexpr std::array<MeshServiceSwitch, 10> mesh_continuity_switches = {{
    {"continuity-enabled", "Continuity on this device", "device_mesh.continuity.enabled"},
    {"continuity-clipboard", "Continuity clipboard", "device_mesh.continuity.clipboard"},
    {"continuity-notifications", "Continuity notifications", "device_mesh.continuity.notifications"},
    {"continuity-wifi-settings", "Continuity Wi-Fi and settings", "device_mesh.continuity.wifi_settings"},
    {"continuity-media", "Continuity media", "device_mesh.continuity.media"},
    {"continuity-display-input", "Continuity display and input", "device_mesh.continuity.display_input"},
    {"continuity-file-transfer", "Continuity file transfer", "device_mesh.continuity.file_transfer"},
    {"continuity-realtime-sessions", "Continuity realtime sessions", "device_mesh.continuity.realtime_sessions"},
    {"continuity-typed-gamepad", "Continuity typed gamepad forwarding", "device_mesh.continuity.typed_gamepad"},
    {"continuity-app-continuations", "Continuity app continuations", "device_mesh.continuity.app_continuations"},
}};

// Cuts the prefix when it is there and otherwise returns the key as it is:
// "device_mesh.continuity.media" becomes "continuity.media", while "compute" would stay "compute".
// The result is a view into the key, so it is valid only as long as the key's text.
std::string_view mesh_service_of_key(std::string_view key) {
  return key.starts_with(mesh_settings_key_prefix) ? key.substr(mesh_settings_key_prefix.size()) : key;
}

// The entry's first part is the label shown and its second the number. The number goes into both
// the node id and the decoder, so the node that is found and the workspace that is changed agree.
Resource mesh_workspace_node(const WorkspaceEntry& entry) {
  auto node = new_resource_owned(std::string(device_mesh_workspace_prefix) + std::to_string(entry.second),
                                 device_mesh_workspace_type,
                                 entry.first);
  auto spec = typed_input_action(mesh_set_available_action,
                                 mesh_set_available_label,
                                 device_switch_input_description,
                                 kavo_actions::mode_effect,
                                 device_mesh_operation::kind,
                                 {mesh_boolean_param(mesh_workspace_param_description)},
                                 MeshWorkspaceDecoder{entry.second});
  return Resource::with_action(std::move(node),
                               ActionSpec::with_contract(std::move(spec), contract_tags(mesh_workspace_tags)));
}

} // namespace

// The caller supplies the options and the constructor separately, and the decoder does not compare
// the chosen text with the options. The constructor must therefore cope with any text, including
// an empty one.
ActionSpec device_mesh_choice_spec(std::string_view action_id,
                                   std::string_view label,
                                   const std::vector<std::string_view>& options,
                                   DeviceMeshChoiceConstructor make) {
  auto param = param_with_static_options(text_param(param_choice, mesh_choice_param_description), options);
  auto spec = typed_input_action(action_id,
                                 label,
                                 mesh_choice_input_description,
                                 kavo_actions::mode_effect,
                                 device_mesh_operation::kind,
                                 {std::move(param)},
                                 MeshChoiceDecoder{make});
  spec = ActionSpec::with_contract(std::move(spec), contract_tags(mesh_local_tags));
  // The contract is attached before the destructive marking, and only the role choice receives
  // that marking; replication is returned with the contract alone.
  return action_id == mesh_destructive_choice ? ActionSpec::destructive(std::move(spec)) : spec;
}

// The service text becomes part of the operation unchanged, so a caller with a full settings key
// has to strip the prefix beforehand.
ActionSpec local_service_toggle_spec(std::string_view action_id, std::string_view label, std::string_view service) {
  auto spec = typed_input_action(action_id,
                                 label,
                                 device_switch_input_description,
                                 kavo_actions::mode_effect,
                                 device_mesh_operation::kind,
                                 {mesh_boolean_param(mesh_service_param_description)},
                                 MeshServiceDecoder{std::string(service)});
  return ActionSpec::with_contract(std::move(spec), contract_tags(mesh_local_tags));
}

Resource device_mesh_section_resource() {
  return device_mesh_section_resource(load_workspace_entries(kavo_relay::RelayConfig::default_config()));
}

// Works from the given workspaces without loading any, which lets a caller build one section and
// take several bindings from it. An empty list still gives all sixteen actions: two choices, four
// relay services and ten continuity switches.
Resource device_mesh_section_resource(const std::vector<WorkspaceEntry>& workspaces) {
  const SettingsSection section = SettingsSection::devices_sync;
  auto node = new_resource_owned_id(section_resource_id(section), section_resource_type, section.title());
  node = Resource::with_action(
      std::move(node),
      device_mesh_choice_spec("role", "Set device role on this device", role_options(), make_set_role));
  node = Resource::with_action(
      std::move(node),
      device_mesh_choice_spec(
          "replication", "Set local replication policy", replication_options(), make_set_replication));
  for (const auto& service : mesh_relay_services) {
    node = Resource::with_action(std::move(node), local_service_toggle_spec(service.id, service.label, service.key));
  }
  for (const auto& entry : first_entries(workspaces)) {
    node = Resource::with_child(std::move(node), mesh_workspace_node(entry));
  }
  // These differ from the relay switches only in their key, which passes through
  // mesh_service_of_key so that the operation names "continuity.enabled" and not the full settings
  // key.
  for (const auto& service : mesh_continuity_switches) {
    node = Resource::with_action(
        std::move(node), local_service_toggle_spec(service.id, service.label, mesh_service_of_key(service.key)));
  }
  return node;
}

std::optional<kavo_actions::ActionBinding<bool>> device_mesh_toggle_binding(const Resource& section,
                                                                            std::string_view action_id) {
  return optional_binding<bool>(section, action_id, encode_bool_value);
}

// Meant for role and replication, the two actions of this section that take text; the remaining
// ones take a boolean.
std::optional<kavo_actions::ActionBinding<std::string>> device_mesh_choice_binding(const Resource& section,
                                                                                   std::string_view action_id) {
  return optional_binding<std::string>(section, action_id, encode_choice);
}

// Workspace switches sit on the children and all share the action id "set-available", so the child
// has to be found first and the action looked up on it, not on the section.
std::optional<kavo_actions::ActionBinding<bool>> workspace_available_binding(const Resource& section,
                                                                             std::uint64_t id) {
  // Must be put together exactly as in mesh_workspace_node, prefix and then decimal number,
  // because the ids are compared as whole strings. For workspace 7 the wanted id ends in ":7" only
  // if the prefix itself ends in a colon.
  const auto wanted = std::string(device_mesh_workspace_prefix) + std::to_string(id);
  for (const auto& child : section.children) {
    if (child.id == wanted) {
      return optional_binding<bool>(child, mesh_set_available_action, encode_bool_value);
    }
  }
  return std::nullopt;
}

// Loads the workspace entries and builds the complete section for one lookup. Code that needs
// several bindings does less work by building the section once and calling the overload that takes
// it.
std::optional<kavo_actions::ActionBinding<bool>> device_mesh_toggle_binding(std::string_view action_id) {
  return device_mesh_toggle_binding(device_mesh_section_resource(), action_id);
}

std::optional<kavo_actions::ActionBinding<std::string>> device_mesh_choice_binding(std::string_view action_id) {
  return device_mesh_choice_binding(device_mesh_section_resource(), action_id);
}

// The workspaces are loaded again here, so a number that is no longer among the listed entries
// gives none.
std::optional<kavo_actions::ActionBinding<bool>> workspace_available_binding(std::uint64_t id) {
  return workspace_available_binding(device_mesh_section_resource(), id);
}

} // namespace settings
