/*
 * Builds the Updates node and finds the pane's bindings in it. Actions with a parameter go through
 * update_action and a decoder, while parameterless ones carry an operation fixed when the node is
 * built and are dropped if it yields no spec. The node is passed from step to step by move, so the
 * order of the calls in updates_section is the order in which actions are added. Each binding
 * lookup builds the whole section again and holds nothing between calls.
 */
#include "section_nodes/updates_resource.hpp"

#include "actions/action_contracts.hpp"
#include "actions/action_params.hpp"
#include "actions/action_specs.hpp"
#include "actions/section_open.hpp"
#include "section_nodes/binding_lookup.hpp"
#include "section_nodes/choice_decoders.hpp"
#include "section_nodes/device_local_action.hpp"
#include "section_nodes/field_decoders.hpp"

#include <array>
#include <utility>

namespace settings {
namespace {

using kavo_actions::ActionSpec;
using kavo_actions::Resource;

constexpr std::array<std::string_view, 2> update_tags = {"device-local", "system-update"};

// What a parameterless action gets after the device-local contract.
enum class Adjustment { fetch_only, destructive };

struct ButtonAction {
  std::string_view id;
  std::string_view label;
  UpdateOperation operation;
  Adjustment adjustment;
};

// Common path of the switches and the schedule: the kind and tags are fixed here, so these callers
// differ in texts, parameter and decoder. The tags are the same two that button_action uses.
template <ActionDecoder Decoder>
ActionSpec update_action(std::string_view id,
                         std::string_view label,
                         std::string_view input_description,
                         kavo_actions::ActionParam param,
                         Decoder decoder) {
  return device_local_action(id,
                             label,
                             input_description,
                             update_operation::kind,
                             {update_tags[0], update_tags[1]},
                             std::move(param),
                             decoder);
}

template <class T> ActionSpec update_switch_action(std::string_view id, std::string_view label) {
  return update_action(
      id, label, device_switch_input_description, boolean_param(enabled_description), UpdateSwitchDecoder<T>{});
}

// Builds the action of one table row, or none when its operation gives no spec. The steps run in
// order: encode the operation, adjust the contract, attach it, then add the destructive mark.
std::optional<ActionSpec> button_action(const ButtonAction& button) {
  auto spec = fixed_operation_spec(
      button.id, std::string(button.label), kavo_actions::mode_effect, update_operation::kind, button.operation);
  if (!spec) {
    return std::nullopt;
  }
  // The contract is changed while it is still a local value. with_contract takes it over below, so
  // a later edit would not reach the spec.
  auto contract = contract_tags(update_tags);
  if (button.adjustment == Adjustment::fetch_only) {
    // Only fetching information: nothing the machine boots or runs changes.
    contract.markers[1] = 0;
  }
  auto built = ActionSpec::with_contract(std::move(*spec), std::move(contract));
  // For example, "check" leaves with marker 1 set to 0 and no destructive mark, while "restart"
  // keeps the marker that contract_tags gave it and gets the mark.
  return button.adjustment == Adjustment::destructive ? ActionSpec::destructive(std::move(built)) : built;
}

// Returns the node unchanged when there is no spec, so callers can chain optional actions without
// testing each one.
Resource with_optional(Resource node, std::optional<ActionSpec> spec) {
  return spec ? Resource::with_action(std::move(node), std::move(*spec)) : node;
}

} // namespace

Resource updates_section() {
  const SettingsSection section = SettingsSection::updates;
  auto node = new_resource_owned_id(section_resource_id(section), section_resource_type, section.title());
  node = Resource::with_action(
      std::move(node), update_switch_action<update_operation::SetAutomatic>("automatic", "Set automatic updates"));
  const std::array<ButtonAction, 5> buttons = {{
      {"check", "Check for updates", update_operation::Check{}, Adjustment::fetch_only},
      {"restart", "Restart into staged update", update_operation::Restart{}, Adjustment::destructive},
      {"rollback", "Roll back to previous image", update_operation::Rollback{}, Adjustment::destructive},
      {"refresh-firmware", "Refresh firmware updates", update_operation::RefreshFirmware{}, Adjustment::fetch_only},
      {"install-firmware", "Install firmware updates", update_operation::InstallFirmware{}, Adjustment::destructive},
  }};
  for (const auto& button : buttons) {
    node = with_optional(std::move(node), button_action(button));
  }
  // Kept out of the button table because button_action would give it mode_effect and a contract.
  // This action uses mode_no_effect and gets neither tags nor an adjustment here.
  auto review = fixed_operation_spec("review-rollback",
                                     "Review rollback",
                                     kavo_actions::mode_no_effect,
                                     update_operation::kind,
                                     UpdateOperation{update_operation::ReviewRollback{}});
  // Rewraps the result as the optional that with_optional takes; a failed encoding becomes nullopt
  // and the action is left out.
  node = with_optional(std::move(node), review ? std::optional(std::move(*review)) : std::nullopt);
  // The option strings are also what a choice submits, so UpdateScheduleDecoder must understand
  // the same three; change them together.
  node = Resource::with_action(
      std::move(node),
      update_action("schedule",
                    "Set update schedule",
                    device_choice_input_description,
                    param_with_static_options(text_param(param_choice, device_choice_param_description),
                                              {"System schedule", "Daily", "Weekly"}),
                    UpdateScheduleDecoder{}));
  return Resource::with_action(
      std::move(node),
      update_switch_action<update_operation::SetMetered>("metered", "Set metered-network update policy"));
}

std::optional<kavo_actions::ActionBinding<bool>> updates_toggle_binding(std::string_view action_id) {
  return optional_binding<bool>(updates_section(), action_id, encode_bool_value);
}

// Goes straight to unit_for, without an encoder, because these actions have no value to encode.
std::optional<kavo_actions::ActionBinding<void>> updates_action_binding(std::string_view action_id) {
  return kavo_actions::ActionBinding<void>::unit_for(updates_section(), action_id);
}

std::optional<kavo_actions::ActionBinding<std::string>> updates_schedule_binding() {
  return optional_binding<std::string>(updates_section(), "schedule", encode_choice);
}

} // namespace settings
