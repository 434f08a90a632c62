/*
 * Turns one element at a time into a set entry, a match, an option text or a map entry, for
 * callers that loop over their own lists. Nothing is kept between calls: a result goes into the
 * caller's container or is returned by value.
 */
#include "pane_lists/list_steps.hpp"

#include "model/notifications/mute_label.hpp"
#include "text/unicode_text.hpp"

namespace settings {

void insert_member_name(std::set<std::string>& names, std::string_view name) {
  const std::string_view trimmed = trim_white_space(name);
  if (trimmed.empty()) {
    return;
  }
  // The set builds its own string from the view, and a name already present leaves it unchanged.
  names.emplace(trimmed);
}

bool account_row_id_matches(const AccountRow& row, std::string_view id) {
  return row.id == id;
}

std::optional<std::string> color_profile_option_text(const std::map<std::string, std::string>& color_profiles,
                                                     std::string_view profile) {
  // The map's default comparison takes only std::string keys, so the view is copied for the
  // lookup.
  const auto found = color_profiles.find(std::string(profile));
  if (found == color_profiles.end()) {
    return std::nullopt;
  }
  return found->second + " · " + std::string(profile);
}

void app_mute_label_entry(const std::map<std::string, AppNotificationRule>& per_app,
                          std::int64_t now,
                          const NotificationAppEntry& app,
                          std::map<std::string, std::string>& labels) {
  const std::string& app_id = app.first;
  // Stays empty for an application without a rule; its label is still written, so an old one
  // cannot linger.
  std::optional<std::int64_t> muted_until;
  if (const auto rule = per_app.find(app_id); rule != per_app.end()) {
    muted_until = rule->second.muted_until;
  }
  labels.insert_or_assign(app_id, std::string(mute_duration_label(muted_until, now)));
}

} // namespace settings
