/*
 * Draws a short label on a pill whose colours come either from a numbered tone of the theme or
 * from a given colour. build_layout() sizes the pill from the measured label, and draw() sets the
 * text at the same padding, so both must use the same text style and constants.
 */
#include <kavo_ui/widgets/badge.hpp>

#include <kavo_ui/scene.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>

namespace kavo_ui {
namespace {

constexpr double badge_pad_x = 9.0;
constexpr double pad_y = 3.0;

// Shared by measuring and drawing; a style changed in only one of them would leave the label
// off-centre or past the pill's edge.
TextStyle badge_text_style() {
  TextStyle style;
  style.size = Badge::text_size;
  style.weight = FontWeight::Medium;
  return style;
}

} // namespace

Badge::Badge(std::string_view text, std::variant<std::uint8_t, Color> choice) : label(text), choice(choice) {
}

Badge Badge::with_tone(std::string_view text, std::uint8_t tone) {
  return Badge(text, tone);
}

Badge Badge::with_color(std::string_view text, Color color) {
  return Badge(text, color);
}

ToneColors Badge::resolved_colors(const Theme& theme) const {
  // A tone is looked up at each draw, so the badge follows a change of theme. A given colour does
  // not depend on the theme.
  if (const auto* tone = std::get_if<std::uint8_t>(&choice)) {
    return theme.colors.tone(*tone);
  }
  Color color = std::get<Color>(choice);
  // One colour serves twice: at alpha 0.18 for the pill and at full alpha for the text on it.
  return ToneColors{color.with_alpha(0.18F), color.with_alpha(1.0F)};
}

// A badge keeps its natural size wherever it stands, so a column does not
// stretch the pill across the page.
NodeId Badge::build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) {
  TextMetrics metrics = context.text().measure(label, badge_text_style());
  LayoutStyle style;
  // Padding counts once for each side: a label 40 wide gives a pill of 40 + 2 * 9 = 58.
  style.width = Dimension::points(metrics.width + 2 * badge_pad_x);
  style.height = Dimension::points(context.text().line_height(text_size) + 2 * pad_y);
  style.flex_shrink = 0.0;
  return leaf_node(tree, registry, *this, style);
}

void Badge::apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) {
  rect = node_rect(tree, node, origin_x, origin_y);
}

void Badge::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext&) {
  ToneColors colors = resolved_colors(theme);
  // Half the height as the corner radius makes the ends full half circles.
  scene.fill(transform, RoundedRect{rect, rect.height() / 2}, colors.fill);
  text.set_transform(transform);
  text.draw_text(label, badge_text_style(), colors.text, Point{rect.x0 + badge_pad_x, rect.y0 + pad_y});
}

std::optional<AccessibilityRecord> Badge::accessibility() const {
  AccessibilityRecord record;
  record.role = accessibility_role::status;
  // The label is the accessible name too, so the text can be read without the colour.
  record.with_name(label);
  return record;
}

} // namespace kavo_ui
