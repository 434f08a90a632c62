#include "panes/notifications/notifications_pane.hpp"
#include "panes/notifications/make_notifications_pane.hpp"

#include "model/notifications/focus_choices.hpp"
#include "pane_lists/list_steps.hpp"
#include "pane_lists/notification_apps.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_ui/widgets/support.hpp>

namespace settings::panes {

NotificationsPane::NotificationsPane() : NotificationsPane(unix_time_secs) {
}

// The sound route is read once: the page is built only when the record
// changes, and reading the device at every build would not change that.
NotificationsPane::NotificationsPane(Clock clock)
    : prefs(SettingsPrefs::load().notifications), stored(prefs), sound(media::notification_sound::sound_backend()) {
  apps = collect_notification_apps(prefs);
  set_clock(std::move(clock));
}

void NotificationsPane::set_clock(Clock given) {
  clock = std::move(given);
  take_mute_labels();
  request_rebuild();
}

void NotificationsPane::take_mute_labels() {
  const std::int64_t now = clock();
  mute_labels.clear();
  for (const auto& app : apps) {
    app_mute_label_entry(prefs.per_app, now, app, mute_labels);
  }
}

std::unique_ptr<kavo_ui::Widget> make_notifications_pane(const PaneCells&) {
  return kavo_ui::boxed(NotificationsPane());
}

} // namespace settings::panes
