/*
 * Draws a raised panel with an optional title and description in a header row and an optional body
 * beneath. The constructors put the children into the base class's item list, description first
 * and body last, and the two flags tell later methods which ends of that list are filled.
 * build_layout creates the nodes and stores their ids, apply_layout turns those ids into
 * rectangles, and draw paints from the rectangles, so the three must run in that order.
 */
#include <kavo_ui/widgets/card.hpp>

#include <kavo_ui/scene.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>

#include <algorithm>

namespace kavo_ui {
namespace {

constexpr Edges card_padding{18.0, 18.0, 16.0, 16.0};
constexpr double header_gap = 14.0;

// Shared by layout, measure and draw, so the title is painted with the same font settings its
// space was computed from.
TextStyle title_style() {
  TextStyle style;
  style.size = Card::title_size;
  style.weight = FontWeight::Semibold;
  return style;
}

} // namespace

Card::Card(std::unique_ptr<Widget> child) {
  if (child) {
    add_child(std::move(child));
    has_body = true;
  }
}

// The description must be added before the body: build_layout and apply_layout find the
// description at the front of the items and the body at the back. With only one of them, front and
// back are the same item and the flags decide its role.
Card Card::surface(std::string title, std::unique_ptr<Widget> description, std::unique_ptr<Widget> child) {
  Card card;
  card.heading = std::move(title);
  if (description) {
    card.add_child(std::move(description));
    card.has_description = true;
  }
  if (child) {
    card.add_child(std::move(child));
    card.has_body = true;
  }
  return card;
}

NodeId Card::build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) {
  // Clears ids from an earlier build, keeping one slot per item, so a part that gets no node this
  // time cannot point at an old one.
  item_nodes.assign(items.size(), NodeId{});
  std::vector<NodeId> rows;
  header_node = NodeId{};
  title_node = NodeId{};
  if (has_header()) {
    std::vector<NodeId> header_children;
    if (heading) {
      LayoutStyle title_layout;
      title_layout.flex_grow = 1.0;
      // The closure holds its own copy of the title, so measuring does not depend on this card
      // staying at the same address.
      auto node = tree.new_leaf_with_measure(title_layout, [text = *heading](MeasureContext& measure) {
        return measure_text(measure, text, title_style());
      });
      if (node) {
        title_node = *node;
        header_children.push_back(*node);
      }
    }
    if (has_description) {
      item_nodes.front() = items.front()->build_layout(tree, context, registry);
      // A child that produced no node in the tree is left out of the row instead of being passed
      // on as an invalid id.
      if (tree.contains(item_nodes.front())) {
        header_children.push_back(item_nodes.front());
      }
    }
    LayoutStyle header_layout = LayoutStyle::row();
    header_layout.align_items = Align::Center;
    header_layout.column_gap = 12.0;
    // A long title or a large text size puts the header's control below it.
    header_layout.row_gap = 8.0;
    header_layout.wrap = true;
    if (auto node = tree.new_with_children(header_layout, header_children)) {
      header_node = *node;
      rows.push_back(*node);
    }
  }
  if (has_body) {
    item_nodes.back() = items.back()->build_layout(tree, context, registry);
    if (tree.contains(item_nodes.back())) {
      rows.push_back(item_nodes.back());
    }
  }
  LayoutStyle style = LayoutStyle::column();
  style.padding = card_padding;
  style.row_gap = header_gap;
  auto node = tree.new_with_children(style, rows);
  if (!node) {
    return NodeId{};
  }
  registry.register_widget(*node, this);
  return *node;
}

Size Card::measure(MeasureContext& context) {
  Size total;
  std::size_t rows = 0;
  if (heading) {
    Size title = measure_text(context, *heading, title_style());
    total = title;
    ++rows;
  }
  for (auto& item : items) {
    Size child = item->measure(context);
    total.width = std::max(total.width, child.width);
    total.height += child.height;
    ++rows;
  }
  // Gaps lie only between rows: three rows add two gaps, 28 units, and a single row adds none.
  if (rows > 1) {
    total.height += header_gap * static_cast<double>(rows - 1);
  }
  total.width += card_padding.left + card_padding.right;
  total.height += card_padding.top + card_padding.bottom;
  return total;
}

void Card::apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) {
  rect = node_rect(tree, node, origin_x, origin_y);
  layout_stale = false;
  // Node positions are relative to their parent, so origins are chained: card, then header, then
  // title. The description also hangs under the header node, while the body hangs directly under
  // the card.
  Rect header = node_rect(tree, header_node, rect.x0, rect.y0);
  title_area = node_rect(tree, title_node, header.x0, header.y0);
  if (has_description) {
    items.front()->apply_layout(tree, item_nodes.front(), header.x0, header.y0);
  }
  if (has_body) {
    items.back()->apply_layout(tree, item_nodes.back(), rect.x0, rect.y0);
  }
}

void Card::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) {
  RoundedRect surface{rect, theme.corner_radius * 1.5};
  scene.fill(transform, surface, theme.colors.surface_raised);
  // Insetting by half the line width keeps the whole 1-unit border inside the card's edge, and the
  // radius shrinks by the same half to follow the corner.
  scene.stroke(StrokeStyle::with_width(1.0),
               transform,
               RoundedRect{rect.inset(0.5, 0.5), surface.radius - 0.5},
               theme.colors.border.with_alpha(0.7F));
  if (heading) {
    TextStyle style = title_style();
    style.max_width = title_area.width();
    text.set_transform(transform);
    text.draw_text(*heading, style, theme.colors.text_primary, title_area.origin());
  }
  draw_children(scene, transform, text, theme, paint);
}

Card card_surface(std::string_view title, std::unique_ptr<Widget> child) {
  return Card::surface(std::string(title), nullptr, std::move(child));
}

Card card_surface_with_description(std::string_view title,
                                   std::unique_ptr<Widget> description,
                                   std::unique_ptr<Widget> child) {
  return Card::surface(std::string(title), std::move(description), std::move(child));
}

} // namespace kavo_ui
