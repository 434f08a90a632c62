/*
 * Lays out a tree of nodes with a flexbox pass over a flat vector in which a node's id is its
 * index plus one. compute_layout drops the previous results, sizes the root and hands it to a
 * Solver that works down the tree: solve sizes a node's children, asking measure about the content
 * below them, and place then positions them. Results stay in the nodes, as locations relative to
 * the parent, and the rect queries add them up along the parent links. Edits to style, children or
 * scroll offset show only after compute_layout runs again.
 */
#include <kavo_ui/layout.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavo_ui {

namespace {

// Stands for a missing max size. Clamping against it leaves a value as it is, since min(v,
// infinity) is v, so items without a max need no separate case.
constexpr double unbounded = std::numeric_limits<double>::infinity();
// Free space smaller than this is rounding noise, not space to distribute.
constexpr double epsilon = 1e-9;

// A points or percent value, or none for auto, a missing percent base and
// anything that is not a finite number; never negative.
std::optional<double> resolve(const Dimension& d, std::optional<double> base) {
  double v = 0.0;
  switch (d.kind) {
  case Dimension::Kind::Auto:
    return std::nullopt;
  case Dimension::Kind::Points:
    v = d.value;
    break;
  case Dimension::Kind::Percent:
    if (!base) {
      return std::nullopt;
    }
    // 25 percent of a base of 200 gives 50. For a child the base is the parent's inner size, which
    // is unknown while an auto parent is measured; the percentage then counts as auto, not as
    // zero.
    v = *base * d.value / 100.0;
    break;
  }
  if (!std::isfinite(v)) {
    return std::nullopt;
  }
  return std::max(v, 0.0);
}

std::optional<double> minus(std::optional<double> v, double amount) {
  if (!v) {
    return std::nullopt;
  }
  return std::max(*v - amount, 0.0);
}

// Tightens an available size by a max. An unknown size with a max of 300 becomes 300; with no max
// either it stays none, so infinity is not passed on as a real bound.
std::optional<double> at_most(std::optional<double> v, double limit) {
  if (!v) {
    return limit == unbounded ? std::nullopt : std::optional<double>(limit);
  }
  return std::min(*v, limit);
}

double clamp_size(double v, double lo, double hi) {
  // A max below the min gives way to the min, as in CSS.
  return std::max(std::min(v, hi), lo);
}

bool is_row(const LayoutStyle& s) {
  return s.direction == FlexDirection::Row;
}

} // namespace

std::string LayoutError::display() const {
  std::string kind_text;
  switch (kind) {
  case Kind::CreationRefused:
    kind_text = "layout node could not be created";
    break;
  case Kind::UnknownNode:
    kind_text = "unknown layout node";
    break;
  case Kind::InvalidChild:
    kind_text = "invalid layout child";
    break;
  }
  return detail.empty() ? kind_text : kind_text + ": " + detail;
}

// The flexbox pass over one computation. `measure` answers a node's outer
// size from its content for the dimensions its parent has not fixed;
// `place` positions the children of a node whose size is final.
class LayoutTree::Solver {
public:
  // Gives each existing node one cache list, indexed like tree.nodes. The node count must not
  // change while the solver is at work: the lists are not resized, and references into tree.nodes
  // are held across recursive calls.
  Solver(LayoutTree& tree, TextMeasurer& text, float scale) : tree(tree), text(text), scale(scale) {
    cache.resize(tree.nodes.size());
  }

  // Known outer sizes and available outer space.
  struct Request {
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> available_width;
    std::optional<double> available_height;
    friend bool operator==(const Request&, const Request&) = default;
  };

  // Answers from the request alone when both sizes are fixed, then from the node's cache, and last
  // by measuring. The node's own width, height, min and max are not looked at here; size_item
  // resolves them and the callers apply them.
  Size measure(NodeId id, const Request& request) {
    if (request.width && request.height) {
      return Size{*request.width, *request.height};
    }
    auto& entries = cache[id.value - 1];
    for (const auto& entry : entries) {
      if (entry.request == request) {
        return entry.size;
      }
    }
    Size size = measure_uncached(id, request);
    // Drops the oldest entry once the list is full. A node is asked several different questions in
    // one pass, for its basis, its smallest size and its cross size, and they can come back when
    // an ancestor is solved again.
    if (entries.size() >= max_cache_entries) {
      entries.erase(entries.begin());
    }
    entries.push_back(CacheEntry{request, size});
    return size;
  }

  // Expects the node's location in computed already: it is kept, while size, content size and
  // scroll offset are replaced. Parents are finished before their children, because a child's
  // final size comes from solving the parent at its final size.
  void place(NodeId id, Size size) {
    auto& node = tree.nodes[id.value - 1];
    const auto& s = node.style;
    Layout own = node.computed.value_or(Layout{});
    own.size = size;
    if (node.children.empty()) {
      own.content_size = size;
      own.scroll_offset = Point{};
      node.computed = own;
      return;
    }
    double inner_w = std::max(size.width - s.padding.left - s.padding.right, 0.0);
    double inner_h = std::max(size.height - s.padding.top - s.padding.bottom, 0.0);
    // Both inner sizes are known now, so percentages resolve and free space can be handed out.
    // Measuring the same children earlier may have run without these sizes and given other
    // numbers, so they are solved again.
    Flex flex = solve(id, inner_w, inner_h, inner_w, inner_h);

    bool row = is_row(s);
    double content_w = (row ? flex.content_main : flex.content_cross) + s.padding.left + s.padding.right;
    double content_h = (row ? flex.content_cross : flex.content_main) + s.padding.top + s.padding.bottom;
    Point offset;
    if (s.overflow == Overflow::Scroll) {
      // Limits the request to what there is to scroll: content 300 wide in a box of 200 allows 0
      // to 100, so a request of 150 becomes 100. requested_scroll is not rewritten, so the 150
      // applies again once the content is wide enough.
      offset.x = clamp_size(node.requested_scroll.x, 0.0, std::max(content_w - size.width, 0.0));
      offset.y = clamp_size(node.requested_scroll.y, 0.0, std::max(content_h - size.height, 0.0));
    }
    own.content_size = Size{content_w, content_h};
    own.scroll_offset = offset;
    node.computed = own;

    double cross_start = (row ? s.padding.top : s.padding.left);
    double inner_cross = row ? inner_h : inner_w;
    double gap = row ? s.column_gap : s.row_gap;
    // An unwrapped container has no stored lines. One line spanning its whole inner cross size
    // makes centre and end alignment work against the container, not against its largest item.
    if (flex.lines.empty()) {
      flex.lines.push_back(Line{0, flex.items.size(), 0.0, inner_cross});
    }
    // Copy: placing a child writes into tree.nodes, which node refers into.
    std::vector<NodeId> children = node.children;
    for (const Line& line : flex.lines) {
      double cursor = (row ? s.padding.left : s.padding.top);
      for (std::size_t i = line.begin; i < line.end; ++i) {
        const Item& item = flex.items[i];
        double cross_pos = cross_start + line.cross_start;
        // Other alignments keep the line's start. In a line of 100, an item of 40 sits 30 in when
        // centred and 60 in at the end; an item larger than its line gets a negative shift and
        // sticks out before the start.
        if (item.align == Align::Center) {
          cross_pos += (line.cross - item.cross) / 2.0;
        } else if (item.align == Align::End) {
          cross_pos += line.cross - item.cross;
        }
        Point location = row ? Point{cursor, cross_pos} : Point{cross_pos, cursor};
        location.x -= offset.x;
        location.y -= offset.y;
        Size child_size = row ? Size{item.main, item.cross} : Size{item.cross, item.main};
        auto& child = tree.nodes[children[i].value - 1];
        // Must come before the recursive call, because place reads the location back from computed
        // and would otherwise keep a default one.
        child.computed = Layout{location, child_size, child_size, Point{}};
        place(children[i], child_size);
        cursor += item.main + gap;
      }
    }
  }

private:
  struct CacheEntry {
    Request request;
    Size size;
  };
  static constexpr std::size_t max_cache_entries = 6;

  struct Item {
    Align align = Align::Stretch;
    std::optional<double> definite_main;
    std::optional<double> definite_cross;
    // Stays optional because a min that is set, even to 0, replaces the content-based minimum in
    // automatic_min_main, while none falls back to the content.
    std::optional<double> explicit_min_main;
    double max_main = unbounded;
    double min_cross = 0.0;
    double max_cross = unbounded;
    // The cross size assumed while looking for the main size: the item's own, or the stretched one
    // if the container's cross size is known. With none, measure is left to find it.
    std::optional<double> cross_for_basis;
    double hypothetical = 0.0;
    double grow = 0.0;
    double shrink = 0.0;
    bool scrolls = false;
    double main = 0.0;
    double cross = 0.0;
  };

  // The items [begin, end) of one line, its offset from the content's cross
  // start and its cross size.
  struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    double cross_start = 0.0;
    double cross = 0.0;
  };

  struct Flex {
    std::vector<Item> items;
    // Empty: one line as wide as the container's cross size.
    std::vector<Line> lines;
    double content_main = 0.0;
    double content_cross = 0.0;
  };

  Size measure_uncached(NodeId id, const Request& request) {
    const auto& node = tree.nodes[id.value - 1];
    const auto& s = node.style;
    double pad_w = s.padding.left + s.padding.right;
    double pad_h = s.padding.top + s.padding.bottom;
    // Requests hold outer sizes, while solve and the measure functions work inside the padding: a
    // known width of 100 with 10 on each side leaves 80. A known size also serves as the available
    // one.
    auto inner_w = minus(request.width, pad_w);
    auto inner_h = minus(request.height, pad_h);
    auto avail_w = inner_w ? inner_w : minus(request.available_width, pad_w);
    auto avail_h = inner_h ? inner_h : minus(request.available_height, pad_h);

    Size content;
    if (!node.children.empty()) {
      Flex flex = solve(id, inner_w, inner_h, avail_w, avail_h);
      content = is_row(s) ? Size{flex.content_main, flex.content_cross} : Size{flex.content_cross, flex.content_main};
    } else if (node.measure) {
      MeasureContext ctx(text, scale);
      ctx.known_width = inner_w;
      ctx.known_height = inner_h;
      ctx.available_width = avail_w;
      ctx.available_height = avail_h;
      content = node.measure(ctx);
      if (!std::isfinite(content.width) || content.width < 0.0) {
        content.width = 0.0;
      }
      if (!std::isfinite(content.height) || content.height < 0.0) {
        content.height = 0.0;
      }
    }
    return Size{request.width.value_or(content.width + pad_w), request.height.value_or(content.height + pad_h)};
  }

  // Sizes the children of `id` on both axes. Inner sizes are the node's own
  // (none while measuring an auto dimension); available sizes bound content.
  Flex solve(NodeId id,
             std::optional<double> inner_w,
             std::optional<double> inner_h,
             std::optional<double> avail_w,
             std::optional<double> avail_h) {
    const auto& node = tree.nodes[id.value - 1];
    const LayoutStyle s = node.style;
    const std::vector<NodeId> children = node.children;
    bool row = is_row(s);
    bool scrolls = s.overflow == Overflow::Scroll;
    auto inner_main = row ? inner_w : inner_h;
    auto inner_cross = row ? inner_h : inner_w;
    auto avail_main = row ? avail_w : avail_h;
    auto avail_cross = inner_cross ? inner_cross : (row ? avail_h : avail_w);
    // A scroll container gives its children all the room they want along
    // its main axis; the flexible space is only a bounded container's.
    auto flex_main = scrolls ? std::nullopt : inner_main;
    auto child_avail_main = scrolls ? std::nullopt : avail_main;
    double gap = row ? s.column_gap : s.row_gap;

    Flex flex;
    flex.items.reserve(children.size());
    for (NodeId child : children) {
      flex.items.push_back(size_item(child, s, row, inner_main, inner_cross, child_avail_main, avail_cross));
    }
    // A wrapping container breaks at its own width, or while it is being
    // measured, at the width it may take.
    std::optional<double> limit = flex_main ? flex_main : child_avail_main;
    if (s.wrap && !scrolls && limit) {
      flex.lines = break_lines(children, row, flex.items, *limit, gap);
      // No lines means that everything fits unflexed, and one line that it fits once shrunk. Both
      // take the unwrapped path below, where a stretched item fills the container's cross size if
      // that is known, not just the line's.
      if (flex.lines.size() > 1) {
        double line_gap = row ? s.row_gap : s.column_gap;
        solve_lines(children, row, flex, flex_main, *limit, gap, line_gap, avail_cross);
        return flex;
      }
      flex.lines.clear();
    }
    double gaps = children.empty() ? 0.0 : gap * static_cast<double>(children.size() - 1);
    // Must be set before flexing, because grow and shrink read main for the items that take no
    // part. It is also the final size when the flexible space is unknown, as in a scroll
    // container.
    for (auto& item : flex.items) {
      item.main = item.hypothetical;
    }
    if (flex_main) {
      fit_main(children, row, flex.items, *flex_main - gaps, true);
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
      auto& item = flex.items[i];
      if (item.definite_cross) {
        item.cross = clamp_size(*item.definite_cross, item.min_cross, item.max_cross);
      } else if (item.align == Align::Stretch && inner_cross) {
        item.cross = clamp_size(*inner_cross, item.min_cross, item.max_cross);
      } else {
        // Runs after the main sizes are settled, since the cross size can depend on them, as the
        // height of wrapped text depends on its width.
        item.cross = measured_cross(children[i], row, item, avail_cross);
      }
      flex.content_main += item.main;
      flex.content_cross = std::max(flex.content_cross, item.cross);
    }
    flex.content_main += gaps;
    return flex;
  }

  // Grows or shrinks the items to the space; with `may_grow` off, only
  // shrinks them into it.
  void fit_main(std::span<const NodeId> children, bool row, std::span<Item> items, double space, bool may_grow) {
    double used = 0.0;
    for (const auto& item : items) {
      used += item.hypothetical;
    }
    // The space comes without its gaps. Items of 100 and 150 in a space of 300 leave 50 to grow
    // into; in a space of 200 they are 50 over and shrink.
    double free = space - used;
    if (free > epsilon && may_grow) {
      grow(items, space);
    } else if (free < -epsilon) {
      shrink(children, row, items, space);
    }
  }

  double measured_cross(NodeId child, bool row, const Item& item, std::optional<double> avail_cross) {
    Request r;
    (row ? r.width : r.height) = item.main;
    (row ? r.available_height : r.available_width) = at_most(avail_cross, item.max_cross);
    Size measured = measure(child, r);
    return clamp_size(row ? measured.height : measured.width, item.min_cross, item.max_cross);
  }

  // Greedy lines: an item joins the line while the line's items still fit
  // at their smallest sizes; a line always takes at least one item.
  std::vector<Line>
  break_lines(std::span<const NodeId> children, bool row, std::span<const Item> items, double limit, double gap) {
    std::vector<Line> lines;
    double natural = 0.0;
    for (const auto& item : items) {
      natural += item.hypothetical;
    }
    // Tests the unshrunk sizes first, so breaking is considered only when they overflow. The empty
    // check has to come first, as size() - 1 on an unsigned zero wraps around to a huge number.
    if (items.empty() || natural + gap * static_cast<double>(items.size() - 1) <= limit + epsilon) {
      return lines;
    }
    Line line;
    double used = 0.0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Items that can shrink count with their minimum, so a line is shrunk before it is broken.
      // The others count with their full size.
      double smallest = items[i].shrink > 0.0 ? automatic_min_main(children[i], row, items[i]) : items[i].hypothetical;
      // With a limit of 100, a gap of 10 and three items whose smallest size is 40, the first two
      // use 90 and the third would make 140, so the lines are [0, 2) and [2, 3). The test on
      // line.begin gives an item larger than the limit a line of its own and keeps empty lines
      // out.
      if (i > line.begin && used + gap + smallest > limit + epsilon) {
        line.end = i;
        lines.push_back(line);
        line = Line{i, i, 0.0, 0.0};
        used = smallest;
      } else {
        used += (i > line.begin ? gap : 0.0) + smallest;
      }
    }
    line.end = items.size();
    lines.push_back(line);
    return lines;
  }

  // Sizes each line on its own: its items flex within the line, the line is
  // as tall (on the cross axis) as its tallest item, and the lines stack.
  void solve_lines(std::span<const NodeId> children,
                   bool row,
                   Flex& flex,
                   std::optional<double> flex_main,
                   double limit,
                   double gap,
                   double line_gap,
                   std::optional<double> avail_cross) {
    double cross_cursor = 0.0;
    for (auto& line : flex.lines) {
      // Both spans cover the same range, so one index names the same child in each. The unsigned
      // subtraction for the gaps relies on break_lines leaving no line empty.
      std::span<Item> items(flex.items.data() + line.begin, line.end - line.begin);
      std::span<const NodeId> nodes = children.subspan(line.begin, line.end - line.begin);
      double gaps = gap * static_cast<double>(items.size() - 1);
      for (auto& item : items) {
        item.main = item.hypothetical;
      }
      // Only a container of known size hands out free space.
      fit_main(nodes, row, items, flex_main.value_or(limit) - gaps, flex_main.has_value());
      double line_main = gaps;
      line.cross = 0.0;
      for (std::size_t i = 0; i < items.size(); ++i) {
        auto& item = items[i];
        item.cross = item.definite_cross ? clamp_size(*item.definite_cross, item.min_cross, item.max_cross)
                                         : measured_cross(nodes[i], row, item, avail_cross);
        line_main += item.main;
        line.cross = std::max(line.cross, item.cross);
      }
      // Needs a second pass, as the line's cross size is known only after its items have been
      // measured. Main sizes are not worked out again for the stretched items.
      for (auto& item : items) {
        if (item.align == Align::Stretch && !item.definite_cross) {
          item.cross = clamp_size(line.cross, item.min_cross, item.max_cross);
        }
      }
      line.cross_start = cross_cursor;
      // Lines of 20 and 30 with a gap of 5 start at 0 and 25. The cursor ends at 60, and the
      // trailing gap comes off after the loop, which leaves 55.
      cross_cursor += line.cross + line_gap;
      flex.content_main = std::max(flex.content_main, line_main);
    }
    flex.content_cross = cross_cursor - line_gap;
  }

  // Turns a child's style into an Item and finds its main size before flexing. While the parent's
  // inner size is unknown, its percentages fall back to auto, to no min and to no max.
  Item size_item(NodeId child,
                 const LayoutStyle& parent,
                 bool row,
                 std::optional<double> inner_main,
                 std::optional<double> inner_cross,
                 std::optional<double> avail_main,
                 std::optional<double> avail_cross) {
    const auto& cs = tree.nodes[child.value - 1].style;
    Item item;
    item.align = cs.align_self.value_or(parent.align_items);
    item.grow = std::isfinite(cs.flex_grow) ? std::max(cs.flex_grow, 0.0) : 0.0;
    item.shrink = std::isfinite(cs.flex_shrink) ? std::max(cs.flex_shrink, 0.0) : 0.0;
    item.scrolls = cs.overflow == Overflow::Scroll;
    item.definite_main = resolve(row ? cs.width : cs.height, inner_main);
    item.definite_cross = resolve(row ? cs.height : cs.width, inner_cross);
    item.explicit_min_main = resolve(row ? cs.min_width : cs.min_height, inner_main);
    item.max_main = resolve(row ? cs.max_width : cs.max_height, inner_main).value_or(unbounded);
    item.min_cross = resolve(row ? cs.min_height : cs.min_width, inner_cross).value_or(0.0);
    item.max_cross = resolve(row ? cs.max_height : cs.max_width, inner_cross).value_or(unbounded);

    if (item.definite_cross) {
      item.cross_for_basis = clamp_size(*item.definite_cross, item.min_cross, item.max_cross);
    } else if (item.align == Align::Stretch && inner_cross) {
      item.cross_for_basis = clamp_size(*inner_cross, item.min_cross, item.max_cross);
    }

    double basis = 0.0;
    if (item.definite_main) {
      basis = *item.definite_main;
    } else {
      // Leaves the main size open, so the answer is what the content wants. The max narrows the
      // room offered, so content can adapt to it here and is not merely cut back by the clamp
      // below.
      Request r;
      (row ? r.height : r.width) = item.cross_for_basis;
      (row ? r.available_width : r.available_height) = at_most(avail_main, item.max_main);
      (row ? r.available_height : r.available_width) = avail_cross;
      Size measured = measure(child, r);
      basis = row ? measured.width : measured.height;
    }
    item.hypothetical = clamp_size(basis, item.explicit_min_main.value_or(0.0), item.max_main);
    return item;
  }

  // Hands out the positive free space by grow factor; an item that reaches
  // its max keeps it and the rest goes round again.
  static void grow(std::span<Item> items, double space) {
    std::vector<bool> frozen(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      frozen[i] = items[i].grow <= 0.0;
    }
    // Each round that goes on freezes at least one more item, which bounds the loop. Example:
    // space 300, two items of 50 with factor 1, the first with a max of 80. Round one aims at 150
    // each and freezes the first at 80; round two has 300 - 130 = 170 free and gives the second
    // 220.
    for (std::size_t round = 0; round <= items.size(); ++round) {
      double used = 0.0;
      double total_grow = 0.0;
      for (std::size_t i = 0; i < items.size(); ++i) {
        used += frozen[i] ? items[i].main : items[i].hypothetical;
        total_grow += frozen[i] ? 0.0 : items[i].grow;
      }
      double free = space - used;
      if (total_grow <= 0.0 || free <= 0.0) {
        return;
      }
      bool clamped = false;
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (frozen[i]) {
          continue;
        }
        // Factors count relative to their sum, so a lone item with a factor of 0.5 still takes all
        // the free space.
        double target = items[i].hypothetical + free * items[i].grow / total_grow;
        items[i].main = std::min(target, items[i].max_main);
        if (target > items[i].max_main) {
          frozen[i] = true;
          clamped = true;
        }
      }
      if (!clamped) {
        return;
      }
    }
  }

  // Takes the missing space from the items in proportion to shrink × size,
  // none below its minimum: an explicit min size, else the smallest size its
  // content allows (0 for a scroll container).
  void shrink(std::span<const NodeId> children, bool row, std::span<Item> items, double space) {
    std::vector<double> min_main(items.size());
    std::vector<bool> frozen(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      min_main[i] = automatic_min_main(children[i], row, items[i]);
      // An item already at its minimum starts frozen. The remaining ones have a size above 0, so
      // total_scaled is positive while one of them is left.
      frozen[i] = items[i].shrink <= 0.0 || items[i].hypothetical <= min_main[i];
    }
    // Example: space 240, items of 200 and 100 with factor 1 and minimums 0 and 90. Round one
    // misses 60 and aims at 160 and 80, so the second freezes at 90; round two misses 50 and the
    // first ends at 150. Once all items are frozen the loop stops, and what is still missing
    // becomes overflow.
    for (std::size_t round = 0; round <= items.size(); ++round) {
      double used = 0.0;
      double total_scaled = 0.0;
      for (std::size_t i = 0; i < items.size(); ++i) {
        used += frozen[i] ? items[i].main : items[i].hypothetical;
        total_scaled += frozen[i] ? 0.0 : items[i].shrink * items[i].hypothetical;
      }
      double missing = used - space;
      if (total_scaled <= 0.0 || missing <= 0.0) {
        return;
      }
      bool clamped = false;
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (frozen[i]) {
          continue;
        }
        double target = items[i].hypothetical - missing * items[i].shrink * items[i].hypothetical / total_scaled;
        items[i].main = std::max(target, min_main[i]);
        if (target < min_main[i]) {
          frozen[i] = true;
          clamped = true;
        }
      }
      if (!clamped) {
        return;
      }
    }
  }

  // The result does not exceed hypothetical, so shrinking cannot enlarge an item. An explicit min
  // wins over the content, even if the content needs more.
  double automatic_min_main(NodeId child, bool row, const Item& item) {
    if (item.explicit_min_main) {
      return std::min(*item.explicit_min_main, item.hypothetical);
    }
    if (item.scrolls) {
      return 0.0;
    }
    Request r;
    (row ? r.height : r.width) = item.cross_for_basis;
    (row ? r.available_width : r.available_height) = 0.0;
    Size smallest = measure(child, r);
    double content_min = row ? smallest.width : smallest.height;
    // A set size caps the content minimum: if the content needs 80, a width of 50 gives a minimum
    // of 50, and a width of 200 gives 80.
    if (item.definite_main) {
      content_min = std::min(content_min, *item.definite_main);
    }
    return std::min(content_min, item.hypothetical);
  }

  LayoutTree& tree;
  TextMeasurer& text;
  float scale;
  // Lives only as long as the solver, which compute_layout builds anew, so no entry outlasts a
  // change of style or children.
  std::vector<std::vector<CacheEntry>> cache;
};

// The new node count becomes the id, so the first node is 1 and 0 stays free to mean no node.
// Appending may move the vector's storage, so a pointer from find or style must not be kept across
// this call.
std::expected<NodeId, LayoutError> LayoutTree::create(const LayoutStyle& style, MeasureFunction measure) {
  if (creations_left) {
    if (*creations_left == 0) {
      return std::unexpected(LayoutError{LayoutError::Kind::CreationRefused, "refused by the test seam"});
    }
    --*creations_left;
  }
  Node node;
  node.style = style;
  node.measure = std::move(measure);
  nodes.push_back(std::move(node));
  return NodeId{static_cast<std::uint64_t>(nodes.size())};
}

std::expected<NodeId, LayoutError> LayoutTree::new_leaf(const LayoutStyle& style) {
  return create(style, {});
}

std::expected<NodeId, LayoutError> LayoutTree::new_leaf_with_measure(const LayoutStyle& style,
                                                                     MeasureFunction measure) {
  return create(style, std::move(measure));
}

std::expected<NodeId, LayoutError> LayoutTree::new_with_children(const LayoutStyle& style,
                                                                 std::span<const NodeId> children) {
  // Check before creating, so a refused child list leaves no orphan node.
  if (auto checked = check_children(NodeId{}, children); !checked) {
    return std::unexpected(checked.error());
  }
  auto id = create(style, {});
  if (!id) {
    return id;
  }
  auto set = set_children(*id, children);
  if (!set) {
    return std::unexpected(set.error());
  }
  return id;
}

// Changes nothing. Children that already belong to node pass, so a list can be reordered or
// extended. An id of 0 stands for a node not created yet: a child with a parent is then refused,
// and the walk up ends at once.
std::expected<void, LayoutError> LayoutTree::check_children(NodeId node, std::span<const NodeId> children) const {
  for (std::size_t i = 0; i < children.size(); ++i) {
    NodeId child = children[i];
    const Node* c = find(child);
    if (c == nullptr) {
      return std::unexpected(LayoutError{LayoutError::Kind::UnknownNode, std::to_string(child.value)});
    }
    if (c->parent && *c->parent != node) {
      return std::unexpected(LayoutError{LayoutError::Kind::InvalidChild, "node already has a parent"});
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (children[j] == child) {
        return std::unexpected(LayoutError{LayoutError::Kind::InvalidChild, "node listed twice"});
      }
    }
    // The node itself, or one of its ancestors, cannot become its child.
    for (std::optional<NodeId> up = node; up && up->value != 0; up = find(*up)->parent) {
      // If A holds B, giving A to B starts the walk at B, climbs to A and stops here. A cycle let
      // through would keep the recursive passes and the parent walks from ending.
      if (*up == child) {
        return std::unexpected(LayoutError{LayoutError::Kind::InvalidChild, "child would contain its parent"});
      }
    }
  }
  return {};
}

std::expected<void, LayoutError> LayoutTree::set_children(NodeId node, std::span<const NodeId> children) {
  Node* n = find(node);
  if (n == nullptr) {
    return std::unexpected(LayoutError{LayoutError::Kind::UnknownNode, std::to_string(node.value)});
  }
  if (auto checked = check_children(node, children); !checked) {
    return checked;
  }
  // Runs after the check, so a refused list leaves the old links intact. Old children are released
  // before the new ones are linked: one in both lists gets its parent back, and a dropped one
  // lives on without a parent.
  for (NodeId old : n->children) {
    find(old)->parent.reset();
  }
  n->children.assign(children.begin(), children.end());
  for (NodeId child : children) {
    find(child)->parent = node;
  }
  return {};
}

std::expected<void, LayoutError> LayoutTree::add_child(NodeId parent, NodeId child) {
  Node* p = find(parent);
  if (p == nullptr) {
    return std::unexpected(LayoutError{LayoutError::Kind::UnknownNode, std::to_string(parent.value)});
  }
  // Works on a copy, so a child that set_children refuses leaves the parent's own list as it was.
  std::vector<NodeId> children = p->children;
  children.push_back(child);
  return set_children(parent, children);
}

std::expected<void, LayoutError> LayoutTree::set_style(NodeId node, const LayoutStyle& style) {
  Node* n = find(node);
  if (n == nullptr) {
    return std::unexpected(LayoutError{LayoutError::Kind::UnknownNode, std::to_string(node.value)});
  }
  n->style = style;
  return {};
}

std::expected<void, LayoutError> LayoutTree::set_measure(NodeId node, MeasureFunction measure) {
  Node* n = find(node);
  if (n == nullptr) {
    return std::unexpected(LayoutError{LayoutError::Kind::UnknownNode, std::to_string(node.value)});
  }
  n->measure = std::move(measure);
  return {};
}

std::expected<void, LayoutError> LayoutTree::set_scroll_offset(NodeId node, Point offset) {
  Node* n = find(node);
  if (n == nullptr) {
    return std::unexpected(LayoutError{LayoutError::Kind::UnknownNode, std::to_string(node.value)});
  }
  // Kept even if negative or too far, because the scroll range is known only in place, which does
  // the limiting. Only NaN and infinity turn into 0 here.
  n->requested_scroll = Point{std::isfinite(offset.x) ? offset.x : 0.0, std::isfinite(offset.y) ? offset.y : 0.0};
  return {};
}

std::expected<void, LayoutError>
LayoutTree::compute_layout(NodeId root, Size available, TextMeasurer& text, float scale) {
  Node* r = find(root);
  if (r == nullptr) {
    return std::unexpected(LayoutError{LayoutError::Kind::UnknownNode, std::to_string(root.value)});
  }
  // Clears every node, not just those under root, so nodes outside this computation report no
  // layout rather than an old one.
  for (auto& node : nodes) {
    node.computed.reset();
  }
  auto finite = [](double v) { return std::isfinite(v) ? std::max(v, 0.0) : 0.0; };
  Size avail{finite(available.width), finite(available.height)};
  const auto& s = r->style;
  // The root's content is not measured: an auto size fills the available space, and percentages
  // refer to it.
  double width = resolve(s.width, avail.width).value_or(avail.width);
  double height = resolve(s.height, avail.height).value_or(avail.height);
  width = clamp_size(
      width, resolve(s.min_width, avail.width).value_or(0.0), resolve(s.max_width, avail.width).value_or(unbounded));
  height = clamp_size(height,
                      resolve(s.min_height, avail.height).value_or(0.0),
                      resolve(s.max_height, avail.height).value_or(unbounded));
  // Sets the root's origin ahead of place, which keeps the location it finds.
  r->computed = Layout{Point{}, Size{width, height}, Size{width, height}, Point{}};
  Solver solver(*this, text, scale);
  solver.place(root, Size{width, height});
  return {};
}

bool LayoutTree::contains(NodeId node) const {
  return find(node) != nullptr;
}

const LayoutStyle* LayoutTree::style(NodeId node) const {
  const Node* n = find(node);
  return n == nullptr ? nullptr : &n->style;
}

std::span<const NodeId> LayoutTree::children(NodeId node) const {
  const Node* n = find(node);
  if (n == nullptr) {
    return {};
  }
  return n->children;
}

std::optional<NodeId> LayoutTree::parent(NodeId node) const {
  const Node* n = find(node);
  return n == nullptr ? std::nullopt : n->parent;
}

std::optional<Layout> LayoutTree::layout(NodeId node) const {
  const Node* n = find(node);
  return n == nullptr ? std::nullopt : n->computed;
}

std::optional<Rect> LayoutTree::absolute_rect(NodeId node) const {
  const Node* n = find(node);
  if (n == nullptr || !n->computed) {
    return std::nullopt;
  }
  Point origin = n->computed->location;
  // Locations already have the parent's scroll offset taken off, so adding them is enough. A child
  // 50 down in a parent scrolled by 30 is stored at 20; with the parent itself at 20, it ends up
  // at 40.
  for (auto up = n->parent; up; up = find(*up)->parent) {
    const Node* p = find(*up);
    // Reached when the layout was computed from a node that has a parent: the ancestors above it
    // hold no result, so the position is unknown.
    if (!p->computed) {
      return std::nullopt;
    }
    origin.x += p->computed->location.x;
    origin.y += p->computed->location.y;
  }
  return Rect::from_origin_size(origin, n->computed->size);
}

std::optional<Rect> LayoutTree::visible_rect(NodeId node) const {
  auto rect = absolute_rect(node);
  if (!rect) {
    return std::nullopt;
  }
  for (auto up = parent(node); up; up = parent(*up)) {
    const Node* p = find(*up);
    if (p->style.overflow == Overflow::Scroll) {
      // The dereference relies on the check above: absolute_rect succeeded for the node, so its
      // ancestors have results too. Each scrolling ancestor clips to its outer rect, padding
      // included; the node's own overflow plays no part.
      rect = rect->intersect(*absolute_rect(*up));
    }
  }
  return rect;
}

void LayoutTree::clear() {
  // Numbering starts again at 1, so an id from before must not be used afterwards: it may name a
  // new node.
  nodes.clear();
}

LayoutTree::Node* LayoutTree::find(NodeId node) {
  if (node.value == 0 || node.value > nodes.size()) {
    return nullptr;
  }
  return &nodes[node.value - 1];
}

const LayoutTree::Node* LayoutTree::find(NodeId node) const {
  if (node.value == 0 || node.value > nodes.size()) {
    return nullptr;
  }
  return &nodes[node.value - 1];
}

Widget* WidgetRegistry::widget(NodeId node) const {
  auto it = widgets.find(node.value);
  return it == widgets.end() ? nullptr : it->second;
}

// Scans the whole map, because it is keyed by node, and returns none for a widget that is not
// registered.
std::optional<NodeId> WidgetRegistry::node_of(const Widget* widget) const {
  std::optional<NodeId> found;
  for (const auto& [node, w] : widgets) {
    // The smallest node id wins, so the answer does not depend on hashing.
    if (w == widget && (!found || node < found->value)) {
      found = NodeId{node};
    }
  }
  return found;
}

} // namespace kavo_ui
