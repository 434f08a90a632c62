/*
 * Draws time zones as dots on a plain longitude and latitude grid and lets pointer, keyboard and
 * accessibility actions choose one. Layout stores the rectangle, from which inner() and project()
 * derive the dot positions used by both drawing and hit testing. Pointer moves update the hovered
 * index and arrow keys the cursor; both are only candidates until select() makes one the value and
 * emits it through the bound action. The emitted choice then waits in the emitter until
 * take_control_invocation() collects it. The chosen zone may have no dot at all, so its index is
 * optional throughout.
 */
#include "panes/time_date/time_zone_map.hpp"

#include <kavo_ui/event.hpp>
#include <kavo_ui/layout.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

namespace settings::panes {
namespace {

using kavo_ui::Point;
using kavo_ui::Rect;

constexpr double margin = 10.0;
// Takes the place of the margin at the bottom edge, leaving a strip below the dots for the caption
// line.
constexpr double caption_room = 34.0;
constexpr double text_size = 11.0;
constexpr double selected_radius = 4.5;
constexpr double dot_radius = 2.2;
constexpr double ring_gap = 4.0;
// Above 1, so that an arrow key prefers a zone straight ahead to a nearer one far off to the side.
constexpr double sideways_weight = 2.5;
constexpr std::string_view map_description =
    "Installed IANA time zones with published coordinates. Use arrow keys to move and Enter to apply; the "
    "searchable selector includes aliases without coordinates.";

// Coordinates are stored as whole millionths of a degree: 52366667 becomes 52.366667.
double degrees(std::int32_t millionths) {
  return millionths / 1'000'000.0;
}

} // namespace

TimeZoneMap::TimeZoneMap(std::vector<ZoneLocation> zones,
                         std::string value,
                         kavo_actions::ActionBinding<std::string> binding)
    : zones(std::move(zones)), value(std::move(value)), emitter(std::move(binding)) {
  // Runs after the initialisers because it reads the members. The parameters of the same names
  // have been moved from by now and must not be used here.
  cursor = selected_index();
}

// Drops an index that has no zone behind it. Stored cursor and hover indexes go through here
// before they are used to index the list; with no zones, even index 0 becomes none.
std::optional<std::size_t> TimeZoneMap::in_range(std::optional<std::size_t> index) const {
  return index && *index < zones.size() ? index : std::nullopt;
}

// Matches the exact identifier. None when the value is not on the map, as with an alias that has
// no coordinates.
std::optional<std::size_t> TimeZoneMap::selected_index() const {
  const auto found = std::ranges::find(zones, value, &ZoneLocation::name);
  return found == zones.end() ? std::nullopt : std::optional<std::size_t>(found - zones.begin());
}

kavo_ui::NodeId
TimeZoneMap::build_layout(kavo_ui::LayoutTree& tree, kavo_ui::LayoutContext&, kavo_ui::WidgetRegistry& registry) {
  kavo_ui::LayoutStyle style;
  style.width = kavo_ui::Dimension::percent(100);
  style.height = kavo_ui::Dimension::points(time_zone_map_height);
  // Kept because a click later asks for focus by this node.
  node = kavo_ui::leaf_node(tree, registry, *this, style);
  return node;
}

void TimeZoneMap::apply_layout(const kavo_ui::LayoutTree& tree, kavo_ui::NodeId at, double origin_x, double origin_y) {
  rect = kavo_ui::node_rect(tree, at, origin_x, origin_y);
}

// The lower bounds keep the area at least 1 wide and high, so a tiny rectangle cannot turn the
// projection around. A 300 by 176 rectangle at the origin gives x from 10 to 290 and y from 10 to
// 142.
Rect TimeZoneMap::inner() const {
  return Rect{rect.x0 + margin,
              rect.y0 + margin,
              std::max(rect.x1 - margin, rect.x0 + margin + 1),
              std::max(rect.y1 - caption_room, rect.y0 + margin + 1)};
}

// Spreads longitude evenly from -180 at the left to 180 at the right, and latitude from 90 at the
// top to -90 at the bottom. In an area from (10, 10) to (290, 142), longitude 0 and latitude 45
// land at x = 10 + 280 * 180 / 360 = 150 and y = 10 + 132 * 45 / 180 = 43.
Point TimeZoneMap::project(std::size_t index) const {
  if (index >= zones.size()) {
    return Point{};
  }
  const Rect area = inner();
  const double longitude = degrees(zones[index].longitude_e6);
  const double latitude = degrees(zones[index].latitude_e6);
  return Point{area.x0 + (area.x1 - area.x0) * (longitude + 180) / 360,
               area.y0 + (area.y1 - area.y0) * (90 - latitude) / 180};
}

std::optional<std::size_t> TimeZoneMap::hit_test(Point point) const {
  // Tests the whole widget rather than inner(), so a dot near the edge can also be picked from the
  // margin or the caption strip.
  if (!rect.contains(point)) {
    return std::nullopt;
  }
  std::optional<std::size_t> nearest;
  double nearest_distance = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < zones.size(); ++i) {
    const Point dot = project(i);
    const double distance = std::hypot(dot.x - point.x, dot.y - point.y);
    if (distance <= zone_hit_radius && distance < nearest_distance) {
      nearest = i;
      nearest_distance = distance;
    }
  }
  return nearest;
}

// The hovered zone wins over the keyboard cursor, which counts only while the map has focus.
// Otherwise the stored value is shown, whether or not it has a dot.
std::string TimeZoneMap::caption() const {
  auto shown = in_range(hovered);
  if (!shown && focused) {
    shown = in_range(cursor);
  }
  if (shown) {
    return zones[*shown].city_label + " — " + zones[*shown].region_label;
  }
  return "Selected: " + value;
}

void TimeZoneMap::draw(kavo_ui::Scene& scene,
                       kavo_ui::Affine transform,
                       kavo_ui::TextRenderer& text,
                       const kavo_ui::Theme& theme,
                       const kavo_ui::PaintContext&) {
  const auto& colors = theme.colors;
  const kavo_ui::RoundedRect frame{rect, theme.corner_radius};
  scene.fill(transform, frame, colors.surface);
  scene.stroke(
      kavo_ui::StrokeStyle::with_width(focused ? 2.0 : 1.0), transform, frame, focused ? colors.focus : colors.border);

  const Rect area = inner();
  const auto grid = colors.border.with_alpha(100.0F / 255.0F);
  for (const double longitude : {-120.0, -60.0, 0.0, 60.0, 120.0}) {
    // Same formula as in project(), as is the one for latitude below; change them together or the
    // grid no longer fits the dots.
    const double x = area.x0 + (area.x1 - area.x0) * (longitude + 180) / 360;
    scene.stroke(kavo_ui::StrokeStyle::with_width(1.0),
                 transform,
                 kavo_ui::BezPath{}.move_to(Point{x, area.y0}).line_to(Point{x, area.y1}),
                 grid);
  }
  for (const double latitude : {-45.0, 0.0, 45.0}) {
    const double y = area.y0 + (area.y1 - area.y0) * (90 - latitude) / 180;
    scene.stroke(kavo_ui::StrokeStyle::with_width(1.0),
                 transform,
                 kavo_ui::BezPath{}.move_to(Point{area.x0, y}).line_to(Point{area.x1, y}),
                 grid);
  }

  text.set_transform(transform);
  if (zones.empty()) {
    kavo_ui::TextStyle style{.size = text_size, .max_width = std::max(area.x1 - area.x0 - 16, 1.0)};
    text.draw_text(no_map_coordinates_text, style, colors.text_muted, Point{area.x0 + 8, (area.y0 + area.y1) / 2 - 6});
    return;
  }

  // Looked up once, before the loop, since it searches the list. An empty optional equals no
  // index, so a value without a dot highlights nothing.
  const auto selected = selected_index();
  const auto ringed_cursor = focused ? in_range(cursor) : std::nullopt;
  const auto ringed_hover = in_range(hovered);
  for (std::size_t i = 0; i < zones.size(); ++i) {
    const Point centre = project(i);
    const bool is_selected = selected == i;
    const double radius = is_selected ? selected_radius : dot_radius;
    scene.fill(transform,
               kavo_ui::Circle{centre, radius},
               is_selected ? colors.accent : colors.text_muted.with_alpha(2.0F / 3.0F));
    if (ringed_hover == i || ringed_cursor == i) {
      scene.stroke(
          kavo_ui::StrokeStyle::with_width(2.0), transform, kavo_ui::Circle{centre, radius + ring_gap}, colors.focus);
    }
  }
  kavo_ui::TextStyle style{.size = text_size, .max_width = std::max(rect.x1 - rect.x0 - 2 * margin, 1.0)};
  text.draw_text(caption(), style, colors.text_secondary, Point{rect.x0 + margin, rect.y1 - 23});
}

// Choosing the current value again emits nothing. Otherwise the value and cursor change first, so
// the map shows the choice before the action is applied and arrow keys continue from there.
void TimeZoneMap::select(std::size_t index) {
  if (index >= zones.size() || zones[index].name == value) {
    return;
  }
  value = zones[index].name;
  cursor = index;
  // A value the action refuses is simply not sent; the runner rebuilds the
  // page after every change it applies.
  (void)emitter.emit(value);
}

// (dx, dy) is a unit step with y pointing south, as on screen. The search starts at the cursor,
// else at the selected zone, else at the first one, and leaves the cursor as it was when nothing
// lies ahead. Distances are plain differences in degrees, so it does not wrap at the 180 degree
// meridian.
void TimeZoneMap::move_cursor(double dx, double dy) {
  if (zones.empty()) {
    return;
  }
  auto start = in_range(cursor);
  if (!start) {
    start = selected_index();
  }
  const std::size_t from = start.value_or(0);
  const double from_longitude = degrees(zones[from].longitude_e6);
  const double from_latitude = degrees(zones[from].latitude_e6);
  std::optional<std::size_t> best;
  double best_score = std::numeric_limits<double>::infinity();
  for (std::size_t j = 0; j < zones.size(); ++j) {
    if (j == from) {
      continue;
    }
    const double east = degrees(zones[j].longitude_e6) - from_longitude;
    const double south = from_latitude - degrees(zones[j].latitude_e6);
    const double forward = east * dx + south * dy;
    if (!(forward > 0)) {
      continue;
    }
    // The second term is the distance off the line of travel. For a step right, a zone 10 east and
    // 4 south scores 10 + 2.5 * 4 = 20 and loses to one 15 east and 1 south, which scores 17.5.
    // Equal scores keep the lower index.
    const double score = forward + sideways_weight * std::abs(east * dy - dx * south);
    if (score < best_score) {
      best = j;
      best_score = score;
    }
  }
  if (best) {
    cursor = best;
  }
}

void TimeZoneMap::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  if (const auto* move = std::get_if<kavo_ui::Event::PointerMove>(&event.value)) {
    const double scale = context.scale_factor();
    // Converted to layout units and remembered, because the button branch below takes the click's
    // place from the last move.
    pointer = Point{move->position.x / scale, move->position.y / scale};
    const auto hit = hit_test(pointer);
    // Marked handled only when the hovered zone changes. A position outside the map hits nothing
    // and so clears the hover.
    if (hit != in_range(hovered)) {
      hovered = hit;
      context.set_handled();
    }
    return;
  }
  if (const auto* button = std::get_if<kavo_ui::Event::PointerButtonChange>(&event.value)) {
    if (button->button != kavo_ui::PointerButton::Primary || !button->pressed) {
      return;
    }
    if (const auto hit = hit_test(pointer)) {
      select(*hit);
      context.request_focus(node);
      context.set_handled();
    }
    return;
  }
  const auto* key = std::get_if<kavo_ui::Event::KeyPress>(&event.value);
  if (key == nullptr || !focused || !key->is_named()) {
    return;
  }
  switch (key->key) {
  case kavo_ui::KeyCode::Enter:
  case kavo_ui::KeyCode::Space:
    if (const auto at = in_range(cursor)) {
      select(*at);
    }
    break;
  case kavo_ui::KeyCode::ArrowDown:
    move_cursor(0, 1);
    break;
  case kavo_ui::KeyCode::ArrowLeft:
    move_cursor(-1, 0);
    break;
  case kavo_ui::KeyCode::ArrowRight:
    move_cursor(1, 0);
    break;
  case kavo_ui::KeyCode::ArrowUp:
    move_cursor(0, -1);
    break;
  default:
    return;
  }
  // Reached by the keys listed above even if they changed nothing, such as an arrow with no zone
  // ahead; other keys return unhandled.
  context.set_handled();
}

void TimeZoneMap::set_focus(bool focus) {
  focused = focus;
  // An existing cursor survives losing and regaining focus. Without one, a value that has no dot
  // starts the cursor at the first zone.
  if (focused && !cursor) {
    cursor = selected_index().value_or(0);
  }
}

std::optional<kavo_ui::CursorIcon> TimeZoneMap::cursor_icon_at(Point point) const {
  return hit_test(point) ? std::optional(kavo_ui::CursorIcon::Pointer) : std::nullopt;
}

std::optional<std::string> TimeZoneMap::hovered_zone_name() const {
  const auto at = in_range(hovered);
  return at ? std::optional(zones[*at].name) : std::nullopt;
}

std::optional<kavo_ui::AccessibilityRecord> TimeZoneMap::accessibility() const {
  kavo_ui::AccessibilityRecord record;
  record.name = "Time-zone map";
  record.description = std::string(map_description);
  const auto at = in_range(cursor);
  // Reports the cursor's zone, which may differ from the chosen one until Enter or Space is
  // pressed.
  record.value = at ? zones[*at].name : value;
  record.focused = focused;
  record.focusable = !zones.empty();
  record.role = kavo_ui::accessibility_role::map;
  return record;
}

// Activation takes the cursor's zone, else the selected one; setting a value works only for a name
// on the map. True means a target was found, even if it was already selected and select() emitted
// nothing.
bool TimeZoneMap::perform_action(const kavo_ui::WidgetAction& action, kavo_ui::InvocationContext) {
  std::optional<std::size_t> target;
  if (action.is_activate()) {
    target = in_range(cursor);
    if (!target) {
      target = selected_index();
    }
  } else if (const auto* set = std::get_if<kavo_ui::WidgetAction::SetValue>(&action.value)) {
    const auto found = std::ranges::find(zones, set->text, &ZoneLocation::name);
    if (found != zones.end()) {
      target = static_cast<std::size_t>(found - zones.begin());
    }
  } else {
    return false;
  }
  if (!target) {
    return false;
  }
  select(*target);
  return true;
}

} // namespace settings::panes
