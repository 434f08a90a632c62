#include "panes/notifications/notifications_pane.hpp"

#include "prefs/settings_document.hpp"

namespace settings::panes {

// The sound route is read once: the page is built only when the record
// changes, and reading the device at every build would not change that.
NotificationsPane::NotificationsPane()
    : prefs(SettingsPrefs::load().notifications), stored(prefs), sound(media::notification_sound::sound_backend()) {
}

} // namespace settings::panes
