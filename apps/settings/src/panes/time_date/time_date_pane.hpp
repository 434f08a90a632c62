#pragma once
// The Time & Date pane: whether the clock is set automatically and
// synchronized, the clock format, the time zone and the current time and
// date. It changes nothing itself: its switches and zone selector are bound
// to the published Time & Date actions, which the runner applies before it
// builds the pane anew. What the time service reports is read once, when the
// pane is built; the clock and date texts are read at every sync.

#include "panes/frame/pane_frame.hpp"
#include "panes/time_date/time_zone_source.hpp"
#include "panes/time_date/zone_table.hpp"

#include <os_actions/time.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// Shown for a clock or date text the time service could not give.
inline constexpr std::string_view unavailable_clock_text = "—";
inline constexpr std::string_view time_date_action_must_be_published = "Time & Date action must be published";

class TimeDatePane final : public PaneFrame {
public:
  // Reads the time service, the stored clock format and the zone, the zone
  // files taken from the device.
  TimeDatePane();
  explicit TimeDatePane(const TimeZoneFiles& files);

  // Widget operations; the frame forwards the others to the page.
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  void handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) override;
  std::optional<kavo_actions::ActionContext> commit_context() override;
  std::string_view type_name() const override { return "TimeDatePane"; }

private:
  std::unique_ptr<kavo_ui::Widget> view() const override;

  // Reads the clock and date texts; whether either differs from the shown one.
  bool read_clock();

  // The zone the selector shows.
  std::string zone;
  // The zones the selector offers, `zone` among them.
  std::vector<std::string> zones;
  // The zones the map places, from the installed tzdata tables.
  std::vector<ZoneLocation> map_zones;
  os_actions::time::TimeSyncStatus status;
  bool h24 = true;
  // Network time; on when the service does not tell.
  bool automatic = true;
  std::string clock_text;
  std::string date_text;
  bool interacted = false;
};

} // namespace settings::panes
