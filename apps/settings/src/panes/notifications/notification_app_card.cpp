/*
 * Builds one application's card: its id, a switch per setting, a mute dropdown and a caption on
 * the resulting effect. The controls are bound to keys from app_setting_key, the same keys the
 * pane's sync reads, while the preferences passed in are only read to word the mute placeholder
 * and the caption. A choice made on the card therefore reaches the rule at the next sync, not
 * here.
 */
#include "panes/notifications/notification_app_card.hpp"

#include "model/notifications/mute_label.hpp"
#include "model/notifications/notification_keys.hpp"

#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::boxed;

struct AppToggle {
  std::string_view field;
  std::string_view label;
  std::string_view description;
};

// Each field must match one in the sync's app_switches, since both sides pass it to
// app_setting_key; a field known only here would give a switch whose changes are never taken.
constexpr AppToggle app_toggles[] = {
    {"banners", "Allow banners", "Override the global banner choice for this application"},
    {"previews", "Show previews", "Allow message contents from this application"},
    {"sounds", "Play sounds", "Override the global sound choice for this application"},
    {"badges", "Show badges", "Allow verified unread counts in supported shell surfaces"},
    {"priority", "Priority during focus", "Let this verified application pierce scheduled focus"},
    {"priority_contacts",
     "Priority contacts",
     "Allow this verified communications app to identify senders; only Contacts favourites can pierce focus"},
};

std::string_view effect_caption(bool banners, bool previews) {
  if (!banners) {
    return "Notifications go to history without a banner.";
  }
  return previews ? "Banners and their contents are currently allowed."
                  : "Banners are allowed with their contents hidden.";
}

} // namespace

// Looks up with find, so asking about an application without a rule adds no entry to the map.
AppNotificationRule app_rule(const NotificationPrefs& prefs, const std::string& app_id) {
  const auto found = prefs.per_app.find(app_id);
  return found != prefs.per_app.end() ? found->second : AppNotificationRule{};
}

WidgetBox notification_app_card(const NotificationAppEntry& app, const NotificationPrefs& prefs, std::int64_t now) {
  const auto& [id, name] = app;
  const AppNotificationRule rule = app_rule(prefs, id);
  std::vector<WidgetBox> rows;
  rows.push_back(value_row("Verified application", id));
  for (const auto& toggle : app_toggles) {
    const std::string key = app_setting_key(id, toggle.field);
    rows.push_back(
        described_setting_row(toggle.label, toggle.description, boxed(kavo_ui::Toggle(key, key).with_id(key))));
  }
  // The sync matches the chosen text against MUTE_CHOICES by label, so the options must be those
  // labels unaltered.
  std::vector<std::string> options;
  for (const auto& choice : MUTE_CHOICES) {
    options.emplace_back(choice.label);
  }
  const std::string mute_key = app_setting_key(id, "mute");
  rows.push_back(setting_row_fixed("Mute temporarily",
                                   boxed(kavo_ui::Dropdown(std::move(options), mute_key)
                                             .with_id(mute_key)
                                             .with_placeholder(mute_duration_label(rule.muted_until, now)))));
  // The application's own value wins over the global one: with banners unset here but on globally,
  // and previews set to false here, the caption says the contents are hidden.
  rows.push_back(caption_text(
      effect_caption(rule.banners.value_or(prefs.show_banners), rule.previews.value_or(prefs.show_previews))));
  return card_box(name, section_box(std::move(rows)));
}

} // namespace settings::panes
