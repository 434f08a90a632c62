// The Keyboard Shortcuts page: the System shortcuts, then desktop navigation
// with its Vim switch first and the navigation shortcuts under it.

#include "panes/shortcuts/shortcuts_pane.hpp"

#include "actions/state_values.hpp"
#include "rows/setting_rows.hpp"

#include <kavo_ui/widgets/shortcut_recorder.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::boxed;
using settings_store::KeyChord;
using settings_store::ShortcutConfig;

// Actions below this index are the System card's.
constexpr std::uint8_t first_navigation_action = 5;

// An action without a chord gives empty text, the same form that seed writes to the state
// document.
std::string chord_text_of(const ShortcutConfig& config, std::uint8_t action) {
  const KeyChord* chord = config.chord(action);
  return chord != nullptr ? chord->display() : std::string();
}

// The edit key is made from vim_mode_key without the "settings." prefix, so it is the key that
// seed fills.
WidgetBox navigation_switch_row() {
  return setting_row("Vim navigation (H J K L)",
                     boxed(kavo_ui::Toggle("settings." + std::string(vim_mode_key), edit_control_id(vim_mode_key))
                               .with_id(vim_mode_key)));
}

// The recorder gets the default chord beside the current one; both may be empty.
WidgetBox recorder_row(const ShortcutEntry& entry, const ShortcutConfig& config, const ShortcutConfig& defaults) {
  return setting_row(entry.label,
                     boxed(kavo_ui::ShortcutRecorder(std::string(entry.key),
                                                     edit_control_id(entry.key),
                                                     chord_text_of(config, entry.action),
                                                     chord_text_of(defaults, entry.action))));
}

} // namespace

// The switch row is added before the loop, which keeps it above the navigation shortcuts. Within
// each card the rows follow the order of shortcut_table.
std::unique_ptr<kavo_ui::Widget> ShortcutPane::view() const {
  const ShortcutConfig defaults = ShortcutConfig::defaults();
  std::vector<WidgetBox> system_rows;
  std::vector<WidgetBox> navigation_rows;
  navigation_rows.push_back(navigation_switch_row());
  for (const auto& entry : shortcut_table) {
    // The action's number picks the card, not its place in the table: action 4 goes to System and
    // action 5 to Desktop navigation. Renumbering actions can therefore move rows between the
    // cards.
    auto& rows = entry.action < first_navigation_action ? system_rows : navigation_rows;
    rows.push_back(recorder_row(entry, config, defaults));
  }
  std::vector<WidgetBox> cards;
  cards.push_back(card_box("System", section_box(std::move(system_rows))));
  cards.push_back(card_box("Desktop navigation", section_box(std::move(navigation_rows))));
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
