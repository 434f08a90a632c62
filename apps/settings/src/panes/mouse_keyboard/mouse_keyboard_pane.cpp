#include "panes/mouse_keyboard/mouse_keyboard_pane.hpp"

#include "actions/action_contexts.hpp"
#include "input_sources/xkb_layouts.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_ui/widgets/support.hpp>
#include <settings_store/sections.hpp>

#include <utility>

namespace settings::panes {
namespace {

// A member that is missing or not a boolean reads as on.
bool stored_switch(const nlohmann::ordered_json& section, std::string_view member) {
  const auto found = section.find(std::string(member));
  return found == section.end() || !found->is_boolean() || found->get<bool>();
}

} // namespace

MouseKeyboardPane::MouseKeyboardPane() : MouseKeyboardPane(load_xkb_layouts()) {
}

MouseKeyboardPane::MouseKeyboardPane(std::vector<KeyboardLayoutOption> installed)
    : prefs(SettingsPrefs::load().input), layouts(std::move(installed)), status_cell(OperationStatus::idle()) {
  prefs.normalise_sources();
  const auto section = settings_store::load_section(text_assistance_section);
  check_spelling_loaded = stored_switch(section, check_spelling_member);
  auto_correct_loaded = stored_switch(section, auto_correct_member);
  check_spelling_seen = check_spelling_loaded;
  auto_correct_seen = auto_correct_loaded;
}

MouseKeyboardPane&& MouseKeyboardPane::with_status(OperationStatusCell cell) && {
  status_cell = std::move(cell);
  return std::move(*this);
}

kavo_ui::NodeId MouseKeyboardPane::build_layout(kavo_ui::LayoutTree& tree,
                                                kavo_ui::LayoutContext& context,
                                                kavo_ui::WidgetRegistry& registry) {
  content = view();
  return content->build_layout(tree, context, registry);
}

void MouseKeyboardPane::apply_layout(const kavo_ui::LayoutTree& tree,
                                     kavo_ui::NodeId node,
                                     double origin_x,
                                     double origin_y) {
  rect = kavo_ui::node_rect(tree, node, origin_x, origin_y);
  if (content) {
    content->apply_layout(tree, node, origin_x, origin_y);
  }
}

void MouseKeyboardPane::draw(kavo_ui::Scene& scene,
                             kavo_ui::Affine transform,
                             kavo_ui::TextRenderer& text,
                             const kavo_ui::Theme& theme,
                             const kavo_ui::PaintContext& paint) {
  if (content) {
    content->draw_with_presence(scene, transform, text, theme, paint);
  }
}

void MouseKeyboardPane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  if (!content) {
    return;
  }
  const bool handled_before = context.is_handled();
  content->handle_event(event, context);
  if (!handled_before && context.is_handled()) {
    commit_pending = true;
  }
}

bool MouseKeyboardPane::take_structure_dirty() {
  return content && content->take_structure_dirty();
}

std::optional<kavo_actions::ActionContext> MouseKeyboardPane::commit_context() {
  bool pending = std::exchange(commit_pending, false);
  if (!pending) {
    pending = content && content->needs_commit();
  }
  return preference_pane_context(pending, input_preference_pane);
}

std::vector<kavo_ui::Widget*> MouseKeyboardPane::child_list() const {
  if (!content) {
    return {};
  }
  return {content.get()};
}

} // namespace settings::panes
