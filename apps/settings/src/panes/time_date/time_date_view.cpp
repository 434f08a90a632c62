// The Time & Date page, built whole from the pane's fields. The switches and
// the zone selector hold fresh local values and are bound to the published
// Time & Date actions: the runner applies a change and builds the pane anew.

#include "panes/time_date/time_date_pane.hpp"
#include "panes/time_date/time_zone_map.hpp"

#include "actions/required_binding.hpp"
#include "rows/setting_rows.hpp"
#include "section_nodes/time_date_resource.hpp"

#include <kavo_ui/wake.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <widget/wake_cell.hpp>

#include <memory>
#include <string>
#include <utility>

namespace settings::panes {
namespace {

using kavo_ui::boxed;

constexpr std::string_view view_log_module = "settings::panes::time_date";

constexpr std::string_view source_caption = "Time zones come from the installed IANA tzdata database. Both pickers "
                                            "submit only identifiers from timedated's accepted list.";
constexpr std::string_view display_caption =
    "Date and number formats are set system-wide in Region & Formats; this pane shows the clock surface.";

// Generic over the binding type because the switches and the zone choice use different ones. The
// action's name travels with the shared message, which by itself does not tell which action is
// concerned.
template <class Binding> Binding published(std::optional<Binding> binding, std::string_view action) {
  return required_binding(
      std::move(binding), view_log_module, time_date_action_must_be_published, {{"action", std::string(action)}});
}

// `action` is both looked up and reported by name, while `id` only names the widget. The switch
// starts from `on` in a new local state, so flipping it does not write back to the pane's field.
WidgetBox time_switch(std::string_view action, std::string_view id, bool on) {
  return boxed(kavo_ui::Toggle::from_state(kavo_ui::local_state(on))
                   .on_action(published(time_date_toggle_binding(action), action))
                   .with_id(id));
}

// Shared by the dropdown and the map, so a choice made in either reaches the same action.
constexpr std::string_view zone_action = "timezone";

// `zone` should be one of `zones`; selectable_zones() sees to that by adding it when the service's
// list lacks it.
WidgetBox zone_selector(const std::vector<std::string>& zones, const std::string& zone) {
  return boxed(kavo_ui::Dropdown::from_state(zones, kavo_ui::local_state(zone))
                   .on_action(published(time_date_choice_binding(zone_action), zone_action))
                   .with_id("time.timezone")
                   .with_placeholder(zone));
}

// `placed` counts the zones on the map, which can be fewer than the selector offers, since names
// without usable coordinates are left off.
std::string map_caption(std::size_t placed) {
  if (placed == 0) {
    return "This tzdata installation does not publish map coordinates. The searchable selector remains complete; "
           "Kavo does not guess your location.";
  }
  return "Showing " + std::to_string(placed) +
         " installed zones with coordinates published by tzdata. This chooses a zone; it does not detect your "
         "location. Aliases remain in the selector.";
}

// An empty optional means the service said nothing, which is kept apart from a reported false.
// `automatic` only matters for that false: false with automatic on reads "Waiting for
// synchronization", with automatic off "Automatic time is disabled", while a reported true reads
// "Synchronized" either way.
std::string_view synchronization_text(const std::optional<bool>& synchronized, bool automatic) {
  if (!synchronized) {
    return "Not reported by the time service";
  }
  if (*synchronized) {
    return "Synchronized";
  }
  return automatic ? "Waiting for synchronization" : "Automatic time is disabled";
}

} // namespace

// Works from the fields alone and does not ask the time service again. Rows are moved into their
// cards, so each vector is spent once its card is made; the order of the pushes is the order
// handed to the page.
std::unique_ptr<kavo_ui::Widget> TimeDatePane::view() const {
  std::vector<WidgetBox> clock_rows;
  clock_rows.push_back(setting_row("Set time automatically", time_switch("automatic-time", "time.auto", automatic)));
  clock_rows.push_back(setting_row("24-hour clock", time_switch("24-hour", "time.h24", h24)));
  clock_rows.push_back(setting_row_fixed("Time zone", zone_selector(zones, zone)));
  clock_rows.push_back(value_row("Current time", clock_text));
  clock_rows.push_back(value_row("Current date", date_text));

  std::vector<WidgetBox> map_rows;
  // The map receives its own copies of the zones and the chosen name, as this method is const. It
  // shares no state with the dropdown, so a choice in one shows in the other only after the pane
  // is built anew.
  map_rows.push_back(
      std::make_unique<TimeZoneMap>(map_zones, zone, published(time_date_choice_binding(zone_action), zone_action)));
  map_rows.push_back(caption_text(map_caption(map_zones.size())));

  std::vector<WidgetBox> source_rows;
  source_rows.push_back(value_row("Synchronization", synchronization_text(status.synchronized, automatic)));
  source_rows.push_back(value_row("Source", status.source.value_or("Not reported by the active NTP provider")));
  source_rows.push_back(caption_text(source_caption));

  std::vector<WidgetBox> display_rows;
  display_rows.push_back(value_row("Clock format", h24 ? "24-hour" : "12-hour"));
  display_rows.push_back(caption_text(display_caption));

  std::vector<WidgetBox> cards;
  cards.push_back(card_box("Clock", section_box(std::move(clock_rows))));
  cards.push_back(card_box("Time-zone map", section_box(std::move(map_rows))));
  cards.push_back(card_box("Automatic time source", section_box(std::move(source_rows))));
  cards.push_back(card_box("Display", section_box(std::move(display_rows))));
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
