/*
 * A label that measures, places and draws a string, which may be fixed or follow a shared state
 * record. Setters and state changes raise flags for layout and redraw; apply_layout clears the
 * layout flag and mark_drawn clears the others. The record is polled in sync, where its generation
 * number tells whether there is anything new to take over.
 */
#include <kavo_ui/widgets/text.hpp>

#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>
#include <kavo_ui/widgets/control.hpp>

namespace kavo_ui {

Text::Text(std::string text) : content(std::move(text)) {
  text_style.size = default_size;
}

// For changes that can alter the measured size. The color setters leave layout_stale alone, as a
// color moves nothing.
void Text::restyle() {
  style_changed = true;
  layout_stale = true;
}

Text& Text::with_size(double size) & {
  // NaN fails the comparison too and so gives the default size.
  text_style.size = size > 0.0 ? size : default_size;
  restyle();
  return *this;
}

Text& Text::with_wrap(bool on) & {
  wrap = on;
  restyle();
  return *this;
}

Text& Text::with_ellipsis(bool on) & {
  text_style.ellipsize = on;
  // An ellipsis shortens a single line, so wrapping is switched off with it.
  if (on) {
    wrap = false;
  }
  restyle();
  return *this;
}

Text& Text::with_middle_ellipsis() & {
  text_style.ellipsize_middle = true;
  return with_ellipsis(true);
}

Text& Text::muted() & {
  muted_tone = true;
  // The muted tone and an explicit color exclude each other; the last call wins.
  explicit_color.reset();
  style_changed = true;
  return *this;
}

Text& Text::with_color(Color color) & {
  explicit_color = color;
  muted_tone = false;
  style_changed = true;
  return *this;
}

Text& Text::with_weight(FontWeight weight) & {
  text_style.weight = weight;
  restyle();
  return *this;
}

Text& Text::with_id(std::string_view id) & {
  widget_id = std::string(id);
  return *this;
}

Text& Text::following(std::shared_ptr<LocalStateInner<std::string>> record) & {
  state = std::move(record);
  seen_generation = 0;
  if (state) {
    auto [text, generation] = LocalState<std::string>::read(*state);
    seen_generation = generation;
    content = std::move(text);
    content_changed = true;
    layout_stale = true;
  }
  return *this;
}

void Text::follow_state() {
  if (!state) {
    return;
  }
  auto [text, generation] = LocalState<std::string>::read(*state);
  if (generation == seen_generation) {
    return;
  }
  seen_generation = generation;
  // A new generation with the same text is noted but causes no new layout.
  if (text != content) {
    content = std::move(text);
    content_changed = true;
    layout_stale = true;
  }
}

void Text::sync(StateDocument&, SyncContext&) {
  follow_state();
}

Color Text::resolved_color(const Theme& theme) const {
  if (explicit_color) {
    return *explicit_color;
  }
  return muted_tone ? theme.colors.text_muted : theme.colors.text_primary;
}

NodeId Text::build_layout(LayoutTree& tree, LayoutContext&, WidgetRegistry& registry) {
  LayoutStyle style;
  // Plain one-line text refuses to shrink in a tight row; wrapped or shortened text can give way.
  if (!wrap && !text_style.ellipsize) {
    style.flex_shrink = 0.0;
  }
  // The callback holds copies, so later changes to the text or style reach it only through another
  // build_layout.
  return measured_leaf_node(
      tree, registry, *this, style, [text = content, text_style = text_style, wrap = wrap](MeasureContext& context) {
        return measure_text(context, text, text_style, wrap);
      });
}

Size Text::measure(MeasureContext& context) {
  return measure_text(context, content, text_style, wrap);
}

void Text::apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) {
  rect = node_rect(tree, node, origin_x, origin_y);
  layout_stale = false;
}

void Text::draw(Scene&, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext&) {
  TextStyle style = text_style;
  // Even plain text is limited to the rectangle once it measures wider than that.
  if (wrap || style.ellipsize || text.measure(content, style).width > rect.width()) {
    style.max_width = rect.width();
  }
  text.set_transform(transform);
  text.draw_text(content, style, resolved_color(theme), rect.origin());
}

std::optional<AccessibilityRecord> Text::accessibility() const {
  AccessibilityRecord record;
  record.role = accessibility_role::label;
  record.with_name(content);
  if (widget_id) {
    record.with_id(*widget_id);
  }
  return record;
}

void Text::mark_drawn() {
  content_changed = false;
  style_changed = false;
}

bool Text::is_layout_dirty() const {
  // An empty rectangle means the text has not been given a place yet.
  return layout_stale || rect == Rect{};
}

} // namespace kavo_ui
