/*
 * Keeps the Time & Date page in step with the device: the constructor reads the sync status, the
 * zone, the locale and the zone lists, and each sync reads the clock again. A changed clock or
 * date asks for a rebuild, and an event handled by the page is remembered until commit_context
 * asks whether something is to be committed.
 */
#include "panes/time_date/time_date_pane.hpp"
#include "panes/time_date/make_time_date_pane.hpp"

#include "actions/action_contexts.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_ui/event.hpp>

#include <utility>

namespace settings::panes {
namespace {

namespace time = os_actions::time;

os_actions::time::TimeSyncStatus reported_status() {
  auto status = time::get_time_sync_status();
  // A status that leaves ntp open is filled in by a separate query; if that fails too, the
  // constructor takes automatic as true.
  if (!status.ntp) {
    if (auto ntp = time::get_ntp()) {
      status.ntp = *ntp;
    }
  }
  return status;
}

std::string clock_or_dash(const std::expected<std::string, std::string>& text) {
  return text.value_or(std::string(unavailable_clock_text));
}

} // namespace

TimeDatePane::TimeDatePane() : TimeDatePane(TimeZoneFiles::of_device()) {
}

TimeDatePane::TimeDatePane(const TimeZoneFiles& files) : status(reported_status()) {
  zone = current_time_zone(status, files);
  automatic = status.ntp.value_or(true);
  h24 = load_locale().value_or(Locale{}).time_format == HourCycle::H24;
  // Needs zone from above, and load_map_zones needs the finished zones, so these steps keep their
  // order.
  zones = selectable_zones(time::list_timezones(), zone);
  map_zones = load_map_zones(zones);
  read_clock();
}

std::unique_ptr<kavo_ui::Widget> make_time_date_pane(const PaneCells&) {
  return std::make_unique<TimeDatePane>();
}

bool TimeDatePane::read_clock() {
  auto clock = clock_or_dash(time::now_clock(h24));
  auto date = clock_or_dash(time::now_date());
  const bool changed = clock != clock_text || date != date_text;
  clock_text = std::move(clock);
  date_text = std::move(date);
  return changed;
}

void TimeDatePane::sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) {
  // Only a new minute or day builds the page again, so the zone list stays
  // open while the clock runs.
  if (read_clock()) {
    request_rebuild();
  }
  sync_content(document, context);
}

void TimeDatePane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  const bool handled_before = context.is_handled();
  PaneFrame::handle_event(event, context);
  if (!handled_before && context.is_handled()) {
    interacted = true;
  }
}

std::optional<kavo_actions::ActionContext> TimeDatePane::commit_context() {
  // The exchange stands first so that the flag is cleared on each call, also when the page itself
  // needs a commit.
  const bool pending = std::exchange(interacted, false) || (page() != nullptr && page()->needs_commit());
  return preference_pane_context(pending, time_date_preference_pane);
}

} // namespace settings::panes
