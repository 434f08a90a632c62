// The Notifications page, rebuilt whole when the record changes: delivery,
// the focus schedule, banners, the lock screen and shell, then what the
// choices reach.

#include "panes/notifications/notifications_pane.hpp"

#include "actions/state_values.hpp"
#include "model/notifications/focus_choices.hpp"
#include "model/notifications/notification_keys.hpp"
#include "panes/notifications/notification_app_card.hpp"
#include "rows/setting_rows.hpp"

#include <kavo_ui/theme.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::boxed;
using media::notification_sound::SoundBackend;

constexpr std::string_view schedule_caption = "The schedule follows local time. User-approved priority apps may still "
                                              "notify; an app cannot mark itself as priority.";
constexpr std::string_view apps_caption = "Rules use verified Kavo, system, or Flatpak identities — never the name an "
                                          "application writes into a notification.";
// Takes the place of apps_caption when the pane found no applications, so the Applications card is
// never left empty.
constexpr std::string_view no_apps_caption =
    "Per-application controls appear after a packaged application is installed.";
constexpr std::string_view applies_caption =
    "These choices are read by the compositor's notification layer, so every verified app follows the same delivery "
    "policy. Do Not Disturb overrides the individual banner and sound toggles.";
constexpr std::string_view contacts_caption =
    "Contacts publishes a redacted, salted priority registry to the shell. Raw addresses are not stored there. Only "
    "communication apps you authorize above may assert a sender; the shell verifies the sender against that registry.";

// The widget id and the state key are separate: the id names the control, while the toggle is
// bound to edit_control_id(key), where the sync's handshake for the same key picks up the edit.
// Giving the wrong key here would make the switch change another setting.
WidgetBox notification_toggle(std::string_view widget_id, std::string_view key) {
  return boxed(kavo_ui::Toggle(std::string(widget_id), edit_control_id(key)).with_id(widget_id));
}

// The stored value goes in as the placeholder and not as a selected option, so the caller must
// pass the label of the value the preferences now hold. The key serves both as the widget's id
// and, through edit_control_id, as the place of the pending edit.
WidgetBox choice(std::vector<std::string> options, std::string_view key, std::string_view current) {
  return boxed(kavo_ui::Dropdown(std::move(options), edit_control_id(key)).with_id(key).with_placeholder(current));
}

// The labels are also the values sent: reconcile_time turns the chosen label back into minutes
// with focus_time_minutes, and a label it cannot turn back is replaced by the stored one. Options
// therefore come straight from the table.
std::vector<std::string> time_options() {
  std::vector<std::string> options;
  for (const auto& entry : FOCUS_TIME_CHOICES) {
    options.emplace_back(entry.label);
  }
  return options;
}

// As with the times, the label itself is what the sync receives; focus_days_bits turns it into the
// weekday bits, so a reworded option would be put back instead of stored.
std::vector<std::string> day_options() {
  std::vector<std::string> options;
  for (const auto& entry : FOCUS_DAY_CHOICES) {
    options.emplace_back(entry.label);
  }
  return options;
}

// The order of the tests matters, because Do Not Disturb outranks the banner switch: with both on,
// the badge reads "Silenced", not "Active". Only these two switches are looked at, so the badge
// does not tell whether the focus schedule is holding banners at the moment.
WidgetBox delivery_badge(const NotificationPrefs& prefs) {
  const kavo_ui::Theme theme = kavo_ui::Theme::dark();
  if (prefs.do_not_disturb) {
    return color_badge("Silenced", theme.colors.warning);
  }
  if (prefs.show_banners) {
    return color_badge("Active", theme.colors.success);
  }
  return color_badge("Banners off", theme.colors.text_muted);
}

// The badge is worked out from the preferences when the card is built, whereas the toggle is bound
// to its key. The badge stays right because the sync asks for a rebuild whenever the record
// changes.
WidgetBox dnd_card(const NotificationPrefs& prefs) {
  std::vector<WidgetBox> rows;
  rows.push_back(boxed(kavo_ui::Row()
                           .push(boxed(kavo_ui::Text("Delivery").with_size(13)))
                           .push(boxed(kavo_ui::Spacer()))
                           .push(delivery_badge(prefs))));
  rows.push_back(described_setting_row("Do Not Disturb",
                                       "Silence all banners and sounds until you turn it off",
                                       notification_toggle("notifications.dnd", notifications_dnd_key)));
  return card_box("Do Not Disturb", section_box(std::move(rows)));
}

// The two times are picked and stored independently, and nothing on the card compares them, so an
// end earlier than the start can be chosen. Each dropdown gets its own list of options, because
// choice takes the vector by value and moves it into the widget.
WidgetBox schedule_card(const NotificationPrefs& prefs) {
  std::vector<WidgetBox> rows;
  rows.push_back(
      described_setting_row("Scheduled quiet hours",
                            "Hold banners and sounds automatically",
                            notification_toggle(notifications_focus_enabled_key, notifications_focus_enabled_key)));
  rows.push_back(setting_row_fixed(
      "From", choice(time_options(), notifications_focus_start_key, focus_time_label(prefs.focus.start_minute))));
  rows.push_back(setting_row_fixed(
      "Days", choice(day_options(), notifications_focus_days_key, focus_days_label(prefs.focus.weekdays))));
  rows.push_back(setting_row_fixed(
      "Until", choice(time_options(), notifications_focus_end_key, focus_time_label(prefs.focus.end_minute))));
  rows.push_back(caption_text(schedule_caption));
  return card_box("Focus schedule", section_box(std::move(rows)));
}

// Needs no preferences: both switches get their state through their keys, which the pane's publish
// fills on its first sync.
WidgetBox banners_card() {
  std::vector<WidgetBox> rows;
  rows.push_back(described_setting_row("Show banners",
                                       "Pop up a banner when a notification arrives",
                                       notification_toggle("notifications.banners", notifications_banners_key)));
  rows.push_back(described_setting_row("Show message previews",
                                       "Reveal the message body in the banner, not just the app",
                                       notification_toggle("notifications.previews", notifications_previews_key)));
  return card_box("Banners", section_box(std::move(rows)));
}

// There is no default case, so a compiler that checks switches can point out a newly added
// backend. The unavailable case leaves the switch and shares the final return.
std::string_view sound_text(SoundBackend sound) {
  switch (sound) {
  case SoundBackend::sound_theme:
    return "Available through the session sound theme";
  case SoundBackend::pipewire:
    return "Available through the PipeWire session route";
  case SoundBackend::unavailable:
    break;
  }
  return "Unavailable: install libcanberra or PipeWire sound tools";
}

// The sound route is the one the pane read when it was constructed, so sound tools installed while
// the pane is open do not change this row. "Play sounds" is offered whatever the route, since it
// stores a preference and does not test the device.
WidgetBox shell_card(SoundBackend sound) {
  std::vector<WidgetBox> rows;
  rows.push_back(
      described_setting_row("Show on lock screen",
                            "Show only a redacted count while the session is locked",
                            notification_toggle("notifications.lock_screen", notifications_lock_screen_key)));
  rows.push_back(value_row("Notification sounds", sound_text(sound)));
  rows.push_back(described_setting_row("Play sounds",
                                       "Use the current desktop sound theme and audio route",
                                       notification_toggle("notifications.sounds", notifications_sounds_key)));
  rows.push_back(described_setting_row("Show notification badges",
                                       "Show verified application counts in shell surfaces that support badges",
                                       notification_toggle("notifications.badges", notifications_badges_key)));
  return card_box("Lock screen & shell integration", section_box(std::move(rows)));
}

// Explanatory text only: it holds no control and so needs no counterpart in the sync.
WidgetBox contacts_card() {
  std::vector<WidgetBox> rows;
  rows.push_back(value_row("Source", "Favourites in Contacts"));
  rows.push_back(caption_text(contacts_caption));
  return card_box("Priority contacts", section_box(std::move(rows)));
}

} // namespace

// Runs at each rebuild and only reads the pane's members; edits come back through the sync. The
// general cards come first, then one card per application in the order of apps, and the contacts
// card closes the page, after the applications whose priority switches it explains.
std::unique_ptr<kavo_ui::Widget> NotificationsPane::view() const {
  std::vector<WidgetBox> cards;
  cards.push_back(dnd_card(prefs));
  cards.push_back(schedule_card(prefs));
  cards.push_back(banners_card());
  cards.push_back(shell_card(sound));
  cards.push_back(card_box("Applications", caption_text(apps.empty() ? no_apps_caption : apps_caption)));
  cards.push_back(card_box("How this applies", caption_text(applies_caption)));
  // The clock is read once, so every card's mute label is worked out from the same moment.
  const std::int64_t now = clock();
  for (const auto& app : apps) {
    cards.push_back(notification_app_card(app, prefs, now));
  }
  cards.push_back(contacts_card());
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
