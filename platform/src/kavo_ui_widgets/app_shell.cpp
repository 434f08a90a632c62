/*
 * Arranges a menu button, an optional search field, a navigation and a content widget in one of
 * two ways: a sidebar beside the content, or, on a narrow window, a top bar over either the
 * navigation or the content. build_layout() picks the arrangement from the width of the last
 * layout and records what it built; apply_layout() places the parts by that record and asks for
 * another build if the new width calls for the other arrangement. The open state of the navigation
 * sits behind a pointer shared with the menu button's handler, so it can change without the shell
 * being called. Handling events and taking the dirty flag therefore compare it with the state last
 * built.
 */
#include <kavo_ui/widgets/app_shell.hpp>

#include <kavo_ui/widgets/container.hpp>

#include <kavo_ui/scene.hpp>
#include <kavo_ui/theme.hpp>

#include <algorithm>
#include <cmath>

namespace kavo_ui {
namespace {

constexpr Edges search_padding{14.0, 14.0, 14.0, 10.0};
constexpr Edges bar_padding{12.0, 12.0, 10.0, 10.0};

// A missing part becomes an empty container, so the navigation and content slots always have a
// widget to build and replace.
std::unique_ptr<Widget> or_empty(std::unique_ptr<Widget> part) {
  return part ? std::move(part) : boxed(Container());
}

// NaN, infinite and negative widths give the fallback, while 0 is kept. A breakpoint of 0 thus
// turns the narrow arrangement off, as no width is both above and below 0.
double sane_width(double width, double fallback) {
  return std::isfinite(width) && width >= 0.0 ? width : fallback;
}

} // namespace

AppShell::AppShell(std::unique_ptr<Widget> nav, std::unique_ptr<Widget> content) {
  // The handler captures a copy of the nav_open pointer, not the shell, and only flips the value.
  // It marks nothing as changed; the comparison with nav_open_built picks the flip up later.
  auto menu = std::make_unique<Button>(
      Button("app_shell.menu", "\u2630").with_accessible_name("Show sections").with_click_handler([open = nav_open] {
        *open = !*open;
      }));
  // The raw pointers name the parts while the child list owns them, so each is read before its
  // widget is moved away.
  menu_part = menu.get();
  add_child(std::move(menu));
  auto nav_widget = or_empty(std::move(nav));
  nav_part = nav_widget.get();
  add_child(std::move(nav_widget));
  auto content_widget = or_empty(std::move(content));
  content_part = content_widget.get();
  add_child(std::move(content_widget));
}

AppShell& AppShell::with_search(TextInput search) & {
  auto field = std::make_unique<TextInput>(std::move(search));
  TextInput* raw = field.get();
  // A second search field takes the place of the first in the child list, which destroys the old
  // one and keeps the order of the children.
  auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.get() == search_part; });
  if (search_part != nullptr && found != items.end()) {
    *found = std::move(field);
  } else {
    // After the menu button, before the navigation: the focus order of the
    // screen.
    items.insert(items.begin() + 1, std::move(field));
  }
  // Set only now, because the lookup above needs the pointer to the old field.
  search_part = raw;
  arrangement_changed();
  return *this;
}

AppShell& AppShell::with_narrow_screen(bool enabled) & {
  if (narrow_enabled != enabled) {
    narrow_enabled = enabled;
    arrangement_changed();
  }
  return *this;
}

AppShell& AppShell::with_sidebar_width(double width) & {
  set_sidebar_width(width);
  return *this;
}

AppShell& AppShell::with_narrow_breakpoint(double width) & {
  set_narrow_breakpoint(width);
  return *this;
}

AppShell& AppShell::with_id(std::string_view id) & {
  widget_id = std::string(id);
  return *this;
}

void AppShell::set_sidebar_width(double width) {
  sidebar = sane_width(width, default_sidebar_width);
  arrangement_changed();
}

void AppShell::set_narrow_breakpoint(double width) {
  breakpoint = sane_width(width, default_narrow_breakpoint);
  arrangement_changed();
}

// Every change to the parts, widths or open state ends here. layout_stale stays set until the next
// apply_layout() and makes layout_needs_measure() answer true meanwhile.
void AppShell::arrangement_changed() {
  structure_changed = true;
  layout_stale = true;
  redraw = true;
}

void AppShell::replace_part(Widget*& slot, std::unique_ptr<Widget> part) {
  // The old widget must be found before slot is overwritten. Assigning over its entry destroys it
  // and keeps its position among the children, and so the order in which they are visited.
  auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.get() == slot; });
  slot = part.get();
  if (found != items.end()) {
    *found = std::move(part);
  } else {
    items.push_back(std::move(part));
  }
  arrangement_changed();
}

void AppShell::set_nav(std::unique_ptr<Widget> nav) {
  replace_part(nav_part, or_empty(std::move(nav)));
}

void AppShell::set_content(std::unique_ptr<Widget> content) {
  replace_part(content_part, or_empty(std::move(content)));
}

// Closes the navigation so that a narrow window goes back to the content. With the navigation
// already closed nothing is marked, and no new layout is asked for.
void AppShell::notify_selection() {
  if (*nav_open) {
    *nav_open = false;
    arrangement_changed();
  }
}

// A width of 0, as before the first layout, counts as wide. The breakpoint itself is wide too:
// with a breakpoint of 700, 699 is narrow and 700 is not.
bool AppShell::wants_narrow(double width) const {
  return narrow_enabled && width > 0.0 && width < breakpoint;
}

// Makes a part's own node fill the free space of the shell's column or row.
void AppShell::grow_node(LayoutTree& tree, NodeId node_id, bool along_row) {
  const LayoutStyle* current = tree.style(node_id);
  if (current == nullptr) {
    return;
  }
  // Works on a copy of the style, so what the part chose for itself stays apart from growth,
  // shrinking and one minimum. The minimum of 0 lets the part become smaller than its contents
  // along that axis; otherwise long contents would push the column or row past the window.
  LayoutStyle style = *current;
  style.flex_grow = 1.0;
  style.flex_shrink = 1.0;
  if (along_row) {
    style.min_width = Dimension::points(0.0);
  } else {
    style.min_height = Dimension::points(0.0);
  }
  (void)tree.set_style(node_id, style);
}

NodeId AppShell::build_part(Widget* part, LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) {
  return part == nullptr ? NodeId{} : part->build_layout(tree, context, registry);
}

NodeId AppShell::build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) {
  // These two record what the tree is made from. They stay as they are until the next build, so
  // later steps can tell that the width or the open state has moved on.
  narrow_built = wants_narrow(rect.width());
  nav_open_built = *nav_open;
  // All four parts are built in both arrangements, also those that will be hidden. Only the nodes
  // handed on to the root are attached and get a place.
  NodeId menu_node = build_part(menu_part, tree, context, registry);
  NodeId search_node = build_part(search_part, tree, context, registry);
  NodeId nav_node = build_part(nav_part, tree, context, registry);
  NodeId content_node = build_part(content_part, tree, context, registry);
  menu_node_built = menu_node;
  search_node_built = search_node;
  nav_node_built = nav_node;
  content_node_built = content_node;
  NodeId root = narrow_built ? build_narrow(tree, menu_node, search_node, nav_node, content_node)
                             : build_wide(tree, search_node, nav_node, content_node);
  if (tree.contains(root)) {
    registry.register_widget(root, this);
  }
  return root;
}

NodeId AppShell::build_wide(LayoutTree& tree, NodeId search_node, NodeId nav_node, NodeId content_node) {
  std::vector<NodeId> side_children;
  // Cleared first, so that without a search field apply_layout() does not look up a node left from
  // an earlier build.
  search_box_node = NodeId{};
  if (tree.contains(search_node)) {
    LayoutStyle box = LayoutStyle::column();
    box.padding = search_padding;
    box.flex_shrink = 0.0;
    if (auto node = tree.new_with_children(box, {search_node})) {
      search_box_node = *node;
      side_children.push_back(*node);
    }
  }
  if (tree.contains(nav_node)) {
    // The search box and the sidebar's width do not shrink, so the navigation takes the height
    // that is left and gives way when there is little.
    grow_node(tree, nav_node, false);
    side_children.push_back(nav_node);
  }
  LayoutStyle side = LayoutStyle::column();
  side.width = Dimension::points(sidebar);
  side.flex_shrink = 0.0;
  side_node = tree.new_with_children(side, side_children).value_or(NodeId{});

  std::vector<NodeId> columns;
  if (tree.contains(side_node)) {
    columns.push_back(side_node);
  }
  if (tree.contains(content_node)) {
    grow_node(tree, content_node, true);
    columns.push_back(content_node);
  }
  LayoutStyle root = LayoutStyle::row();
  root.width = Dimension::percent(100.0);
  root.height = Dimension::percent(100.0);
  root.align_items = Align::Stretch;
  return tree.new_with_children(root, columns).value_or(NodeId{});
}

NodeId
AppShell::build_narrow(LayoutTree& tree, NodeId menu_node, NodeId search_node, NodeId nav_node, NodeId content_node) {
  std::vector<NodeId> bar_children;
  if (tree.contains(menu_node)) {
    bar_children.push_back(menu_node);
  }
  // Cleared for the same reason as in the wide arrangement.
  search_box_node = NodeId{};
  if (tree.contains(search_node)) {
    LayoutStyle box = LayoutStyle::column();
    // The field takes the width the menu button leaves in the bar, and may shrink below its
    // natural width on a very small window.
    box.flex_grow = 1.0;
    box.min_width = Dimension::points(0.0);
    if (auto node = tree.new_with_children(box, {search_node})) {
      search_box_node = *node;
      bar_children.push_back(*node);
    }
  }
  LayoutStyle bar = LayoutStyle::row();
  bar.height = Dimension::points(top_bar_height);
  bar.padding = bar_padding;
  bar.column_gap = 10.0;
  bar.align_items = Align::Center;
  bar.flex_shrink = 0.0;
  bar_node = tree.new_with_children(bar, bar_children).value_or(NodeId{});

  // Just one of the two is attached; the other keeps its unattached node.
  NodeId shown = *nav_open ? nav_node : content_node;
  std::vector<NodeId> body_children;
  if (tree.contains(shown)) {
    grow_node(tree, shown, false);
    body_children.push_back(shown);
  }
  LayoutStyle body = LayoutStyle::column();
  body.flex_grow = 1.0;
  body.min_height = Dimension::points(0.0);
  body_node = tree.new_with_children(body, body_children).value_or(NodeId{});

  std::vector<NodeId> rows;
  for (NodeId part : {bar_node, body_node}) {
    if (tree.contains(part)) {
      rows.push_back(part);
    }
  }
  LayoutStyle root = LayoutStyle::column();
  root.width = Dimension::percent(100.0);
  root.height = Dimension::percent(100.0);
  return tree.new_with_children(root, rows).value_or(NodeId{});
}

// Each origin passed on is the corner of the node that directly holds the part, so the holders'
// rectangles have to be worked out first: the bar, then the search box in it, then the field in
// the box.
void AppShell::apply_layout(const LayoutTree& tree, NodeId node_id, double origin_x, double origin_y) {
  rect = node_rect(tree, node_id, origin_x, origin_y);
  // Cleared before the breakpoint check at the end, which may set it again.
  layout_stale = false;
  // A part the arrangement hides was built but not attached: its node has no
  // layout, so it and everything in it get zero rectangles.
  auto apply = [&](Widget* part, const std::optional<NodeId>& built, Rect parent) {
    if (part != nullptr) {
      part->apply_layout(tree, built.value_or(NodeId{}), parent.x0, parent.y0);
    }
  };
  if (narrow_built) {
    bar_area = node_rect(tree, bar_node, rect.x0, rect.y0);
    Rect body = node_rect(tree, body_node, rect.x0, rect.y0);
    Rect box = node_rect(tree, search_box_node, bar_area.x0, bar_area.y0);
    apply(menu_part, menu_node_built, bar_area);
    apply(search_part, search_node_built, box);
    apply(nav_part, nav_node_built, body);
    apply(content_part, content_node_built, body);
    sidebar_area = *nav_open ? body : Rect{};
    content_area = *nav_open ? Rect{} : body;
  } else {
    bar_area = Rect{};
    sidebar_area = node_rect(tree, side_node, rect.x0, rect.y0);
    Rect box = node_rect(tree, search_box_node, sidebar_area.x0, sidebar_area.y0);
    apply(menu_part, menu_node_built, rect);
    apply(search_part, search_node_built, box);
    apply(nav_part, nav_node_built, sidebar_area);
    apply(content_part, content_node_built, rect);
    // The content hangs directly from the root with no box around it, so its own rectangle is the
    // content area.
    content_area = content_part != nullptr ? content_part->get_rect() : Rect{};
  }
  // The first build sees width 0 and is wide. With a breakpoint of 700 and a window of 600, this
  // layout finds 600 narrow, differs from what was built, and asks for a second build.
  if (wants_narrow(rect.width()) != narrow_built) {
    // The window crossed the breakpoint: the next layout rearranges.
    arrangement_changed();
  }
}

// Nothing is returned while the content is hidden or has no area, as before the first layout.
std::optional<Rect> AppShell::notice_area() const {
  if (!shows_content() || content_area.area() <= 0.0) {
    return std::nullopt;
  }
  return content_area;
}

void AppShell::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) {
  const Colors& c = theme.colors;
  // Backgrounds and dividing lines go first, since the parts are drawn over them.
  scene.fill(transform, rect, c.background);
  if (narrow_built) {
    scene.fill(transform, bar_area, c.surface);
    // The line lies inside the bar, along its last unit: a bar from 0 to 48 has it from 47 to 48.
    scene.fill(transform, Rect{bar_area.x0, bar_area.y1 - 1.0, bar_area.x1, bar_area.y1}, c.border);
    if (*nav_open) {
      scene.fill(transform, sidebar_area, c.surface);
    }
  } else {
    scene.fill(transform, sidebar_area, c.surface);
    scene.fill(transform, Rect{sidebar_area.x1 - 1.0, sidebar_area.y0, sidebar_area.x1, sidebar_area.y1}, c.border);
  }
  for (Widget* part : {static_cast<Widget*>(menu_part), static_cast<Widget*>(search_part), nav_part, content_part}) {
    if (part == nullptr) {
      continue;
    }
    // The search field shows in both arrangements, the menu button only in the narrow one.
    bool visible = part == nav_part ? shows_nav() : part == content_part ? shows_content() : true;
    if (part == menu_part && !narrow_built) {
      visible = false;
    }
    if (visible) {
      part->draw_with_presence(scene, transform, text, theme, paint);
    }
  }
}

void AppShell::draw_overlay(
    Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) {
  // The parts are asked in this order, so an overlay of the content comes after those of the
  // search field and the navigation. Hidden parts are not asked.
  if (search_part != nullptr) {
    search_part->draw_overlay(scene, transform, text, theme, paint);
  }
  if (nav_part != nullptr && shows_nav()) {
    nav_part->draw_overlay(scene, transform, text, theme, paint);
  }
  if (content_part != nullptr && shows_content()) {
    content_part->draw_overlay(scene, transform, text, theme, paint);
  }
}

// Typing a search in the narrow arrangement shows the navigation, where the
// results are.
void AppShell::handle_event(const Event& event, EventContext& context) {
  // Copied before the children see the event, because handling it may change the text. It stays
  // empty in the wide arrangement or without a field, which switches the comparison below off.
  std::optional<std::string> search_before;
  if (search_part != nullptr && narrow_built) {
    search_before = search_part->text();
  }
  ParentWidget::handle_event(event, context);
  if (search_before && *search_before != search_part->text() && !*nav_open) {
    *nav_open = true;
    arrangement_changed();
  }
  // Catches a press of the menu button, whose handler flipped the value during the call above.
  if (narrow_built && *nav_open != nav_open_built) {
    arrangement_changed();
  }
}

bool AppShell::needs_idle_sync() const {
  bool any = false;
  // Once one child says yes, the remaining ones are no longer asked.
  for_each_child([&](const Widget& child) { any = any || child.needs_idle_sync(); });
  return any;
}

bool AppShell::needs_animation_frame() const {
  bool any = false;
  for_each_child([&](const Widget& child) { any = any || child.needs_animation_frame(); });
  return any;
}

bool AppShell::take_structure_dirty() {
  // Finds a flip of the navigation that came by a way other than handle_event(). In the wide
  // arrangement the open state changes nothing on screen, so it does not count.
  bool outdated = narrow_built && *nav_open != nav_open_built;
  // The base call stands on the left of the || so that it runs even when the arrangement is
  // already known to be outdated.
  return ParentWidget::take_structure_dirty() || outdated;
}

bool AppShell::layout_needs_measure() const {
  // A stale arrangement needs a new layout whatever the children say.
  if (layout_stale) {
    return true;
  }
  bool any = false;
  for_each_child([&](const Widget& child) { any = any || child.layout_needs_measure(); });
  return any;
}

} // namespace kavo_ui
