// The pane's sync: the first publication, one handshake per control, and
// the record written when a person or an agent changed it.

#include "panes/notifications/notifications_pane.hpp"

#include "actions/pending_edits.hpp"
#include "actions/state_values.hpp"
#include "model/notifications/focus_choices.hpp"
#include "model/notifications/mute_label.hpp"
#include "model/notifications/notification_keys.hpp"
#include "panes/notifications/notification_app_card.hpp"
#include "prefs/settings_document.hpp"

#include <logging/log.hpp>

#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace settings::panes {
namespace {

constexpr std::string_view log_module = "settings::panes::notifications";

struct Switch {
  std::string_view key;
  bool NotificationPrefs::*member;
};

// The switches after Do Not Disturb, in the order they are taken.
constexpr Switch later_switches[] = {
    {notifications_banners_key, &NotificationPrefs::show_banners},
    {notifications_previews_key, &NotificationPrefs::show_previews},
    {notifications_sounds_key, &NotificationPrefs::play_sounds},
    {notifications_lock_screen_key, &NotificationPrefs::show_on_lock_screen},
    {notifications_badges_key, &NotificationPrefs::show_badges},
};

// An application's switches in the order they are taken; the first four
// follow the global switch while the rule has no value of its own.
struct AppSwitch {
  std::string_view field;
  std::optional<bool> AppNotificationRule::*own;
  bool NotificationPrefs::*global;
  bool AppNotificationRule::*fixed;
};

constexpr AppSwitch app_switches[] = {
    {"banners", &AppNotificationRule::banners, &NotificationPrefs::show_banners, nullptr},
    {"previews", &AppNotificationRule::previews, &NotificationPrefs::show_previews, nullptr},
    {"sounds", &AppNotificationRule::sounds, &NotificationPrefs::play_sounds, nullptr},
    {"badges", &AppNotificationRule::badges, &NotificationPrefs::show_badges, nullptr},
    {"priority", nullptr, nullptr, &AppNotificationRule::priority},
    {"priority_contacts", nullptr, nullptr, &AppNotificationRule::priority_contacts},
};

bool effective(const AppSwitch& item, const AppNotificationRule& rule, const NotificationPrefs& prefs) {
  return item.own != nullptr ? (rule.*item.own).value_or(prefs.*item.global) : rule.*item.fixed;
}

// now + seconds, held at the largest time rather than wrapping into the past.
std::int64_t mute_end(std::int64_t now, std::int64_t seconds) {
  constexpr auto latest = std::numeric_limits<std::int64_t>::max();
  return now > latest - seconds ? latest : now + seconds;
}

// A recorded label that names no table entry is never taken. Left where it
// was written it would be copied into the dropdown's edit key at every sync
// and overwrite the person's next choice, so the row's own label replaces it
// under both keys.
void put_back_label(kavo_ui::StateDocument& document, std::string_view key, std::string_view label) {
  put_back_stored(document, {{std::string(key), label, PendingEdit::choice}});
}

} // namespace

void NotificationsPane::sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) {
  if (dirty) {
    publish(document);
  }
  const NotificationPrefs before = prefs;
  if (reconcile(document)) {
    save(document);
  }
  if (prefs != before) {
    follow_global_switches(document);
    request_rebuild();
  }
  sync_content_and_follow_edits(document, context);
}

void NotificationsPane::publish(kavo_ui::StateDocument& document) {
  put_back_stored(document, shown_values());
  dirty = false;
}

// An application switch without a value of its own shows the global one:
// when that changes, the switch shows the new value, which is still no
// choice of its own.
void NotificationsPane::follow_global_switches(kavo_ui::StateDocument& document) {
  std::vector<StoredValue> followed;
  for (const auto& [id, name] : apps) {
    const AppNotificationRule rule = app_rule(prefs, id);
    for (const auto& item : app_switches) {
      if (item.own == nullptr || (rule.*item.own).has_value()) {
        continue;
      }
      const std::string key = app_setting_key(id, item.field);
      const bool shown = effective(item, rule, prefs);
      if (read_state_bool(document, kavo_ui::ObjId::root(), key) != shown) {
        followed.push_back({key, shown, PendingEdit::choice});
      }
    }
  }
  put_back_stored(document, followed);
}

std::vector<StoredValue> NotificationsPane::shown_values() const {
  auto choice = [](std::string_view key, kavo_ui::ScalarValue value) {
    return StoredValue{std::string(key), std::move(value), PendingEdit::choice};
  };
  std::vector<StoredValue> values;
  values.push_back(choice(notifications_dnd_key, prefs.do_not_disturb));
  for (const auto& item : later_switches) {
    values.push_back(choice(item.key, prefs.*item.member));
  }
  values.push_back(choice(notifications_focus_enabled_key, prefs.focus.enabled));
  values.push_back(choice(notifications_focus_start_key, focus_time_label(prefs.focus.start_minute)));
  values.push_back(choice(notifications_focus_end_key, focus_time_label(prefs.focus.end_minute)));
  values.push_back(choice(notifications_focus_days_key, focus_days_label(prefs.focus.weekdays)));
  for (const auto& [id, name] : apps) {
    const AppNotificationRule rule = app_rule(prefs, id);
    for (const auto& item : app_switches) {
      values.push_back(choice(app_setting_key(id, item.field), effective(item, rule, prefs)));
    }
    // The label the pane compares with, so that a boundary passed since the
    // pane opened does not read as a choice.
    const auto label = mute_labels.find(id);
    values.push_back({app_setting_key(id, "mute"),
                      kavo_ui::ScalarValue(label != mute_labels.end() ? label->second : std::string())});
  }
  return values;
}

bool NotificationsPane::reconcile(kavo_ui::StateDocument& document) {
  const auto root = kavo_ui::ObjId::root();
  // Every step runs, whatever the ones before reported.
  auto dnd = reconcile_toggle_edit(host, document, root, notifications_dnd_key, prefs.do_not_disturb);
  prefs.do_not_disturb = dnd.value;
  bool changed = dnd.edited;
  changed = reconcile_days(document) || changed;
  const std::int64_t now = clock();
  for (const auto& app : apps) {
    changed = reconcile_app(document, app, now) || changed;
  }
  for (const auto& item : later_switches) {
    auto result = reconcile_toggle_edit(host, document, root, item.key, prefs.*item.member);
    prefs.*item.member = result.value;
    changed = result.edited || changed;
  }
  auto focus = reconcile_toggle_edit(host, document, root, notifications_focus_enabled_key, prefs.focus.enabled);
  prefs.focus.enabled = focus.value;
  changed = focus.edited || changed;
  changed = reconcile_time(document, notifications_focus_start_key, prefs.focus.start_minute) || changed;
  changed = reconcile_time(document, notifications_focus_end_key, prefs.focus.end_minute) || changed;
  return changed;
}

bool NotificationsPane::reconcile_days(kavo_ui::StateDocument& document) {
  const std::string shown(focus_days_label(prefs.focus.weekdays));
  auto result = reconcile_choice_edit(host, document, kavo_ui::ObjId::root(), notifications_focus_days_key, shown);
  auto bits = focus_days_bits(result.value);
  if (bits) {
    prefs.focus.weekdays = *bits;
  } else {
    put_back_label(document, notifications_focus_days_key, shown);
  }
  // A label put back changed nothing.
  return result.edited && bits.has_value();
}

bool NotificationsPane::reconcile_app(kavo_ui::StateDocument& document,
                                      const NotificationAppEntry& app,
                                      std::int64_t now) {
  const auto root = kavo_ui::ObjId::root();
  const std::string& id = app.first;
  AppNotificationRule& rule = prefs.per_app[id];
  bool changed = false;
  for (const auto& item : app_switches) {
    const auto value = read_state_bool(document, root, app_setting_key(id, item.field));
    // A switch that shows what the rule gives, its own value or the global
    // one it follows, is no edit: opening the page stores nothing.
    if (!value || *value == effective(item, rule, prefs)) {
      continue;
    }
    if (item.own != nullptr) {
      rule.*item.own = *value;
    } else {
      rule.*item.fixed = *value;
    }
    changed = true;
  }
  const auto label = read_state_text(document, root, app_setting_key(id, "mute"));
  if (!label) {
    return changed;
  }
  const auto choice = std::ranges::find(MUTE_CHOICES, *label, &MuteChoice::label);
  const auto seen = mute_labels.find(id);
  if (choice == MUTE_CHOICES.end() || (seen != mute_labels.end() && seen->second == *label)) {
    return changed;
  }
  rule.muted_until = choice->seconds > 0 ? std::optional(mute_end(now, choice->seconds)) : std::nullopt;
  mute_labels.insert_or_assign(id, *label);
  return true;
}

bool NotificationsPane::reconcile_time(kavo_ui::StateDocument& document, std::string_view key, std::uint16_t& minute) {
  const std::string shown(focus_time_label(minute));
  auto result = reconcile_choice_edit(host, document, kavo_ui::ObjId::root(), key, shown);
  auto chosen = focus_time_minutes(result.value);
  if (chosen) {
    // A stored minute between entries keeps its value until another time is chosen.
    if (result.value != shown) {
      minute = *chosen;
    }
  } else {
    put_back_label(document, key, shown);
  }
  return result.edited && chosen.has_value();
}

std::vector<StoredValue> NotificationsPane::values_as_stored() {
  prefs = SettingsPrefs::load().notifications;
  stored = prefs;
  // The labels as a page opened now would see them: a refused mute is no
  // longer taken.
  take_mute_labels();
  return shown_values();
}

void NotificationsPane::save(kavo_ui::StateDocument& document) {
  if (prefs == stored) {
    return;
  }
  auto saved = save_prefs_section(
      &SettingsPrefs::notifications, [this](NotificationPrefs& section) { section = prefs; }, saves_basis());
  if (!saved) {
    logging::warn(
        log_module, "failed to persist notification prefs", {{"op", "notifications_save"}, {"error", saved.error()}});
    report_save_failure(document, saved.error(), {});
    return;
  }
  report_saved(document, saved->write);
  stored = prefs;
}

} // namespace settings::panes
