/*
 * Builds the Notifications node: global switches, the focus schedule, and a child for each listed
 * application. Rows in constant tables pair an action id with a setting key, and each action is
 * created with its current value, looked up in the state document with a fallback. The same key
 * serves for reading that value and for the action that sets it, so the two cannot drift apart. An
 * application's switches mostly fall back to the global preferences, which is why these are passed
 * down to the child nodes.
 */
#include "section_nodes/notifications_resource.hpp"

#include "actions/action_specs.hpp"
#include "actions/setting_actions.hpp"
#include "actions/state_values.hpp"
#include "model/notifications/focus_choices.hpp"
#include "model/notifications/mute_label.hpp"
#include "model/notifications/notification_keys.hpp"
#include "pane_lists/notification_apps.hpp"
#include "section_nodes/section_nodes.hpp"

#include <string_view>
#include <vector>

namespace settings {
namespace {

constexpr std::string_view focus_input_description = "Choose a focus schedule value";

// The id names the action and the key names the setting; they need not resemble each other. The
// stored member supplies the current value when the document has none under the key.
struct ToggleRow {
  std::string_view id;
  std::string_view label;
  std::string_view key;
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

// The fallback is a fixed text, given as the current value when the document has none under the
// key. The id also decides, in notifications_section, which list of labels the row offers.
struct ChoiceRow {
  std::string_view id;
  std::string_view label;
  std::string_view key;
  std::string_view fallback;
};

constexpr ChoiceRow choice_rows[] = {
    {"focus-start", "Set focus start time", "notifications.focus.start", "22:00"},
    {"focus-end", "Set focus end time", "notifications.focus.end", "07:00"},
    {"focus-days", "Set focus days", "notifications.focus.days", "Every day"},
};

// The views point into the choice table and copy no text. The loop variable has to stay a
// reference, since views into a per-iteration copy could dangle.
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

constexpr std::string_view app_node_prefix = "settings.notification-app:";
constexpr std::string_view app_node_type = "settings.notification-app";
// The tree is rebuilt at every query: a long list is cut here.
constexpr std::size_t max_app_nodes = 256;
// Written out by hand, while the options come from MUTE_CHOICES through mute_labels, so a change
// to that table needs a matching edit here.
constexpr std::string_view mute_input_description = "Not muted, For 1 hour, For 8 hours, For 24 hours";

// The field is the part of the setting key that follows the application, and it may differ from
// the id: "priority-contacts" is stored under "priority_contacts".
struct AppToggleRow {
  std::string_view id;
  std::string_view label;
  std::string_view field;
  // The global value that an application without its own value follows; none: off.
  bool NotificationPrefs::*fallback;
};

constexpr AppToggleRow app_toggle_rows[] = {
    {"banners", "notification banners", "banners", &NotificationPrefs::show_banners},
    {"previews", "message previews", "previews", &NotificationPrefs::show_previews},
    {"sounds", "notification sounds", "sounds", &NotificationPrefs::play_sounds},
    {"badges", "notification badges", "badges", &NotificationPrefs::show_badges},
    {"priority", "priority during focus", "priority", nullptr},
    {"priority-contacts", "priority contacts during focus", "priority_contacts", nullptr},
};

std::vector<std::string_view> mute_labels() {
  std::vector<std::string_view> labels;
  for (const auto& choice : MUTE_CHOICES) {
    labels.push_back(choice.label);
  }
  return labels;
}

} // namespace

// Takes an entry whose first part identifies the application, in the node id and in the setting
// keys, and whose second part is the title. Two applications with the same title therefore still
// have separate nodes and settings.
kavo_actions::Resource notification_app_node(const kavo_ui::StateDocument& document,
                                             const NotificationPrefs& prefs,
                                             const NotificationAppEntry& app) {
  kavo_actions::Resource node;
  node.id = std::string(app_node_prefix) + app.first;
  node.type = std::string(app_node_type);
  node.title = app.second;
  for (const auto& row : app_toggle_rows) {
    const std::string key = app_setting_key(app.first, row.field);
    // The null test has to come first, because reading through a null member pointer is undefined.
    // With show_banners on, "banners" falls back to true, while "priority" has no global value and
    // falls back to false.
    const bool fallback = row.fallback != nullptr && prefs.*row.fallback;
    node.actions.push_back(setting_toggle_action(row.id, key, current_bool_or(document, key, fallback), row.label));
  }
  const std::string mute_key = app_setting_key(app.first, "mute");
  // Without a mute value in the document the first entry of MUTE_CHOICES counts as the current
  // one, so the order of that table matters and it must not be empty.
  node.actions.push_back(action_spec_set_setting("mute",
                                                 "Mute notifications temporarily",
                                                 mute_key,
                                                 mute_input_description,
                                                 mute_labels(),
                                                 current_text_or(document, mute_key, MUTE_CHOICES[0].label)));
  return node;
}

kavo_actions::Resource notifications_section(const kavo_ui::StateDocument& document, const NotificationPrefs& prefs) {
  kavo_actions::Resource node = section_node(SettingsSection::notifications);
  for (const auto& row : toggle_rows) {
    node.actions.push_back(
        setting_toggle_action(row.id, row.key, current_bool_or(document, row.key, prefs.*row.stored), row.label));
  }
  // Not a row of toggle_rows, because a ToggleRow can point only to a direct bool member of
  // NotificationPrefs and this value lies one level deeper, in prefs.focus.
  node.actions.push_back(
      setting_toggle_action("focus-enabled",
                            "notifications.focus.enabled",
                            current_bool_or(document, "notifications.focus.enabled", prefs.focus.enabled),
                            "scheduled quiet hours"));
  // Any id other than "focus-days" gets the time labels, so another row that offers days would
  // need the test below extended.
  for (const auto& row : choice_rows) {
    node.actions.push_back(action_spec_set_setting(row.id,
                                                   row.label,
                                                   row.key,
                                                   focus_input_description,
                                                   row.id == "focus-days" ? day_labels() : time_labels(),
                                                   current_text_or(document, row.key, row.fallback)));
  }
  const auto apps = collect_notification_apps(prefs);
  // Both limits are needed: the first for a short list, the second for a long one. With 300
  // applications, entries 0 to 255 become nodes and the last 44 are left out, so the order of the
  // collected list decides which ones appear.
  for (std::size_t index = 0; index < apps.size() && index < max_app_nodes; ++index) {
    node.children.push_back(notification_app_node(document, prefs, apps[index]));
  }
  return node;
}

} // namespace settings
