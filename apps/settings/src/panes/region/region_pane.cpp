#include "panes/region/region_pane.hpp"

#include "actions/action_contexts.hpp"
#include "actions/setting_dispatch.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_ui/event_dispatch.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <utility>

namespace settings::panes {

RegionPane::RegionPane() : locale(load_locale().value_or(Locale{})), stored(locale) {
}

void RegionPane::apply_layout(const kavo_ui::LayoutTree& tree, kavo_ui::NodeId node, double origin_x, double origin_y) {
  rect = kavo_ui::node_rect(tree, node, origin_x, origin_y);
  if (content) {
    content->apply_layout(tree, node, origin_x, origin_y);
  }
}

void RegionPane::draw(kavo_ui::Scene& scene,
                      kavo_ui::Affine transform,
                      kavo_ui::TextRenderer& text,
                      const kavo_ui::Theme& theme,
                      const kavo_ui::PaintContext& paint) {
  if (content) {
    content->draw_with_presence(scene, transform, text, theme, paint);
  }
}

void RegionPane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  if (!content) {
    return;
  }
  const bool handled_before = context.is_handled();
  kavo_ui::forward_event({content.get()}, event, context);
  if (!handled_before && context.is_handled()) {
    interacted = true;
  }
}

std::optional<kavo_actions::ActionContext> RegionPane::commit_context() {
  const bool pending = std::exchange(interacted, false) || (content && content->needs_commit());
  return preference_pane_context(pending, region_preference_pane);
}

bool RegionPane::take_structure_dirty() {
  if (std::exchange(choice_recorded, false)) {
    return true;
  }
  return content && content->take_structure_dirty();
}

std::vector<kavo_ui::Widget*> RegionPane::child_list() const {
  if (!content) {
    return {};
  }
  return {content.get()};
}

namespace region {

void dispatch_setting_action(RegionPane& pane, kavo_ui::StateDocument& document, const SettingsAction& action) {
  settings::dispatch_setting_action(pane.action_host, document, action);
}

} // namespace region

} // namespace settings::panes
