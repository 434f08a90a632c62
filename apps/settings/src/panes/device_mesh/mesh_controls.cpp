/*
 * Builds the page's dropdowns and switches on local state that starts from the current value, and
 * passes each through one helper that attaches its action or, when there is none, disables it.
 */
#include "panes/device_mesh/mesh_controls.hpp"

#include "section_nodes/device_mesh_resource.hpp"

#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <widget/wake_cell.hpp>

#include <memory>
#include <string>

namespace settings::panes {
namespace {

// A missing binding leaves the control in place but disabled, so the row still shows its value.
template <class Control, class Binding> WidgetBox bound(Control control, std::optional<Binding> binding) {
  if (binding) {
    return kavo_ui::boxed(std::move(control).on_action(std::move(*binding)));
  }
  return kavo_ui::boxed(std::move(control).with_enabled(false));
}

} // namespace

WidgetBox choice_dropdown(const kavo_actions::Resource& section,
                          std::string_view action,
                          std::string_view id,
                          const std::vector<std::string_view>& options,
                          std::string_view current) {
  // The views are copied into owned strings here, so the dropdown does not depend on the caller's
  // storage.
  auto dropdown = kavo_ui::Dropdown::from_state(std::vector<std::string>(options.begin(), options.end()),
                                                kavo_ui::local_state(std::string(current)))
                      .with_id(id)
                      .with_placeholder(current);
  return bound(std::move(dropdown), device_mesh_choice_binding(section, action));
}

WidgetBox switch_control(std::optional<kavo_actions::ActionBinding<bool>> binding, std::string_view id, bool on) {
  return bound(kavo_ui::Toggle::from_state(kavo_ui::local_state(on)).with_id(id), std::move(binding));
}

} // namespace settings::panes
