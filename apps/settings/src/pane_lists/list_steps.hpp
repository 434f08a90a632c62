#pragma once
// Small per-element steps that panes apply while they gather or look up their lists.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "model/accounts/account_row.hpp"
#include "pane_lists/list_orders.hpp"
#include "prefs/preference_records.hpp"

namespace settings {

// Adds `name`, trimmed of Unicode white space, to `names`; a name that trims to nothing adds nothing.
void insert_member_name(std::set<std::string>& names, std::string_view name);

// Whether the row is the account `id`: the same bytes, no case folding, no trimming.
bool account_row_id_matches(const AccountRow& row, std::string_view id);

// "<display text> · <profile>" for a profile the output's map names; none for any other profile,
// which the caller leaves out of its options.
std::optional<std::string> color_profile_option_text(const std::map<std::string, std::string>& color_profiles,
                                                     std::string_view profile);

// Records the current mute label of one application (from its rule in `per_app`, if any) under
// its id in `labels`, replacing an earlier entry. `now` is in Unix seconds.
void app_mute_label_entry(const std::map<std::string, AppNotificationRule>& per_app,
                          std::int64_t now,
                          const NotificationAppEntry& app,
                          std::map<std::string, std::string>& labels);

} // namespace settings
