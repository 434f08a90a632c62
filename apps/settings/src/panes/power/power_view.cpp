// The Power page, built from the pane's fields when a change it shows asks
// for it: the battery and the other power devices, the power profile,
// automatic power saving and the button actions.

#include "panes/power/power_keys.hpp"
#include "panes/power/power_pane.hpp"
#include "panes/power/power_profiles.hpp"

#include "actions/required_binding.hpp"
#include "model/power/power_choices.hpp"
#include "rows/setting_rows.hpp"
#include "rows/status_line.hpp"
#include "section_nodes/power_resource.hpp"

#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/toggle.hpp>

namespace settings::panes {
namespace {

namespace keys = power_keys;
using kavo_ui::boxed;

// A power choice: the widget id is the state key, unique on the page.
struct ChoiceRow {
  // The fields are views, so their text has to outlive the call to choice_row. Callers here pass
  // string literals and names from power_keys, in a row that is itself a temporary.
  std::string_view label;
  std::string_view key;
  // The name handed to power_choice_binding. It is not derived from the key, and its spelling
  // varies by row, "suspend-after" with a hyphen but "power_key" with an underscore, so change it
  // only together with the binding it names.
  std::string_view action;
  // Why the binding has to exist, passed to required_binding along with the log module.
  std::string_view invariant;
};

// Takes the options by value and moves them into the dropdown, so each caller hands over a list of
// its own. The dropdown gets no selected value here; callers pass the label of the current setting
// as the placeholder instead.
WidgetBox choice_row(const ChoiceRow& row, std::vector<std::string> options, std::string_view placeholder) {
  kavo_ui::Dropdown dropdown(std::move(options), std::string(row.key));
  dropdown.with_id(row.key);
  dropdown.on_action(required_binding(power_choice_binding(row.action), keys::log_module, row.invariant));
  dropdown.with_placeholder(placeholder);
  // The move comes last because the id, action and placeholder have to be set while the dropdown
  // is still held here.
  return setting_row_fixed(row.label, boxed(std::move(dropdown)));
}

// Copies the shared labels into a new vector on each call because choice_row consumes its options.
// The three behaviour rows therefore offer the same actions in the same order.
std::vector<std::string> action_options() {
  return {power_action_labels.begin(), power_action_labels.end()};
}

} // namespace

std::unique_ptr<kavo_ui::Widget> PowerPane::view() const {
  std::vector<WidgetBox> cards;
  cards.push_back(battery_card(hardware, charge_message));
  // Without a value there is no devices card: the page then has four cards, and the profile card
  // directly follows the battery card.
  if (auto devices = power_devices_card(hardware.devices)) {
    cards.push_back(std::move(*devices));
  }
  cards.push_back(profile_card());
  cards.push_back(power_saving_card());
  cards.push_back(behaviour_card());
  return section_box_wide(std::move(cards));
}

WidgetBox PowerPane::profile_card() const {
  std::vector<WidgetBox> rows;
  // With no profiles the row is plain text, which avoids a dropdown with nothing to choose. The
  // caption is still added and profile_message still passed on.
  if (profiles.empty()) {
    rows.push_back(value_row("Profile", "Power-profile service unavailable"));
  } else {
    std::vector<std::string> labels;
    // The labels keep the order of profiles, so that field alone decides what is offered and in
    // which sequence.
    for (auto offered : profiles) {
      labels.emplace_back(power_profile_label(offered));
    }
    rows.push_back(choice_row(
        {"Profile", keys::profile, "profile", "power profile action is part of the static resource contract"},
        std::move(labels),
        shown_profile()));
  }
  rows.push_back(caption_text("Only modes supported by this device are shown. Balanced trades performance for battery "
                              "life; Power Saver favours runtime; Performance favours speed."));
  return card_with_line("Power profile", profile_message, section_box(std::move(rows)));
}

// Four rows draw on suspend_timeouts, the general one and one per profile, while blanking and
// locking share lock_and_blank_timeouts. Editing either list therefore changes several rows at
// once.
WidgetBox PowerPane::power_saving_card() const {
  std::vector<WidgetBox> rows;
  // Built directly rather than through choice_row because an on/off setting needs
  // power_toggle_binding. It is given a state key and no value from prefs, unlike the dropdowns
  // below.
  rows.push_back(setting_row(
      "Suspend when idle",
      boxed(kavo_ui::Toggle("settings.power.auto_suspend", std::string(keys::auto_suspend))
                .with_id(keys::auto_suspend)
                .on_action(required_binding(power_toggle_binding("auto_suspend"),
                                            keys::log_module,
                                            "automatic-suspend action is part of the static resource contract")))));
  // The options and the shown label are worked out separately: the label comes from the stored
  // minutes, whether or not the list offers them.
  rows.push_back(choice_row(
      {"Suspend after", keys::suspend, "suspend-after", "suspend action is part of the static resource contract"},
      timeout_labels(suspend_timeouts),
      suspend_timeout_label(prefs.suspend_minutes)));
  rows.push_back(choice_row(
      {"Blank screen when idle", keys::blank, "blank-after", "blank action is part of the static resource contract"},
      timeout_labels(lock_and_blank_timeouts),
      blank_timeout_label(prefs.blank_minutes)));
  rows.push_back(
      choice_row({"Lock after", keys::lock, "lock-after", "lock action is part of the static resource contract"},
                 timeout_labels(lock_and_blank_timeouts),
                 lock_timeout_label(prefs.lock_minutes)));
  rows.push_back(caption_text("Idle timeouts are applied by the compositor's power layer."));
  // Key, action and prefs field must belong to the same profile, here and in the next two rows.
  // They are matched by hand, and the compiler would accept a mix-up.
  rows.push_back(choice_row({"Power Saver suspend",
                             keys::saver_suspend,
                             "saver-suspend",
                             "saver suspend action is part of the static resource contract"},
                            timeout_labels(suspend_timeouts),
                            suspend_timeout_label(prefs.saver_suspend_minutes)));
  rows.push_back(choice_row({"Balanced suspend",
                             keys::balanced_suspend,
                             "balanced-suspend",
                             "balanced suspend action is part of the static resource contract"},
                            timeout_labels(suspend_timeouts),
                            suspend_timeout_label(prefs.balanced_suspend_minutes)));
  rows.push_back(choice_row({"Performance suspend",
                             keys::performance_suspend,
                             "performance-suspend",
                             "performance suspend action is part of the static resource contract"},
                            timeout_labels(suspend_timeouts),
                            suspend_timeout_label(prefs.performance_suspend_minutes)));
  rows.push_back(caption_text("The active power profile selects its own idle timeout in the compositor; changing "
                              "profile never creates a second policy owner."));
  return card_box("Automatic power saving", section_box(std::move(rows)));
}

WidgetBox PowerPane::behaviour_card() const {
  std::vector<WidgetBox> rows;
  rows.push_back(
      choice_row({"When the lid is closed", keys::lid, "lid", "lid action is part of the static resource contract"},
                 action_options(),
                 power_action_label(prefs.lid_close_action)));
  rows.push_back(choice_row({"When the power key is pressed",
                             keys::power_key,
                             "power_key",
                             "power-key action is part of the static resource contract"},
                            action_options(),
                            power_action_label(prefs.power_key_action)));
  rows.push_back(choice_row({"When the battery is critically low",
                             keys::critical,
                             "critical",
                             "critical action is part of the static resource contract"},
                            action_options(),
                            power_action_label(prefs.critical_action)));
  // "This action" means the critical-battery row just above, so the caption has to stay directly
  // after it. Both numbers come from prefs: with 20 and 5 it reads "You'll be warned at 20% and
  // this action runs at 5%."
  rows.push_back(caption_text("You'll be warned at " + std::to_string(prefs.low_battery_percent) +
                              "% and this action runs at " + std::to_string(prefs.critical_battery_percent) + "%."));
  return card_box("Power behaviour", section_box(std::move(rows)));
}

} // namespace settings::panes
