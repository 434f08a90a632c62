#include "panes/appearance/appearance_pane.hpp"

#include "actions/action_contexts.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_ui/event_dispatch.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <array>
#include <cstdio>
#include <utility>

namespace settings::panes {

kavo_ui::Theme theme_by_name(std::string_view name) {
  if (name.starts_with(custom_theme_prefix)) {
    return kavo_ui::Theme::configured();
  }
  return kavo_ui::Theme::named(name).value_or(kavo_ui::Theme::dark());
}

kavo_ui::Theme resolved_theme(const AppearancePrefs& prefs) {
  kavo_ui::Theme theme = prefs.high_contrast ? kavo_ui::Theme::high_contrast() : theme_by_name(prefs.theme);
  theme = theme.with_ui_scale(static_cast<float>(prefs.ui_scale)).with_text_scale(static_cast<float>(prefs.text_scale));
  theme.reduced_motion = prefs.reduce_motion;
  return theme;
}

// printf rounds the exact binary value, so 1.1f (110.0000024 once widened)
// still reads "110%".
std::string percent_text(float factor) {
  std::array<char, 64> buffer{};
  int written = std::snprintf(buffer.data(), buffer.size(), "%.0f%%", static_cast<double>(factor) * 100.0);
  return written > 0 ? std::string(buffer.data()) : std::string();
}

AppearancePane::AppearancePane() : prefs(SettingsPrefs::load().appearance), stored(prefs) {
}

std::vector<kavo_ui::Widget*> AppearancePane::child_list() const {
  if (!content) {
    return {};
  }
  return {content.get()};
}

kavo_ui::NodeId AppearancePane::build_layout(kavo_ui::LayoutTree& tree,
                                             kavo_ui::LayoutContext& context,
                                             kavo_ui::WidgetRegistry& registry) {
  if (!content) {
    content = view();
    built_from = prefs;
  }
  content_node = content->build_layout(tree, context, registry);
  kavo_ui::LayoutStyle style;
  style.width = kavo_ui::Dimension::percent(100.0);
  auto own = tree.new_with_children(style, {content_node});
  node = own ? *own : content_node;
  registry.register_widget(node, this);
  return node;
}

void AppearancePane::apply_layout(const kavo_ui::LayoutTree& tree,
                                  kavo_ui::NodeId given,
                                  double origin_x,
                                  double origin_y) {
  rect = kavo_ui::node_rect(tree, given, origin_x, origin_y);
  if (!content) {
    return;
  }
  if (given == content_node) {
    content->apply_layout(tree, content_node, origin_x, origin_y);
  } else {
    content->apply_layout(tree, content_node, rect.x0, rect.y0);
  }
}

void AppearancePane::draw(kavo_ui::Scene& scene,
                          kavo_ui::Affine transform,
                          kavo_ui::TextRenderer& text,
                          const kavo_ui::Theme& theme,
                          const kavo_ui::PaintContext& paint) {
  if (content) {
    content->draw_with_presence(scene, transform, text, theme, paint);
  }
}

void AppearancePane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  if (!content) {
    return;
  }
  const bool changed_before = context.is_changed();
  kavo_ui::forward_event({content.get()}, event, context);
  if (!changed_before && context.is_changed()) {
    commit_pending = true;
  }
}

bool AppearancePane::take_structure_dirty() {
  const bool own = std::exchange(structure_dirty, false);
  const bool inner = content && content->take_structure_dirty();
  return own || inner;
}

std::optional<kavo_actions::ActionContext> AppearancePane::commit_context() {
  bool pending = std::exchange(commit_pending, false);
  if (!pending) {
    pending = content && content->needs_commit();
  }
  return preference_pane_context(pending, appearance_preference_pane);
}

std::optional<kavo_ui::ThemeOverride> AppearancePane::theme_override() const {
  kavo_ui::ThemeOverride look;
  look.theme = std::make_shared<const kavo_ui::Theme>(theme_by_name(prefs.theme));
  look.text_scale = static_cast<float>(prefs.text_scale);
  look.ui_scale = static_cast<float>(prefs.ui_scale);
  look.high_contrast = prefs.high_contrast;
  look.reduce_motion = prefs.reduce_motion;
  return look;
}

} // namespace settings::panes
