#pragma once
// The application shell: a navigation column beside the content area, with
// an optional search field above the navigation.
//
// Wide arrangement: the sidebar (search field, then the navigation) of the
// sidebar width on the left, the content filling the rest. Narrow
// arrangement (when enabled and the shell is narrower than the breakpoint):
// a top bar with a menu button and the search field, and below it either
// the content or, after the menu button or typing a search, the
// navigation; a selection (`notify_selection`) shows the content again.
//
// Every part stays a child of the shell, hidden or not, so frame, sync,
// commit and resource-operation calls keep reaching the current pane; a
// hidden part is laid out to zero rectangles and not drawn.
//
// The window's notices stand over the content area, never over the
// navigation.

#include <kavo_ui/notice_area.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <kavo_ui/widgets/text_input.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kavo_ui {

class AppShell : public ParentWidget, public NoticeArea {
public:
  static constexpr double default_sidebar_width = 264.0;
  static constexpr double default_narrow_breakpoint = 720.0;
  static constexpr double top_bar_height = 56.0;

  AppShell(std::unique_ptr<Widget> nav, std::unique_ptr<Widget> content);

  AppShell& with_search(TextInput search) &;
  AppShell&& with_search(TextInput search) && { return std::move(with_search(std::move(search))); }
  AppShell& with_narrow_screen(bool enabled) &;
  AppShell&& with_narrow_screen(bool enabled) && { return std::move(with_narrow_screen(enabled)); }
  AppShell& with_sidebar_width(double width) &;
  AppShell&& with_sidebar_width(double width) && { return std::move(with_sidebar_width(width)); }
  AppShell& with_narrow_breakpoint(double width) &;
  AppShell&& with_narrow_breakpoint(double width) && { return std::move(with_narrow_breakpoint(width)); }
  AppShell& with_id(std::string_view id) &;
  AppShell&& with_id(std::string_view id) && { return std::move(with_id(id)); }

  void set_sidebar_width(double width);
  void set_narrow_breakpoint(double width);
  // Replaces the navigation column; the old one is dropped.
  void set_nav(std::unique_ptr<Widget> nav);
  // Replaces the content; the old content (the previous pane) is dropped.
  void set_content(std::unique_ptr<Widget> content);
  // A navigation entry was chosen: the narrow arrangement shows the content.
  void notify_selection();

  Widget* nav() const { return nav_part; }
  Widget* content() const { return content_part; }
  TextInput* search() const { return search_part; }
  Button* menu_button() const { return menu_part; }
  double sidebar_width() const { return sidebar; }
  double narrow_breakpoint() const { return breakpoint; }
  bool narrow_screen_enabled() const { return narrow_enabled; }
  // The arrangement of the last layout.
  bool is_narrow() const { return narrow_built; }
  // In the narrow arrangement, whether the navigation is shown.
  bool is_nav_open() const { return *nav_open; }
  Rect sidebar_rect() const { return sidebar_area; }
  Rect content_rect() const { return content_area; }
  // The content area while it is shown.
  std::optional<Rect> notice_area() const override;

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void draw_overlay(
      Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void handle_event(const Event& event, EventContext& context) override;
  std::string_view type_name() const override { return "AppShell"; }
  std::optional<std::string> id() const override { return widget_id; }
  bool needs_idle_sync() const override;
  bool needs_animation_frame() const override;
  bool take_structure_dirty() override;
  bool layout_needs_measure() const override;

private:
  void replace_part(Widget*& slot, std::unique_ptr<Widget> part);
  bool wants_narrow(double width) const;
  bool shows_nav() const { return !narrow_built || *nav_open; }
  bool shows_content() const { return !narrow_built || !*nav_open; }
  NodeId build_wide(LayoutTree& tree, NodeId search_node, NodeId nav_node, NodeId content_node);
  NodeId build_narrow(LayoutTree& tree, NodeId menu_node, NodeId search_node, NodeId nav_node, NodeId content_node);
  NodeId build_part(Widget* part, LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry);
  void grow_node(LayoutTree& tree, NodeId node, bool along_row);
  void arrangement_changed();

  Widget* nav_part = nullptr;
  Widget* content_part = nullptr;
  TextInput* search_part = nullptr;
  Button* menu_part = nullptr;
  std::optional<std::string> widget_id;
  double sidebar = default_sidebar_width;
  double breakpoint = default_narrow_breakpoint;
  bool narrow_enabled = false;
  bool narrow_built = false;
  // Shared with the menu button's click handler.
  std::shared_ptr<bool> nav_open = std::make_shared<bool>(false);
  bool nav_open_built = false;

  // Layout nodes of the last build that the shell made itself.
  NodeId side_node;
  NodeId search_box_node;
  NodeId bar_node;
  NodeId body_node;
  std::optional<NodeId> nav_node_built;
  std::optional<NodeId> content_node_built;
  std::optional<NodeId> search_node_built;
  std::optional<NodeId> menu_node_built;
  Rect sidebar_area;
  Rect content_area;
  Rect bar_area;
};

} // namespace kavo_ui
