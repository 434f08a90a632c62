#pragma once
// Comes-before tests for the lists that pane loaders sort. Each answers true only when its
// first element must stand before its second; apply them with std::stable_sort so that tied
// elements keep the order the loader gathered them in. Texts compare by their UTF-8 bytes
// (std::string's own order) unless a test says otherwise.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <desktop_policy/defaults.hpp>

#include "model/display/display_output.hpp"
#include "model/privacy/grant_row.hpp"
#include "model/time_date/zone_location.hpp"

namespace settings {

// (layout code, label)
using KeyboardLayoutPair = std::pair<std::string, std::string>;
// (name, workspace id)
using WorkspaceEntry = std::pair<std::string, std::uint64_t>;
// (application id, display name)
using NotificationAppEntry = std::pair<std::string, std::string>;

// Display name, then id. Sorts candidate records and lists of pointers or references to them alike.
struct AppCandidateOrder {
  bool operator()(const desktop_policy::defaults::AppCandidate& first,
                  const desktop_policy::defaults::AppCandidate& second) const;
  bool operator()(const desktop_policy::defaults::AppCandidate* first,
                  const desktop_policy::defaults::AppCandidate* second) const;
};
inline constexpr AppCandidateOrder app_candidate_order{};

// Label after full Unicode lower-casing; the layout code takes no part.
bool keyboard_layout_order(const KeyboardLayoutPair& first, const KeyboardLayoutPair& second);
// The same order of two labels.
bool keyboard_layout_label_order(std::string_view first, std::string_view second);

// Name, then workspace id.
bool workspace_entry_order(const WorkspaceEntry& first, const WorkspaceEntry& second);

// Category label, then description.
bool privacy_grant_row_order(const GrantRow& first, const GrantRow& second);

// Display name, then application id.
bool notification_app_order(const NotificationAppEntry& first, const NotificationAppEntry& second);

// Built-in outputs first, then by title.
bool display_output_order(const DisplayOutput& first, const DisplayOutput& second);

// West to east, then north first, then by zone name.
bool map_zone_order(const ZoneLocation& first, const ZoneLocation& second);

} // namespace settings
