/*
 * Builds the notifications node from two tables and one action written out by hand. Each table row
 * supplies the action's id, label and setting key, and the current value is looked up in the state
 * document under that same key before a fallback is used. Switches fall back to the stored
 * preferences and schedule choices to a text in their row. The actions are appended as six
 * switches, then the schedule switch, then the three schedule choices.
 */
#include "section_resources/notifications_resource.hpp"

#include "actions/action_specs.hpp"
#include "actions/setting_actions.hpp"
#include "actions/state_values.hpp"
#include "model/notifications/focus_choices.hpp"
#include "section_resources/section_nodes.hpp"

#include <string_view>
#include <vector>

namespace settings {
namespace {

constexpr std::string_view focus_input_description = "Choose a focus schedule value";

struct ToggleRow {
  std::string_view id;
  std::string_view label;
  std::string_view key;
  // A pointer to member, so a row can name its fallback field before any NotificationPrefs object
  // exists; it is applied to prefs when the section is built.
  bool NotificationPrefs::*stored;
};

constexpr ToggleRow toggle_rows[] = {
    {"dnd", "Do Not Disturb", "notifications.do_not_disturb", &NotificationPrefs::do_not_disturb},
    {"banners", "notification banners", "notifications.show_banners", &NotificationPrefs::show_banners},
    {"previews", "message previews", "notifications.show_previews", &NotificationPrefs::show_previews},
    {"sounds", "notification sounds", "notifications.play_sounds", &NotificationPrefs::play_sounds},
    {"lock_screen",
     "lock-screen notifications",
     "notifications.show_on_lock_screen",
     &NotificationPrefs::show_on_lock_screen},
    {"badges", "notification badges", "notifications.show_badges", &NotificationPrefs::show_badges},
};

struct ChoiceRow {
  std::string_view id;
  std::string_view label;
  std::string_view key;
  // Shown as the current value when the document yields no text for the key. For "focus-end" that
  // is "07:00".
  std::string_view fallback;
};

constexpr ChoiceRow choice_rows[] = {
    {"focus-start", "Set focus start time", "notifications.focus.start", "22:00"},
    {"focus-end", "Set focus end time", "notifications.focus.end", "07:00"},
    {"focus-days", "Set focus days", "notifications.focus.days", "Every day"},
};

// The returned views point at the labels of the choice table and own no text.
std::vector<std::string_view> time_labels() {
  std::vector<std::string_view> labels;
  for (const auto& choice : FOCUS_TIME_CHOICES) {
    labels.push_back(choice.label);
  }
  return labels;
}

std::vector<std::string_view> day_labels() {
  std::vector<std::string_view> labels;
  for (const auto& choice : FOCUS_DAY_CHOICES) {
    labels.push_back(choice.label);
  }
  return labels;
}

} // namespace

kavo_actions::Resource notifications_section(const kavo_ui::StateDocument& document, const NotificationPrefs& prefs) {
  kavo_actions::Resource node = section_node(SettingsSection::notifications);
  for (const auto& row : toggle_rows) {
    node.actions.push_back(
        setting_toggle_action(row.id, row.key, current_bool_or(document, row.key, prefs.*row.stored), row.label));
  }
  // This switch is not a table row because its stored value lies in the nested prefs.focus, which
  // a bool member pointer of NotificationPrefs cannot reach.
  node.actions.push_back(
      setting_toggle_action("focus-enabled",
                            "notifications.focus.enabled",
                            current_bool_or(document, "notifications.focus.enabled", prefs.focus.enabled),
                            "scheduled quiet hours"));
  for (const auto& row : choice_rows) {
    // The row's id decides which options are offered: "focus-days" gets the day labels, the other
    // two get the times. Renaming that id in the table without changing this comparison would
    // offer times for the days.
    node.actions.push_back(action_spec_set_setting(row.id,
                                                   row.label,
                                                   row.key,
                                                   focus_input_description,
                                                   row.id == "focus-days" ? day_labels() : time_labels(),
                                                   current_text_or(document, row.key, row.fallback)));
  }
  return node;
}

} // namespace settings
