/*
 * Builds the displays node and the lookups that bind one control to one of its actions. A small
 * builder per control makes an action spec through switch_action, choice_action or
 * hardware_action, and these all end in device_local_action with the display kind and the same
 * tags. displays_section puts the five specs on one node, while each lookup puts a single spec on
 * a node of its own and passes that to optional_binding. Both paths call the same builders, so a
 * bound control and the published node agree on label, parameter and decoder.
 */
#include "section_resources/displays_resource.hpp"

#include "actions/action_params.hpp"
#include "actions/action_specs.hpp"
#include "actions/section_open.hpp"
#include "model/display/display_choices.hpp"
#include "section_resources/binding_lookup.hpp"
#include "section_resources/device_local_action.hpp"
#include "section_resources/field_decoders.hpp"

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace settings {
namespace {

using kavo_actions::ActionSpec;
using kavo_actions::Resource;
using namespace display_operation;

constexpr std::string_view level_input_description = "A value from 0 to 1";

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

// T is the display operation that the decoder is instantiated for. It appears in no parameter and
// cannot be deduced, so each caller has to name it.
template <class T> ActionSpec switch_action(std::string_view id, std::string_view label) {
  return hardware_action(
      id, label, device_switch_input_description, boolean_param(enabled_description), DisplaySwitchDecoder<T>{});
}

// The choices of the table become the options of the text parameter, in table order, so the labels
// offered here are the texts that DisplayChoiceDecoder<T> is handed.
template <class T> ActionSpec choice_action(std::string_view id, std::string_view label, auto choices, auto text_of) {
  std::vector<std::string> options;
  for (const auto& choice : choices) {
    // std::invoke lets text_of be a pointer to a data member such as &ScaleChoice::label, which
    // could not be called with ordinary call syntax.
    options.emplace_back(std::invoke(text_of, choice));
  }
  return hardware_action(
      id,
      label,
      device_choice_input_description,
      param_with_options(text_param(param_choice, device_choice_param_description), std::move(options)),
      DisplayChoiceDecoder<T>{});
}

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
  // The first action arrives together with the node, so the loop below adds only the other four.
  auto node = displays_section_with_action(auto_brightness_action());
  for (auto* build : {&night_light_action, &warmth_action, &brightness_action, &scale_action}) {
    node = Resource::with_action(std::move(node), build());
  }
  return node;
}

Resource displays_section_with_action(ActionSpec spec) {
  const SettingsSection section = SettingsSection::displays;
  auto node = new_resource_owned_id(section_resource_id(section), section_resource_type, section.title());
  return Resource::with_action(std::move(node), std::move(spec));
}

std::optional<kavo_actions::ActionBinding<bool>> display_toggle_binding(std::string_view action_id) {
  // The id is compared before anything is built, so an id that is neither of the two switches
  // gives none without making a spec.
  if (action_id == "auto_brightness") {
    return optional_binding<bool>(displays_section_with_action(auto_brightness_action()), action_id, encode_bool_value);
  }
  if (action_id == "night_light") {
    return optional_binding<bool>(displays_section_with_action(night_light_action()), action_id, encode_bool_value);
  }
  return std::nullopt;
}

std::optional<kavo_actions::ActionBinding<std::string>> night_light_warmth_binding(std::string_view action_id) {
  // No id is compared here: the node carries the warmth action alone, and matching action_id
  // against it is left to optional_binding.
  return optional_binding<std::string>(displays_section_with_action(warmth_action()), action_id, encode_choice);
}

std::optional<kavo_actions::ActionBinding<double>> brightness_binding(std::string_view action_id) {
  return optional_binding<double>(displays_section_with_action(brightness_action()), action_id, encode_number_value);
}

} // namespace settings
