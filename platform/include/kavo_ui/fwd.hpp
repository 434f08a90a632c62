#pragma once
// Forward declarations of the runtime records that the widget contract names
// in its signatures. Each is defined in its own header of this folder.

#include <compare>
#include <cstdint>

namespace kavo_ui {

// A node of the layout tree.
struct NodeId {
  std::uint64_t value = 0;
  friend auto operator<=>(const NodeId&, const NodeId&) = default;
};

class LayoutTree;    // layout.hpp: the flexbox tree, node styles and computed layouts
class LayoutContext; // layout.hpp: UI scale and what building a node needs
class MeasureContext;
struct LayoutStyle;
class WidgetRegistry; // layout.hpp: maps layout nodes to widgets

class Scene; // scene.hpp: the recorded drawing commands
class TextRenderer;
struct Theme;
struct PaintContext; // paint.hpp

struct Event; // event.hpp
class EventContext;

class StateDocument; // state_document.hpp
class SyncContext;

class Widget; // the widget contract

} // namespace kavo_ui
