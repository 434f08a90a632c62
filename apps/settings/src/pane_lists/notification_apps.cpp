/*
 * Gathers applications from three sources into one map keyed by id, then copies the map into a
 * vector and sorts it for display. The first source to offer an id sets its name, so the order of
 * the three loops decides which name is shown.
 */
#include "pane_lists/notification_apps.hpp"

#include "model/notifications/app_id.hpp"
#include "pane_lists/default_app_candidates.hpp"

#include <desktop_entry/cache.hpp>
#include <launcher/registry.hpp>

#include <algorithm>
#include <map>

namespace settings {

std::vector<NotificationAppEntry> collect_notification_apps(const NotificationPrefs& prefs) {
  std::map<std::string, std::string> names;
  // The name comes as a callable, so it is worked out only for an id that is valid and not yet
  // present.
  const auto add = [&names](const std::string& id, auto&& name) {
    if (is_valid_app_id(id) && !names.contains(id)) {
      names.emplace(id, std::string(name()));
    }
  };
  const auto desktop_entries = desktop_entry::cache::cached_scan();
  for (const auto& app : installed_gui_apps()) {
    add(app.id, [&] { return app.display_name; });
  }
  for (const auto& entry : *desktop_entries) {
    // The alternate id goes first, so an entry whose alternate id equals a package's id is not
    // listed twice.
    add(entry.alternate_id.value_or(entry.id), [&] { return entry.name; });
  }
  for (const auto& [id, rule] : prefs.per_app) {
    add(id, [&] { return launcher::registry::display_name_for_package_id(id); });
  }
  std::vector<NotificationAppEntry> apps(names.begin(), names.end());
  std::ranges::stable_sort(apps, notification_app_order);
  return apps;
}

} // namespace settings
