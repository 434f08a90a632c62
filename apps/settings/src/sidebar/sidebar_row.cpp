/*
 * Draws one selectable navigation entry and turns pointer, keyboard and assistive input into a
 * published section request. Pointer moves set the hover state, which the button handling then
 * relies on, and a press followed by a release over the row publishes. Enter, Space and the
 * activate action publish through the same method. None of these paths changes the selection,
 * which the constructor sets. Hit tests and drawing both use the rectangle that apply_layout
 * stores, so layout has to come first.
 */
#include "sidebar/sidebar_row.hpp"

#include "actions/section_open.hpp"
#include "faults/fatal.hpp"

#include <kavo_actions/action_address.hpp>
#include <kavo_ui/event.hpp>
#include <kavo_ui/icon.hpp>
#include <kavo_ui/layout.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <algorithm>
#include <variant>

namespace settings {
namespace {

using namespace kavo_ui;

constexpr std::string_view log_module = "settings::sidebar";

// Insets of the highlight inside the row, and the slots of icon and title.
constexpr double highlight_inset_x = 8.0;
constexpr double highlight_inset_y = 4.0;
constexpr double content_padding = 12.0;
constexpr double icon_slot = 20.0;
constexpr double focus_ring_width = 2.0;
// The title's line box: 1.25 × the font size.
constexpr double title_line_factor = 1.25;

} // namespace

SidebarRow::SidebarRow(SettingsSection section, bool selected, SectionRequestCell section_request, double scale)
    : scale(scale), section_request(std::move(section_request)), row_section(section), selected(selected) {
}

void SidebarRow::request_section() const {
  section_request.publish(row_section);
}

NodeId SidebarRow::build_layout(LayoutTree& tree, LayoutContext&, WidgetRegistry& registry) {
  LayoutStyle style;
  style.width = Dimension::percent(100.0);
  style.height = Dimension::points(row_height * scale);
  auto node = tree.new_leaf(style);
  if (!node) {
    fatal(log_module, "a sidebar row's layout node is always created", {{"error", node.error().display()}});
  }
  registry.register_widget(*node, this);
  return *node;
}

void SidebarRow::apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) {
  rect = node_rect(tree, node, origin_x, origin_y);
}

void SidebarRow::draw(
    Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) {
  // A scale inside the constructor's promised range passes unchanged, so the drawing fits the
  // height that build_layout asked for.
  const double s = std::clamp(scale, 0.5, 4.0);
  // At scale 1 a row 40 high gets a highlight 32 high, from 4 to 36 below the row's top.
  const Rect highlight = Rect{rect.x0 + highlight_inset_x * s,
                              rect.y0 + highlight_inset_y * s,
                              rect.x1 - highlight_inset_x * s,
                              rect.y1 - highlight_inset_y * s};
  const RoundedRect shape{highlight, theme.corner_radius * s};
  const Colors& colors = theme.colors;

  // The order decides which state shows: selection hides a press, and a press hides hovering. A
  // row in none of these states gets no fill.
  if (selected) {
    scene.fill(transform, shape, colors.accent);
  } else if (pressed) {
    scene.fill(transform, shape, colors.pressed_surface);
  } else if (hovered) {
    scene.fill(transform, shape, colors.hover_surface);
  }
  // Stroked after the fill so that the ring lies over it, whether the row is selected or not. Its
  // width is not multiplied by the scale.
  if (focused && paint.focus_visible) {
    StrokeStyle ring = StrokeStyle::with_width(focus_ring_width);
    ring.join = LineJoin::Round;
    ring.cap = LineCap::Round;
    ring.miter_limit = 4.0;
    scene.stroke(ring, transform, shape, colors.focus);
  }

  const Color foreground = selected ? colors.on_accent(4.5) : colors.text_primary;
  const double icon_side = icon_size * s;
  // The icon is centred in its slot: at scale 1, 18 in a slot of 20 leaves 1 on each side. An icon
  // wider than the slot would start at the slot's left edge instead of reaching into the padding.
  const double icon_left = highlight.x0 + content_padding * s + std::max(0.0, icon_slot * s - icon_side) / 2.0;
  const double centre_y = rect.y0 + rect.height() / 2.0;
  const double icon_top = centre_y - icon_side / 2.0;
  Icon::draw(scene,
             transform,
             row_section.icon(),
             foreground,
             Rect{icon_left, icon_top, icon_left + icon_side, icon_top + icon_side});

  // At scale 1 the title starts 8 + 12 + 20 + 12 = 52 from the row's left edge.
  const double title_x = highlight.x0 + content_padding * s + icon_slot * s + content_padding * s;
  // At scale 1 the line box is 1.25 × 14 = 17.5 high, so a row of 40 places it 11.25 below the
  // top.
  const double title_y = rect.y0 + (rect.height() - title_line_factor * title_size * s) / 2.0;
  text.set_transform(transform);
  text.draw_text(row_section.title(), title_size * s, foreground, Point{title_x, title_y});
}

void SidebarRow::handle_pointer_move(Point logical, EventContext& context) {
  const bool inside = rect.contains(logical);
  // Only crossing the row's edge changes the state; moves that stay inside or outside leave the
  // event unhandled.
  if (inside != hovered) {
    hovered = inside;
    context.set_handled();
  }
}

void SidebarRow::handle_primary_button(bool down, EventContext& context) {
  // The last pointer move decides whether the button acts on this row. Away from it, a waiting
  // press is dropped without a request, so dragging off before the release cancels the click.
  if (!hovered) {
    if (pressed) {
      pressed = false;
      context.set_handled();
    }
    return;
  }
  if (down && !pressed) {
    pressed = true;
    context.set_handled();
    // Capture keeps the later moves and the release coming to this row, so a press that ends
    // elsewhere can still be cleared.
    context.request_pointer_capture();
  } else if (!down && pressed) {
    pressed = false;
    context.set_handled();
    request_section();
  }
}

void SidebarRow::handle_event(const Event& event, EventContext& context) {
  if (const auto* move = std::get_if<Event::PointerMove>(&event.value)) {
    // Event positions are divided by the scale factor to match the logical rectangle: with a
    // factor of 2, (300, 40) becomes (150, 20). A factor of zero or less counts as 1.
    const double factor = context.scale_factor() > 0.0 ? context.scale_factor() : 1.0;
    handle_pointer_move(Point{move->position.x / factor, move->position.y / factor}, context);
  } else if (const auto* button = std::get_if<Event::PointerButtonChange>(&event.value)) {
    if (button->button == PointerButton::Primary) {
      handle_primary_button(button->pressed, context);
    }
  } else if (const auto* key = std::get_if<Event::KeyPress>(&event.value)) {
    // Repeats are ignored, so holding the key down publishes one request.
    if (!key->repeat && focused && (key->key == KeyCode::Enter || key->key == KeyCode::Space)) {
      request_section();
      context.set_handled();
    }
  }
}

std::optional<CursorIcon> SidebarRow::cursor_icon_at(Point point) const {
  if (rect.contains(point)) {
    return CursorIcon::Pointer;
  }
  return std::nullopt;
}

std::optional<AccessibilityRecord> SidebarRow::accessibility() const {
  AccessibilityRecord record;
  record.with_name(row_section.title());
  // A section without an open binding still gets a record, only without an action address.
  if (auto open = section_open_binding(row_section)) {
    record.with_action_address(kavo_actions::ActionAddress{open->resource_id, open->action_id}.encode());
  }
  record.role = accessibility_role::list_item;
  record.focused = focused;
  record.focusable = true;
  record.selected = selected;
  return record;
}

bool SidebarRow::perform_action(const WidgetAction& action, InvocationContext) {
  if (!action.is_activate()) {
    return false;
  }
  request_section();
  return true;
}

std::optional<std::string> SidebarRow::get_state() const {
  return std::string(selected ? "active" : "inactive");
}

} // namespace settings
