/*
 * Compares two list elements by their deciding field first and turns to a later field, where there
 * is one, only on a tie. The tests hold no state and are strict: two equal elements answer false
 * both ways round, which std::stable_sort requires.
 */
#include "pane_lists/list_orders.hpp"

#include <tuple>

#include "text/unicode_text.hpp"

namespace settings {

using desktop_policy::defaults::AppCandidate;

bool AppCandidateOrder::operator()(const AppCandidate& first, const AppCandidate& second) const {
  return std::tie(first.display_name, first.id) < std::tie(second.display_name, second.id);
}

// Both pointers are dereferenced unchecked, so a list of pointers must hold no null when it is
// sorted.
bool AppCandidateOrder::operator()(const AppCandidate* first, const AppCandidate* second) const {
  return (*this)(*first, *second);
}

bool keyboard_layout_order(const KeyboardLayoutPair& first, const KeyboardLayoutPair& second) {
  return keyboard_layout_label_order(first.second, second.second);
}

bool keyboard_layout_label_order(std::string_view first, std::string_view second) {
  return lower_full_less(first, second);
}

// std::pair compares its first member and then its second, so this order rests on WorkspaceEntry
// keeping the name before the id. Ids compare as numbers, 9 before 10.
bool workspace_entry_order(const WorkspaceEntry& first, const WorkspaceEntry& second) {
  return first < second;
}

bool privacy_grant_row_order(const GrantRow& first, const GrantRow& second) {
  return std::tie(first.category_label, first.description) < std::tie(second.category_label, second.description);
}

// The pair holds the id first, so its members are tied in reverse to let the display name decide.
bool notification_app_order(const NotificationAppEntry& first, const NotificationAppEntry& second) {
  return std::tie(first.second, first.first) < std::tie(second.second, second.first);
}

bool display_output_order(const DisplayOutput& first, const DisplayOutput& second) {
  // When just one of the two is built in, first.built_in alone is the answer.
  if (first.built_in != second.built_in) {
    return first.built_in;
  }
  return first.title < second.title;
}

bool map_zone_order(const ZoneLocation& first, const ZoneLocation& second) {
  if (first.longitude_e6 != second.longitude_e6) {
    return first.longitude_e6 < second.longitude_e6;
  }
  if (first.latitude_e6 != second.latitude_e6) {
    // Greater-than puts the north first: at equal longitude, 50000000 stands before 40000000.
    return first.latitude_e6 > second.latitude_e6;
  }
  return first.name < second.name;
}

} // namespace settings
