/*
 * Turns a plain button into one whose click is an action invocation. It builds a resource with one
 * action from the button's id and label, looks up a binding for that action, and then hands
 * binding, resource and handler to the button together. If the spec or the binding cannot be made,
 * the program stops through fatal.
 */
#include "actions/control_button.hpp"

#include "actions/action_specs.hpp"
#include "faults/fatal.hpp"

#include <kavo_actions/action_binding.hpp>

#include <utility>

namespace settings {
namespace {

constexpr std::string_view log_module = "settings::actions::control_button";

} // namespace

std::string control_resource_id(std::string_view button_id) {
  std::string id(control_resource_prefix);
  id += button_id;
  return id;
}

kavo_ui::Button bind_control_button(kavo_ui::Button button, std::uint8_t mode, ControlDeed handler) {
  const std::string button_id = button.id().value_or(std::string());
  auto spec = unit_action_spec(control_invoke_action, button.label(), mode, control_invoke_kind, button_id);
  if (!spec) {
    fatal(log_module, "a control id is always JSON serializable", {{"error", spec.error().display()}});
  }
  kavo_actions::Resource resource =
      new_resource_owned(control_resource_id(button_id), control_resource_type, button.label());
  resource = kavo_actions::Resource::with_action(std::move(resource), std::move(*spec));
  // The lookup needs the resource with its action already added, and has to come before the
  // resource is moved into the button below.
  auto binding = kavo_actions::ActionBinding<void>::unit_for(resource, control_invoke_action);
  if (!binding) {
    fatal(log_module, "the synthesized invoke action is nullary");
  }
  // The id and label were read above because the button is given away here.
  return std::move(button)
      .on_action(std::move(*binding))
      .with_control_resource(std::move(resource))
      .with_deed(std::move(handler));
}

kavo_ui::Button control_button(kavo_ui::Button button, ControlDeed handler) {
  return bind_control_button(std::move(button), kavo_actions::mode_effect, std::move(handler));
}

} // namespace settings
