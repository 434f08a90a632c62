/*
 * Builds the Power node once from two fixed tables and one switch, then hands out copies of it and
 * bindings into it. A table row supplies an action's texts, its option list and a selector; when
 * the action runs, its decoder uses that selector to pick the operation that carries the chosen
 * text. The charge cap stays outside the shared node because its options and fallback come from
 * the battery hardware. It is added to a copy on each section build, or placed on a small node of
 * its own for its binding.
 */
#include "section_nodes/power_resource.hpp"

#include "actions/action_params.hpp"
#include "actions/action_specs.hpp"
#include "actions/section_open.hpp"
#include "model/power/power_choices.hpp"
#include "section_nodes/binding_lookup.hpp"
#include "section_nodes/device_local_action.hpp"
#include "section_nodes/field_decoders.hpp"
#include "text/decimal.hpp"

#include <os_actions/battery.hpp>

#include <array>
#include <utility>
#include <vector>

namespace settings {
namespace {

using kavo_actions::ActionSpec;
using kavo_actions::Resource;
using namespace power_operation;

// One row of the choice tables. The options are a function pointer because a constexpr table
// cannot hold filled vectors; the list is made when the action is built.
struct PowerChoiceAction {
  std::string_view id;
  std::string_view label;
  // Read by the decoder alone, so it may differ from the id: the id "suspend-after" has the
  // selector "default".
  std::string_view selector;
  std::vector<std::string> (*options)();
};

// These labels are also what comes back as "choice", since the decoders put the text into the
// operation unchanged.
std::vector<std::string> profile_options() {
  return {power_profile_labels.begin(), power_profile_labels.end()};
}
std::vector<std::string> suspend_options() {
  return timeout_labels(suspend_timeouts);
}
// Shared by the blank and lock rows, so a change to lock_and_blank_timeouts alters both.
std::vector<std::string> lock_and_blank_options() {
  return timeout_labels(lock_and_blank_timeouts);
}
std::vector<std::string> event_options() {
  return {power_action_labels.begin(), power_action_labels.end()};
}

// The selectors must match the words PowerChoiceDecoder tests. One it does not test becomes the
// profile word of a suspend delay, so a misspelt "blank" would set a suspend delay instead.
constexpr std::array<PowerChoiceAction, 7> delay_actions = {{
    {"profile", "Set power profile", "active", profile_options},
    {"suspend-after", "Set idle suspend delay", "default", suspend_options},
    {"blank-after", "Set screen blank delay", "blank", lock_and_blank_options},
    {"lock-after", "Set automatic lock delay", "lock", lock_and_blank_options},
    {"saver-suspend", "Set Power Saver suspend delay", "saver", suspend_options},
    {"balanced-suspend", "Set Balanced suspend delay", "balanced", suspend_options},
    {"performance-suspend", "Set Performance suspend delay", "performance", suspend_options},
}};

// PowerEventDecoder tests for "lid" and "power-key" and takes the rest as critical battery. The
// power key has the id "power_key" but the selector "power-key".
constexpr std::array<PowerChoiceAction, 3> event_actions = {{
    {"lid", "Set lid-close action", "lid", event_options},
    {"power_key", "Set power-key action", "power-key", event_options},
    {"critical", "Set critical-battery action", "critical", event_options},
}};

// The switch: the boolean "value" (absent: false).
struct PowerSwitchDecoder {
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return power_encoded_action(SetAutoSuspend{args.boolean(param_value).value_or(false)});
  }
};

template <ActionDecoder Decoder>
ActionSpec power_action(std::string_view id,
                        std::string_view label,
                        std::string_view input_description,
                        kavo_actions::ActionParam param,
                        Decoder decoder) {
  // Gives the actions of the fixed node the same operation kind and tags; the charge cap calls
  // device_local_action itself because it has other tags.
  return device_local_action(
      id, label, input_description, power_operation::kind, {"device-local", "power"}, std::move(param), decoder);
}

// The caller names Decoder, as it cannot be deduced from the row. It must be constructible from
// the selector string alone.
template <class Decoder> ActionSpec power_choice_action(const PowerChoiceAction& action) {
  return power_action(action.id,
                      action.label,
                      device_choice_input_description,
                      param_with_options(text_param(param_choice, device_choice_param_description), action.options()),
                      Decoder{std::string(action.selector)});
}

std::string chosen_text(const kavo_actions::ActionArgs& args) {
  return args.text(param_choice).value_or(std::string());
}

// The decimal of the text with its trailing "%" signs dropped.
std::optional<std::uint32_t> parse_charge_percent(std::string_view text) {
  // Removes the signs at the very end only: "80%" and "80%%" both leave "80", while "%" leaves an
  // empty text.
  while (text.ends_with('%')) {
    text.remove_suffix(1);
  }
  return parse_decimal<std::uint32_t>(text);
}

// The eleven actions every device publishes.
Resource fixed_power_section() {
  const SettingsSection section = SettingsSection::power;
  auto node = new_resource_owned_id(section_resource_id(section), section_resource_type, section.title());
  node = Resource::with_action(std::move(node),
                               power_action("auto_suspend",
                                            "Set automatic suspend",
                                            device_switch_input_description,
                                            boolean_param(enabled_description),
                                            PowerSwitchDecoder{}));
  // Table order is the order of publication: the switch, seven delay and profile choices, then
  // three event choices.
  for (const auto& action : delay_actions) {
    node = Resource::with_action(std::move(node), power_choice_action<PowerChoiceDecoder>(action));
  }
  for (const auto& action : event_actions) {
    node = Resource::with_action(std::move(node), power_choice_action<PowerEventDecoder>(action));
  }
  return node;
}

// The fixed node does not change, so the page's eleven controls copy their
// actions from one build instead of building it eleven times.
const Resource& built_power_section() {
  // Built on the first call and kept until the program ends, so the reference stays valid. The
  // language makes this first build happen once even with several threads calling.
  static const Resource section = fixed_power_section();
  return section;
}

} // namespace

kavo_actions::EncodedAction ChargeCapDecoder::operator()(const kavo_actions::ActionArgs& args) const {
  auto text = args.text(param_percent);
  // A missing text and a text that does not parse both end as nullopt, so one fallback serves
  // both. With current at 80 and no percent given, the operation asks for 80.
  auto percent = text ? parse_charge_percent(*text) : std::nullopt;
  return power_encoded_action(SetChargeLimit{percent.value_or(current)});
}

kavo_actions::EncodedAction PowerChoiceDecoder::operator()(const kavo_actions::ActionArgs& args) const {
  auto choice = chosen_text(args);
  if (selector == "active") {
    return power_encoded_action(SetProfile{std::move(choice)});
  }
  if (selector == "blank") {
    return power_encoded_action(SetBlankTimeout{std::move(choice)});
  }
  if (selector == "lock") {
    return power_encoded_action(SetLockTimeout{std::move(choice)});
  }
  // The selector travels along as the profile word: "saver" comes from "saver-suspend" and
  // "default" from "suspend-after".
  return power_encoded_action(SetSuspendTimeout{selector, std::move(choice)});
}

kavo_actions::EncodedAction PowerEventDecoder::operator()(const kavo_actions::ActionArgs& args) const {
  auto choice = chosen_text(args);
  if (selector == "lid") {
    return power_encoded_action(SetLidAction{std::move(choice)});
  }
  if (selector == "power-key") {
    return power_encoded_action(SetPowerKeyAction{std::move(choice)});
  }
  return power_encoded_action(SetCriticalAction{std::move(choice)});
}

// The value of current is fixed into the decoder here, so an action kept for long falls back to
// the cap of its build time, not to a later one.
ActionSpec charge_cap_action(const std::vector<std::uint32_t>& allowed, std::uint32_t current) {
  std::vector<std::string> options;
  for (auto percent : allowed) {
    // The offered text has the sign that the decoder strips again: 80 is offered as "80%" and read
    // back as 80.
    options.push_back(std::to_string(percent) + "%");
  }
  auto spec =
      device_local_action("set-charge-cap",
                          "Set battery charge cap",
                          "Choose a supported charge percentage",
                          power_operation::kind,
                          {"device-local", "hardware"},
                          param_with_options(text_param(param_percent, "Charge percentage"), std::move(options)),
                          ChargeCapDecoder{current});
  // The one action here that is marked privileged; it is also the one tagged as hardware.
  return ActionSpec::privileged(std::move(spec));
}

Resource power_section() {
  // Plain auto makes a copy, so adding the cap below leaves the shared static node as it was.
  auto node = built_power_section();
  // Asked on each call, so the cap can come and go between builds. When present it follows the
  // eleven fixed actions.
  if (auto capability = os_actions::battery::charge_capability()) {
    node = Resource::with_action(std::move(node), charge_cap_action(capability->allowed, capability->current));
  }
  return node;
}

// Looks in the fixed node, so the ids found here do not depend on the hardware.
std::optional<kavo_actions::ActionBinding<bool>> power_toggle_binding(std::string_view action_id) {
  return optional_binding<bool>(built_power_section(), action_id, encode_bool_value);
}

std::optional<kavo_actions::ActionBinding<std::string>> power_choice_binding(std::string_view action_id) {
  return optional_binding<std::string>(built_power_section(), action_id, encode_choice);
}

std::optional<kavo_actions::ActionBinding<std::string>>
power_charge_limit_binding(const std::vector<std::uint32_t>& allowed, std::uint32_t current) {
  // The shared node has no charge cap, so this builds a node with the section's own id and type
  // and that single action. The caller supplies the caps, and the battery is not asked again.
  const SettingsSection section = SettingsSection::power;
  auto node = new_resource_owned_id(section_resource_id(section), section_resource_type, section.title());
  node = Resource::with_action(std::move(node), charge_cap_action(allowed, current));
  return optional_binding<std::string>(node, "set-charge-cap", encode_percent);
}

} // namespace settings
