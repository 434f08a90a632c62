#pragma once
// A world map with a dot per time zone of the tzdata table. Hovering shows a
// zone, a click or Enter on the keyboard cursor chooses it. Choosing only
// queues the published "timezone" action, so a click takes the same road as
// an agent's request; the map never guesses where the device is.

#include "model/time_date/zone_location.hpp"

#include <kavo_actions/action_binding.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <widget/action_emitter.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

inline constexpr std::string_view time_zone_map_id = "time.timezone-map";
inline constexpr std::string_view no_map_coordinates_text = "Map coordinates are unavailable; use the selector above.";
inline constexpr double time_zone_map_height = 176.0;
// How far from a dot's centre a click still picks it.
inline constexpr double zone_hit_radius = 11.0;

class TimeZoneMap final : public kavo_ui::Widget {
public:
  TimeZoneMap(std::vector<ZoneLocation> zones, std::string value, kavo_actions::ActionBinding<std::string> binding);

  kavo_ui::NodeId
  build_layout(kavo_ui::LayoutTree& tree, kavo_ui::LayoutContext& context, kavo_ui::WidgetRegistry& registry) override;
  void apply_layout(const kavo_ui::LayoutTree& tree, kavo_ui::NodeId node, double origin_x, double origin_y) override;
  void draw(kavo_ui::Scene& scene,
            kavo_ui::Affine transform,
            kavo_ui::TextRenderer& text,
            const kavo_ui::Theme& theme,
            const kavo_ui::PaintContext& paint) override;
  void handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) override;
  kavo_ui::Rect get_rect() const override { return rect; }
  bool is_focusable() const override { return !zones.empty(); }
  void set_focus(bool focus) override;
  bool is_focused() const override { return focused; }
  std::optional<kavo_ui::CursorIcon> cursor_icon_at(kavo_ui::Point point) const override;
  std::optional<std::string> tooltip() const override { return hovered_zone_name(); }
  std::optional<std::string> id() const override { return std::string(time_zone_map_id); }
  std::string_view type_name() const override { return "TimeZoneMap"; }
  std::optional<kavo_ui::AccessibilityRecord> accessibility() const override;
  bool perform_action(const kavo_ui::WidgetAction& action, kavo_ui::InvocationContext context) override;
  std::optional<kavo_actions::ControlInvocation> take_control_invocation() override { return emitter.take(); }

  // The full identifier of the zone under the pointer.
  std::optional<std::string> hovered_zone_name() const;
  // The zone nearest to the point within zone_hit_radius; ties go to the
  // lower index.
  std::optional<std::size_t> hit_test(kavo_ui::Point point) const;
  // Where zone i is drawn; the origin for an index out of range.
  kavo_ui::Point project(std::size_t index) const;
  // The area the dots are spread over, inside the margins and above the caption.
  kavo_ui::Rect inner() const;

  const std::vector<ZoneLocation>& zone_list() const { return zones; }
  const std::string& selected_value() const { return value; }
  std::optional<std::size_t> cursor_index() const { return in_range(cursor); }

private:
  std::optional<std::size_t> in_range(std::optional<std::size_t> index) const;
  std::optional<std::size_t> selected_index() const;
  void select(std::size_t index);
  void move_cursor(double dx, double dy);
  std::string caption() const;

  std::optional<std::size_t> cursor;
  std::optional<std::size_t> hovered;
  std::vector<ZoneLocation> zones;
  std::string value;
  kavo_ui::ActionEmitter<std::string> emitter;
  kavo_ui::Point pointer;
  kavo_ui::Rect rect;
  kavo_ui::NodeId node{};
  bool focused = false;
};

} // namespace settings::panes
