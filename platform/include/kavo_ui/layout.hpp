#pragma once
// The layout tree: a small flexbox engine. Widgets create nodes from styles
// in `build_layout`, the frame loop computes the tree for the window's size,
// and widgets read their node's computed layout in `apply_layout`. The tree
// is rebuilt from scratch whenever layout is dirty, so clearing it is cheap.
//
// What the engine does: row and column direction; width and height as
// points, percent of the parent's inner size, or auto (content size);
// min/max width and height; padding; a gap between children on the main
// axis; flex grow and shrink; cross-axis alignment (start, center, end,
// stretch); scroll containers, whose children are laid out at their natural
// main-axis size, offset by the scroll position and clipped to the
// container; leaves sized by a measure function (text); wrapping onto
// further lines when the children do not fit side by side at their smallest.

#include <kavo_ui/fwd.hpp>
#include <kavo_ui/geometry.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavo_ui {

class TextMeasurer;

struct Dimension {
  enum class Kind : std::uint8_t { Auto, Points, Percent };
  Kind kind = Kind::Auto;
  double value = 0.0; // points, or percent (100 = the parent's whole inner size)

  static constexpr Dimension automatic() { return Dimension{}; }
  static constexpr Dimension points(double v) { return Dimension{Kind::Points, v}; }
  static constexpr Dimension percent(double v) { return Dimension{Kind::Percent, v}; }

  bool is_auto() const { return kind == Kind::Auto; }
  friend bool operator==(const Dimension&, const Dimension&) = default;
};

enum class FlexDirection : std::uint8_t { Row, Column };

// Where children sit on the cross axis. Stretch fills the container's cross
// size unless the child has a fixed cross size.
enum class Align : std::uint8_t { Start, Center, End, Stretch };

// Scroll: the children are laid out at their natural main-axis size and are
// visible only inside the container, offset by the node's scroll offset.
enum class Overflow : std::uint8_t { Visible, Scroll };

struct Edges {
  double left = 0.0;
  double right = 0.0;
  double top = 0.0;
  double bottom = 0.0;

  static constexpr Edges all(double v) { return Edges{v, v, v, v}; }
  static constexpr Edges symmetric(double horizontal, double vertical) {
    return Edges{horizontal, horizontal, vertical, vertical};
  }
  friend bool operator==(const Edges&, const Edges&) = default;
};

struct LayoutStyle {
  FlexDirection direction = FlexDirection::Row;
  Dimension width;
  Dimension height;
  Dimension min_width;
  Dimension min_height;
  Dimension max_width;
  Dimension max_height;
  Edges padding;
  double column_gap = 0.0; // between children of a row
  double row_gap = 0.0;    // between children of a column
  double flex_grow = 0.0;
  double flex_shrink = 1.0;
  Align align_items = Align::Stretch;
  std::optional<Align> align_self; // overrides the parent's align_items
  Overflow overflow = Overflow::Visible;
  // On: children that do not fit side by side at their smallest sizes
  // continue on a further line (the cross-axis gap apart), so a shrinkable
  // child shrinks first and a fixed one moves down rather than past the edge.
  bool wrap = false;

  static LayoutStyle row() { return LayoutStyle{}; }
  static LayoutStyle column() {
    LayoutStyle s;
    s.direction = FlexDirection::Column;
    return s;
  }
  friend bool operator==(const LayoutStyle&, const LayoutStyle&) = default;
};

// The computed layout of a node.
struct Layout {
  Point location;    // top-left corner relative to the parent's top-left corner
  Size size;         // outer size, padding included
  Size content_size; // the extent of the children, padding included
  Point scroll_offset;
  friend bool operator==(const Layout&, const Layout&) = default;
};

struct LayoutError {
  enum class Kind : std::uint8_t { CreationRefused, UnknownNode, InvalidChild };
  Kind kind = Kind::UnknownNode;
  std::string detail;

  std::string display() const;
};

// What a measure function (a leaf's `measure`) receives: the sizes the
// parent has already decided, the space available, and the text measurer.
// Sizes are inner sizes: the leaf's padding is added around the answer.
class MeasureContext {
public:
  MeasureContext(TextMeasurer& text, float scale) : measurer(&text), ui_scale(scale) {}

  std::optional<double> known_width;
  std::optional<double> known_height;
  // None: unbounded (the content's natural size). 0 asks for the smallest
  // size the content allows, such as the widest word of a text.
  std::optional<double> available_width;
  std::optional<double> available_height;

  TextMeasurer& text() const { return *measurer; }
  float scale() const { return ui_scale; }

private:
  TextMeasurer* measurer;
  float ui_scale;
};

// A leaf's content size. It must not change the tree it is measured in.
using MeasureFunction = std::function<Size(MeasureContext&)>;

// What `build_layout` receives besides the tree: the UI scale the tree is to
// apply itself (the frame loop draws the whole tree at the UI scale and
// passes 1) and the text measurer.
class LayoutContext {
public:
  LayoutContext(float scale, TextMeasurer& text) : ui_scale(scale), measurer(&text) {}
  float scale() const { return ui_scale; }
  TextMeasurer& text() const { return *measurer; }

private:
  float ui_scale;
  TextMeasurer* measurer;
};

class LayoutTree {
public:
  std::expected<NodeId, LayoutError> new_leaf(const LayoutStyle& style);
  std::expected<NodeId, LayoutError> new_leaf_with_measure(const LayoutStyle& style, MeasureFunction measure);
  std::expected<NodeId, LayoutError> new_with_children(const LayoutStyle& style, std::span<const NodeId> children);
  std::expected<NodeId, LayoutError> new_with_children(const LayoutStyle& style,
                                                       std::initializer_list<NodeId> children) {
    return new_with_children(style, std::span<const NodeId>(children.begin(), children.size()));
  }

  // Replaces the node's children. A child keeps one parent: giving it to a
  // second one, to itself or to one of its descendants is refused.
  std::expected<void, LayoutError> set_children(NodeId node, std::span<const NodeId> children);
  std::expected<void, LayoutError> add_child(NodeId parent, NodeId child);
  std::expected<void, LayoutError> set_style(NodeId node, const LayoutStyle& style);
  std::expected<void, LayoutError> set_measure(NodeId node, MeasureFunction measure);
  // The requested scroll position of a scroll container; compute_layout
  // clamps it to the scrollable range.
  std::expected<void, LayoutError> set_scroll_offset(NodeId node, Point offset);

  // Lays out the tree under `root` for the available size. A root whose
  // width or height is auto fills the available size. The root sits at (0, 0).
  std::expected<void, LayoutError> compute_layout(NodeId root, Size available, TextMeasurer& text, float scale = 1.0F);

  bool contains(NodeId node) const;
  const LayoutStyle* style(NodeId node) const;
  std::span<const NodeId> children(NodeId node) const;
  std::optional<NodeId> parent(NodeId node) const;
  // None for a node unknown to the tree or not under the last computed root.
  std::optional<Layout> layout(NodeId node) const;
  // The node's rectangle in the root's coordinates.
  std::optional<Rect> absolute_rect(NodeId node) const;
  // The part of absolute_rect that scroll containers above the node leave
  // visible (possibly empty).
  std::optional<Rect> visible_rect(NodeId node) const;

  std::size_t node_count() const { return nodes.size(); }
  // Drops every node. Ids start again from 1, so an id kept from before the
  // clear names whatever node gets it next. The creation refusal below stays.
  void clear();

  // Test seam: let the next `allowed` node creations succeed, then refuse
  // every later one with CreationRefused, until allow_all_creations.
  void refuse_creations_after(std::size_t allowed) { creations_left = allowed; }
  void allow_all_creations() { creations_left.reset(); }

private:
  struct Node {
    LayoutStyle style;
    std::vector<NodeId> children;
    std::optional<NodeId> parent;
    MeasureFunction measure;
    Point requested_scroll;
    std::optional<Layout> computed;
  };

  class Solver;

  std::expected<NodeId, LayoutError> create(const LayoutStyle& style, MeasureFunction measure);
  std::expected<void, LayoutError> check_children(NodeId node, std::span<const NodeId> children) const;
  Node* find(NodeId node);
  const Node* find(NodeId node) const;

  std::vector<Node> nodes;
  std::optional<std::size_t> creations_left;
};

// Maps layout nodes to the widgets that created them (non-owning).
class WidgetRegistry {
public:
  // `register` is a C++ keyword; this is the registry's register.
  void register_widget(NodeId node, Widget* widget) { widgets[node.value] = widget; }
  Widget* widget(NodeId node) const;
  std::optional<NodeId> node_of(const Widget* widget) const;
  std::size_t size() const { return widgets.size(); }
  void clear() { widgets.clear(); }

private:
  std::unordered_map<std::uint64_t, Widget*> widgets;
};

} // namespace kavo_ui
