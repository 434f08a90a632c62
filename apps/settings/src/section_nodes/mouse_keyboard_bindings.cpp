/*
 * Finds an action of the Mouse & Keyboard section by its id and wraps it in a typed binding that a
 * control can invoke. Each lookup comes in two forms: the short one builds the section and passes
 * it on, the long one does the work on a section it is given. The bool, number and text forms
 * differ in the encoder they hand to optional_binding, which has to write the parameter name that
 * the action's decoder reads. The source form searches the section's children instead of its own
 * actions.
 */
#include "section_nodes/mouse_keyboard_bindings.hpp"

#include "actions/action_params.hpp"
#include "prefs/settings_document.hpp"
#include "section_nodes/binding_lookup.hpp"
#include "section_nodes/mouse_keyboard_resource.hpp"

#include <algorithm>
#include <utility>

namespace settings {
namespace {

// Built with an empty document, so that every current value comes from the
// preferences.
kavo_actions::Resource built_section() {
  const kavo_ui::StateDocument document;
  return mouse_keyboard_section(document, SettingsPrefs::load());
}

// The order of the tests is the precedence. "add-source" declares param_label and the choices made
// by input_choice_action declare param_choice, so one text binding can serve both. param_value is
// returned unchecked, also for a spec without parameters.
std::string_view text_argument_name(const kavo_actions::ActionSpec& spec) {
  const auto has_param = [&spec](std::string_view name) {
    return std::ranges::any_of(spec.params, [name](const auto& param) { return param.name == name; });
  };
  if (has_param(param_choice)) {
    return param_choice;
  }
  if (has_param(param_label)) {
    return param_label;
  }
  return param_value;
}

} // namespace

std::optional<kavo_actions::ActionBinding<bool>> mouse_keyboard_toggle_binding(std::string_view action_id) {
  return mouse_keyboard_toggle_binding(built_section(), action_id);
}

std::optional<kavo_actions::ActionBinding<bool>> mouse_keyboard_toggle_binding(const kavo_actions::Resource& section,
                                                                               std::string_view action_id) {
  return optional_binding<bool>(section, action_id, encode_bool_value);
}

std::optional<kavo_actions::ActionBinding<std::string>> mouse_keyboard_binding(std::string_view action_id) {
  return mouse_keyboard_binding(built_section(), action_id);
}

std::optional<kavo_actions::ActionBinding<std::string>> mouse_keyboard_binding(const kavo_actions::Resource& section,
                                                                               std::string_view action_id) {
  // The spec is needed before the binding is built, because its parameters decide the name under
  // which the encoder writes the text.
  const auto* spec = section.find_action(action_id);
  if (spec == nullptr) {
    return std::nullopt;
  }
  return optional_binding<std::string>(section, action_id, encode_named_text(text_argument_name(*spec)));
}

std::optional<kavo_actions::ActionBinding<double>> pointer_speed_binding(std::string_view action_id) {
  return pointer_speed_binding(built_section(), action_id);
}

std::optional<kavo_actions::ActionBinding<double>> pointer_speed_binding(const kavo_actions::Resource& section,
                                                                         std::string_view action_id) {
  return optional_binding<double>(section, action_id, encode_number_value);
}

std::optional<kavo_actions::ActionBinding<void>> input_source_action_binding(std::string_view source,
                                                                             std::string_view action_id) {
  return input_source_action_binding(built_section(), source, action_id);
}

// The node's move and remove actions hold the source's index from the time the section was built,
// so the section passed in has to match the current source order.
std::optional<kavo_actions::ActionBinding<void>> input_source_action_binding(const kavo_actions::Resource& section,
                                                                             std::string_view source,
                                                                             std::string_view action_id) {
  // The function takes its vector by value, so this copies the children and the caller's section
  // stays whole when the match is moved out.
  auto node = find_input_source_resource(section.children, source);
  if (!node) {
    return std::nullopt;
  }
  return kavo_actions::ActionBinding<void>::unit_for(*node, action_id);
}

} // namespace settings
