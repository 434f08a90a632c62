/*
 * Fills in the description the runtime launches from: id, root widget factory, action
 * registration, window size and persistence. Nothing is built here; the widget is made when the
 * runtime calls the factory.
 */
#include "app/launch_description.hpp"

#include "actions/set_setting.hpp"
#include "app/settings_app.hpp"

#include <kavo_ui/persist.hpp>

#include <memory>
#include <utility>

namespace settings {
namespace {

void register_settings_actions(kavo_ui::App& app) {
  register_settings_action(app.action_registry_mut());
  app.flag_a = 1;
  app.flag_b = 1;
}

} // namespace

kavo_ui::LaunchDescription settings_launch_description(PaneFactory panes, SharedAccountProber prober) {
  kavo_ui::LaunchDescription description;
  description.app_id = std::string(settings_app_id);
  // The lambda owns the pane factory and prober and hands each SettingsApp copies, so a further
  // call still finds both intact.
  description.app_factory = [panes = std::move(panes),
                             prober = std::move(prober)]() -> std::unique_ptr<kavo_ui::Widget> {
    return std::make_unique<SettingsApp>(panes, prober);
  };
  description.register_actions = register_settings_actions;
  description.default_window_size = [] { return settings_window_size; };
  description.persistence = kavo_ui::persist::open;
  description.flag_a = 0;
  description.flag_b = 1;
  description.flag_c = 1;
  return description;
}

} // namespace settings
