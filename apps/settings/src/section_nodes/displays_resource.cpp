/*
 * Builds the resource tree for display settings and the bindings through which single actions in
 * it are run. Each whole-desktop or per-output action pairs a parameter with a decoder that turns
 * the given value into one display operation. The full section takes the whole-desktop actions
 * first, then the transaction actions, then a child node for each output taken from the hardware
 * snapshot. Apart from display_action_binding, the lookups skip that tree and make a node with one
 * action, using the same builders and tables, so ids, labels and decoders match the published
 * ones.
 */
#include "section_nodes/displays_resource.hpp"

#include "actions/action_params.hpp"
#include "actions/action_specs.hpp"
#include "actions/section_open.hpp"
#include "model/display/arrangement_choices.hpp"
#include "model/display/display_choices.hpp"
#include "model/display/display_output.hpp"
#include "pane_lists/list_steps.hpp"
#include "section_nodes/binding_lookup.hpp"
#include "section_nodes/device_local_action.hpp"
#include "section_nodes/display_output_decoders.hpp"
#include "section_nodes/field_decoders.hpp"
#include "section_nodes/section_nodes.hpp"

#include <settings_store/display_snapshot.hpp>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace settings {
namespace {

using kavo_actions::ActionSpec;
using kavo_actions::Resource;
using settings_store::hardware::OutputDescriptor;
using settings_store::hardware::OutputMode;
using namespace display_operation;

// The connector follows directly, so output DP-1 gets the id "settings.display-output:DP-1".
// output_node and display_output_resource both compose it this way, which keeps a binding's node
// id equal to the one in the tree.
constexpr std::string_view output_id_prefix = "settings.display-output:";
constexpr std::string_view output_type = "settings.display-output";
// The last option of a colour-profile list is "System default".
constexpr std::size_t max_listed_profiles = max_live_options - 1;

constexpr std::string_view level_input_description = "A value from 0 to 1";

// Shared base of the whole-desktop actions: it fixes the operation kind and the tags, while the
// caller supplies a parameter and a decoder that must agree on the argument they use.
ActionSpec
hardware_action(std::string_view id, std::string_view label, std::string_view input, auto param, auto decoder) {
  return device_local_action(id,
                             label,
                             input,
                             display_operation::kind,
                             {"device-local", "display", "hardware"},
                             std::move(param),
                             std::move(decoder));
}

template <class T> ActionSpec switch_action(std::string_view id, std::string_view label) {
  return hardware_action(
      id, label, device_switch_input_description, boolean_param(enabled_description), DisplaySwitchDecoder<T>{});
}

// The choices can be any range. text_of goes through std::invoke, so it may be a pointer to a data
// member such as &ScaleChoice::label as well as a callable. Options keep the order of the range.
template <class T> ActionSpec choice_action(std::string_view id, std::string_view label, auto choices, auto text_of) {
  std::vector<std::string> options;
  for (const auto& choice : choices) {
    options.emplace_back(std::invoke(text_of, choice));
  }
  return hardware_action(
      id,
      label,
      device_choice_input_description,
      param_with_options(text_param(param_choice, device_choice_param_description), std::move(options)),
      DisplayChoiceDecoder<T>{});
}

// Counterpart of hardware_action for a single output. The tags do not say which output is meant;
// that is known only to the decoder, which carries the connector.
ActionSpec live_output_action(std::string_view id,
                              std::string_view label,
                              std::string_view input,
                              kavo_actions::ActionParam param,
                              auto decoder) {
  return device_local_action(id,
                             label,
                             input,
                             display_operation::kind,
                             {"device-local", "display", "live-output"},
                             std::move(param),
                             std::move(decoder));
}

struct OutputSwitch {
  std::string_view id;
  std::string_view label;
  // A plain function pointer keeps the table constexpr. The connector is passed in at build time
  // because one row serves every output.
  ActionSpec (*build)(std::string_view id, std::string_view label, const std::string& connector);
};

// The decoder keeps its own copy of the connector, so the action does not depend on the caller's
// string. For DP-1 and the value true, the SetEnabled row yields an operation holding "DP-1" and
// true.
template <class T>
ActionSpec output_switch_action(std::string_view id, std::string_view label, const std::string& connector) {
  return live_output_action(id,
                            label,
                            device_switch_input_description,
                            boolean_param(enabled_description),
                            DisplayOutputSwitchDecoder<T>{connector});
}

// Used by both output_node and display_output_toggle_binding. A new switch needs a row here and
// also an add_switch call in output_node, or it can be bound without being published.
constexpr std::array<OutputSwitch, 4> output_switches = {{
    {"enabled", "Set display enabled", &output_switch_action<SetEnabled>},
    {"primary", "Set primary display", &output_switch_action<SetPrimary>},
    {"hdr", "Set HDR", &output_switch_action<SetHdr>},
    {"vrr", "Set variable refresh rate", &output_switch_action<SetVrr>},
}};

struct OutputChoice {
  std::string_view id;
  std::string_view label;
  // Unlike a switch, a choice also takes its options, because modes, positions and colour profiles
  // differ from one output to the next.
  ActionSpec (*build)(std::string_view id,
                      std::string_view label,
                      const std::string& connector,
                      std::vector<std::string> options);
};

template <class T>
ActionSpec output_choice_action(std::string_view id,
                                std::string_view label,
                                const std::string& connector,
                                std::vector<std::string> options) {
  return live_output_action(
      id,
      label,
      device_choice_input_description,
      param_with_options(text_param(param_choice, device_choice_param_description), std::move(options)),
      DisplayOutputChoiceDecoder<T>{connector});
}

// Rows are found by id, so their order has no effect; the order of actions on a node comes from
// the calls in output_node.
constexpr std::array<OutputChoice, 6> output_choices = {{
    {"scale", "Set output scale", &output_choice_action<SetOutputScale>},
    {"position", "Set output position", &output_choice_action<SetPosition>},
    {"mirror", "Set output mirroring", &output_choice_action<SetMirror>},
    {"mode", "Set resolution and refresh rate", &output_choice_action<SetModeLabel>},
    {"transform", "Set display orientation", &output_choice_action<SetTransformLabel>},
    {"color-profile", "Set colour profile", &output_choice_action<SetColorProfileLabel>},
}};

// The id must be one in the table, since the search result is dereferenced without a test.
// output_node passes literals; ids from outside go through the binding lookups, which test for the
// end first.
const OutputSwitch& switch_named(std::string_view id) {
  return *std::ranges::find(output_switches, id, &OutputSwitch::id);
}

const OutputChoice& choice_named(std::string_view id) {
  return *std::ranges::find(output_choices, id, &OutputChoice::id);
}

std::vector<std::string> texts_of(auto choices, auto text_of) {
  std::vector<std::string> texts;
  for (const auto& choice : choices) {
    texts.emplace_back(std::invoke(text_of, choice));
  }
  return texts;
}

// The system default comes first and is present even when the output has no profiles. The limit is
// applied before ids without an option text are dropped, and later ids do not fill the gaps: with
// a limit of 128 options, 130 ids are cut to 127, and if 3 of those have no text the list ends
// with 125 entries.
std::vector<std::string> profile_options(const OutputDescriptor& output) {
  std::vector<std::string> options{std::string(system_default_color_profile)};
  for (const auto& id : first_entries(output.color_profile_ids, max_listed_profiles)) {
    if (auto text = color_profile_option_text(output.color_profiles, id)) {
      options.push_back(std::move(*text));
    }
  }
  return options;
}

// Switches and choices are added in a fixed order, with HDR and variable refresh present only when
// the output reports them. The others list includes this output too, so the connector is passed
// beside it when position and mirror options are made.
Resource output_node(const OutputDescriptor& output, const std::vector<NamedOutput>& others) {
  const std::string& connector = output.connector;
  auto node = new_resource_owned(
      std::string(output_id_prefix) + connector, output_type, output_display_name(output.name, connector));
  // Both lambdas replace the captured node with the one returned by with_action, so each call
  // builds on the one before.
  auto add_switch = [&](std::string_view id) {
    const auto& action = switch_named(id);
    node = Resource::with_action(std::move(node), action.build(action.id, action.label, connector));
  };
  auto add_choice = [&](std::string_view id, std::vector<std::string> options) {
    const auto& action = choice_named(id);
    node = Resource::with_action(std::move(node), action.build(action.id, action.label, connector, std::move(options)));
  };
  add_switch("enabled");
  add_choice("scale", texts_of(scale_choices, &ScaleChoice::label));
  add_choice("position", position_options(connector, others));
  add_choice("mirror", mirror_options(connector, others));
  add_switch("primary");
  // A display may report more modes than an option list can hold, so only the first
  // max_live_options are offered.
  add_choice("mode", texts_of(first_entries(output.modes, max_live_options), &OutputMode::label));
  add_choice("transform", texts_of(transform_labels, std::identity()));
  if (output.hdr_available) {
    add_switch("hdr");
  }
  if (output.vrr_available) {
    add_switch("vrr");
  }
  add_choice("color-profile", profile_options(output));
  return node;
}

struct TransactionAction {
  std::string_view id;
  std::string_view label;
  DisplayOperation operation;
};

// Parameterless: they carry out what the pane has staged or applied.
Resource with_transaction_actions(Resource node) {
  // Each operation is a fixed value with no input to decode, which is why these do not go through
  // device_local_action and get their contract tags separately below.
  const std::array<TransactionAction, 3> actions = {{
      {"apply", "Apply staged display changes", Apply{}},
      {"confirm", "Keep display changes", Confirm{}},
      {"revert", "Revert display changes", Revert{}},
  }};
  for (const auto& action : actions) {
    auto spec = fixed_operation_spec(
        action.id, std::string(action.label), kavo_actions::mode_effect, display_operation::kind, action.operation);
    // An operation for which no spec can be made is left out, and the remaining ones are still
    // added.
    if (spec) {
      node = Resource::with_action(
          std::move(node),
          ActionSpec::with_contract(std::move(*spec), contract_tags({"device-local", "display", "transaction"})));
    }
  }
  return node;
}

// This and the next four builders take no arguments, so the section and the lookups obtain
// identical actions from one place.
ActionSpec auto_brightness_action() {
  return switch_action<SetAutoBrightness>("auto_brightness", "Set automatic brightness");
}

ActionSpec night_light_action() {
  return switch_action<SetNightLight>("night_light", "Set Night Light");
}

ActionSpec warmth_action() {
  return choice_action<SetNightLightTemperature>(
      "night_light_temperature", "Set Night Light warmth", night_light_warmth_choices, &WarmthChoice::label);
}

ActionSpec brightness_action() {
  return hardware_action(
      "brightness", "Set brightness", level_input_description, number_param(), DisplayNumberDecoder<SetBrightness>{});
}

ActionSpec scale_action() {
  return choice_action<SetScale>("scale", "Set display scale", scale_choices, &ScaleChoice::label);
}

} // namespace

Resource displays_section() {
  // The node is created together with its first action, so automatic brightness is added here and
  // not in the loop that follows.
  auto node = displays_section_with_action(auto_brightness_action());
  for (auto* build : {&night_light_action, &warmth_action, &brightness_action, &scale_action}) {
    node = Resource::with_action(std::move(node), build());
  }
  node = with_transaction_actions(std::move(node));
  // Read once per build: every output node and option list agrees.
  if (const auto snapshot = settings_store::hardware::DisplayHardwareSnapshot::load()) {
    const auto outputs = first_entries(snapshot->outputs);
    std::vector<NamedOutput> others;
    // The names of all outputs must be collected before any node is built, because the position
    // and mirror options of the first output can refer to the last.
    for (const auto& output : outputs) {
      others.push_back({output.connector, output_display_name(output.name, output.connector)});
    }
    for (const auto& output : outputs) {
      node = Resource::with_child(std::move(node), output_node(output, others));
    }
  }
  return node;
}

Resource display_output_resource(std::string_view connector, ActionSpec spec) {
  auto node =
      new_resource_owned(std::string(output_id_prefix) + std::string(connector), output_type, std::string(connector));
  return Resource::with_action(std::move(node), std::move(spec));
}

// Builds the whole section on each call, reading the snapshot again, then looks the action up by
// id.
std::optional<kavo_actions::ActionBinding<void>> display_action_binding(std::string_view action_id) {
  return kavo_actions::ActionBinding<void>::unit_for(displays_section(), action_id);
}

// An id outside the switch table gives no binding. No snapshot is read, so the connector is taken
// as given. The encoder has to write the same argument that the decoder reads, here the boolean
// "value".
std::optional<kavo_actions::ActionBinding<bool>> display_output_toggle_binding(std::string_view action_id,
                                                                               std::string_view connector) {
  auto found = std::ranges::find(output_switches, action_id, &OutputSwitch::id);
  if (found == output_switches.end()) {
    return std::nullopt;
  }
  const std::string owner(connector);
  return optional_binding<bool>(
      display_output_resource(connector, found->build(found->id, found->label, owner)), action_id, encode_bool_value);
}

std::optional<kavo_actions::ActionBinding<std::string>> display_output_choice_binding(
    std::string_view action_id, std::string_view connector, std::vector<std::string> choices) {
  // Tested before the options are moved into the action. Both ends count: with a limit of 128, a
  // list of 128 is accepted, while 0 or 129 gives no binding.
  if (choices.empty() || choices.size() > max_live_options) {
    return std::nullopt;
  }
  auto found = std::ranges::find(output_choices, action_id, &OutputChoice::id);
  if (found == output_choices.end()) {
    return std::nullopt;
  }
  const std::string owner(connector);
  return optional_binding<std::string>(
      display_output_resource(connector, found->build(found->id, found->label, owner, std::move(choices))),
      action_id,
      encode_choice);
}

Resource displays_section_with_action(ActionSpec spec) {
  const SettingsSection section = SettingsSection::displays;
  auto node = new_resource_owned_id(section_resource_id(section), section_resource_type, section.title());
  return Resource::with_action(std::move(node), std::move(spec));
}

// The id is compared first so that only the requested action is built; any other id gives no
// binding.
std::optional<kavo_actions::ActionBinding<bool>> display_toggle_binding(std::string_view action_id) {
  if (action_id == "auto_brightness") {
    return optional_binding<bool>(displays_section_with_action(auto_brightness_action()), action_id, encode_bool_value);
  }
  if (action_id == "night_light") {
    return optional_binding<bool>(displays_section_with_action(night_light_action()), action_id, encode_bool_value);
  }
  return std::nullopt;
}

// The id is not compared here. The node holds just the warmth action, so a different id has
// nothing to match.
std::optional<kavo_actions::ActionBinding<std::string>> night_light_warmth_binding(std::string_view action_id) {
  return optional_binding<std::string>(displays_section_with_action(warmth_action()), action_id, encode_choice);
}

std::optional<kavo_actions::ActionBinding<double>> brightness_binding(std::string_view action_id) {
  return optional_binding<double>(displays_section_with_action(brightness_action()), action_id, encode_number_value);
}

} // namespace settings
