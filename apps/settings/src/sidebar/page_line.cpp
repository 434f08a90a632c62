/*
 * Builds a column widget with a minimum height that shows one optional caption, read from a
 * callback. The dirty check compares the callback's present answer with the caption last taken; a
 * difference asks for layout, and the next build_layout swaps the child. apply_layout then centres
 * the caption and clears the stale mark.
 */
#include "sidebar/page_line.hpp"

#include "rows/setting_rows.hpp"

#include <kavo_ui/widgets/support.hpp>

#include <algorithm>
#include <utility>

namespace settings {
namespace {

class PageLineBand final : public kavo_ui::ParentWidget {
public:
  PageLineBand(PageLineSource source, double height) : source(std::move(source)), height(height) {}

  kavo_ui::NodeId
  build_layout(kavo_ui::LayoutTree& tree, kavo_ui::LayoutContext& context, kavo_ui::WidgetRegistry& registry) override {
    take_line();
    kavo_ui::LayoutStyle style = kavo_ui::LayoutStyle::column();
    style.min_height = kavo_ui::Dimension::points(height);
    return build_parent_node(tree, context, registry, style);
  }

  void apply_layout(const kavo_ui::LayoutTree& tree, kavo_ui::NodeId node, double origin_x, double origin_y) override {
    rect = node_rect(tree, node, origin_x, origin_y);
    layout_stale = false;
    for (std::size_t i = 0; i < items.size() && i < item_nodes.size(); ++i) {
      const auto line = tree.layout(item_nodes[i]);
      const double room = rect.height() - (line ? line->size.height : 0.0);
      items[i]->apply_layout(tree, item_nodes[i], rect.x0, rect.y0 + room / 2);
    }
  }

  // Unless the layout is already stale, each check calls the source, so a changed line is noticed
  // without a message to the band.
  bool is_layout_dirty() const override { return layout_stale || line_now() != shown || children_dirty(); }
  bool needs_redraw() const override {
    return redraw || std::ranges::any_of(items, [](const auto& item) { return item->needs_redraw(); });
  }
  std::string_view type_name() const override { return "PageLineBand"; }

private:
  std::optional<std::string> line_now() const { return source ? source() : std::nullopt; }

  bool children_dirty() const {
    return std::ranges::any_of(items, [](const auto& item) { return item->is_layout_dirty(); });
  }

  void take_line() {
    auto line = line_now();
    // An equal line keeps its caption widget, so a layout run for another reason rebuilds nothing.
    if (line == shown) {
      return;
    }
    shown = std::move(line);
    items.clear();
    // apply_layout pairs items and nodes by index, so the two lists are emptied together.
    item_nodes.clear();
    structure_changed = true;
    layout_stale = true;
    redraw = true;
    if (shown) {
      add_child(caption_text(*shown));
    }
  }

  PageLineSource source;
  double height;
  std::optional<std::string> shown;
};

} // namespace

std::unique_ptr<kavo_ui::Widget> page_line_band(PageLineSource source, double height) {
  return std::make_unique<PageLineBand>(std::move(source), height);
}

} // namespace settings
