/*
 * Builds the toggle, slider and dropdown that the page's cards share. The given value seeds a
 * fresh local state, so a control starts from what the caller read and does not follow later
 * changes to the record; a new value shows once the page is built again. The binding is looked up
 * while the control is built, so the section must already hold the action.
 */
#include "panes/mouse_keyboard/mouse_keyboard_controls.hpp"

#include "actions/required_binding.hpp"
#include "section_nodes/mouse_keyboard_bindings.hpp"

#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/slider.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <widget/wake_cell.hpp>

#include <memory>
#include <utility>

namespace settings::panes {
namespace {

constexpr std::string_view controls_log_module = "settings::panes::mouse_keyboard";

// Unwraps a looked-up binding of whichever type the control needs. The action's name goes along as
// a log field, so a missing one can be told from the others.
template <class Binding> Binding published(std::optional<Binding> binding, std::string_view action) {
  return required_binding(
      std::move(binding), controls_log_module, action_must_be_published, {{"action", std::string(action)}});
}

} // namespace

WidgetBox input_toggle(const kavo_actions::Resource& section, std::string_view action, std::string_view id, bool on) {
  return kavo_ui::boxed(kavo_ui::Toggle::from_state(kavo_ui::local_state(on))
                            .on_action(published(mouse_keyboard_toggle_binding(section, action), action))
                            .with_id(id));
}

WidgetBox
input_slider(const kavo_actions::Resource& section, std::string_view action, std::string_view id, double value) {
  return kavo_ui::boxed(kavo_ui::Slider::from_state(kavo_ui::local_state(value))
                            .on_action(published(pointer_speed_binding(section, action), action))
                            .with_id(id));
}

WidgetBox input_dropdown(const kavo_actions::Resource& section,
                         std::string_view action,
                         std::string_view id,
                         std::vector<std::string> choices,
                         const std::string& initial,
                         std::string_view placeholder) {
  // The label the dropdown starts on is handed over as text, not as an index, so it should be
  // spelled as in `choices`; an empty one leaves the placeholder showing.
  return kavo_ui::boxed(kavo_ui::Dropdown::from_state(std::move(choices), kavo_ui::local_state(initial))
                            .on_action(published(mouse_keyboard_binding(section, action), action))
                            .with_id(id)
                            .with_placeholder(placeholder));
}

} // namespace settings::panes
