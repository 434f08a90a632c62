/*
 * Builds the firmware cards from the state it is handed and keeps nothing between calls.
 * firmware_card picks one of four forms in a fixed order: still reading, inventory error, nothing
 * to install, or a list of offered upgrades. The list form adds the installation's progress or
 * result below its rows. The line about the last firmware work goes beside a button, or into the
 * title line when the list has no button. Buttons here just name an action; carrying it out is
 * left to the pane.
 */
#include "panes/updates/updates_firmware_view.hpp"

#include "panes/updates/updates_controls.hpp"
#include "rows/setting_rows.hpp"
#include "rows/status_line.hpp"

#include <kavo_ui/widgets/progress_bar.hpp>

#include <algorithm>
#include <array>

namespace settings::panes {
namespace {

using kavo_ui::boxed;
using os_actions::firmware::FirmwareHistoryEntry;
using os_actions::firmware::FirmwareUpdate;

constexpr std::string_view card_title = "Device firmware";
constexpr std::string_view refresh_name = "settings.updates.firmware.refresh";
constexpr std::string_view refresh_action = "refresh-firmware";
// Idle, refreshing: the button keeps one width whatever it says.
constexpr std::array<std::string_view, 2> firmware_retry_labels = {"Try again", "Refreshing…"};
constexpr std::array<std::string_view, 2> firmware_check_labels = {"Check firmware", "Checking firmware…"};

// The card's button, with the line of the firmware work beside it.
WidgetBox restart_row(const std::optional<std::string>& line) {
  return buttons_with_line(updates_action_button("settings.updates.firmware.restart", "Restart now", "restart"), line);
}

// Puts the separator before an item once the text holds something, so {"A", "B"} gives "A, B", one
// item stands alone and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string text;
  for (const auto& item : items) {
    if (!text.empty()) {
      text += separator;
    }
    text += item;
  }
  return text;
}

// Keeps a way forward when the inventory fails: the button asks for the same refresh as the one on
// the up-to-date card, under the label "Try again".
WidgetBox error_card(const std::string& error, bool refreshing, const std::optional<std::string>& line) {
  std::vector<WidgetBox> rows;
  rows.push_back(value_row("Status", "Firmware inventory could not be queried"));
  rows.push_back(caption_text("fwupd reported: " + error));
  // The bool serves as the array index: false picks the idle label at 0, true the refreshing one
  // at 1. Passing the whole array as well lets the button reserve the wider label's width.
  rows.push_back(buttons_with_line(
      updates_action_button(
          refresh_name, firmware_retry_labels[refreshing], refresh_action, true, firmware_retry_labels),
      line));
  return card_box(card_title, section_box(std::move(rows)));
}

WidgetBox
up_to_date_card(const FirmwareInstallState& install_state, bool refreshing, const std::optional<std::string>& line) {
  std::vector<WidgetBox> rows;
  rows.push_back(value_row("Status", "Device firmware is up to date"));
  // An empty list can follow an installation that still needs a restart to take effect. The
  // pointer is null in any other state, so it is tested before the flag is read.
  const auto* finished = std::get_if<install_state::Finished>(&install_state);
  if (finished != nullptr && finished->restart_required) {
    rows.push_back(value_row("Activation", "Restart required"));
    // The restart button takes the place of the check button, so the card offers a single next
    // step.
    rows.push_back(restart_row(line));
  } else {
    rows.push_back(buttons_with_line(
        updates_action_button(
            refresh_name, firmware_check_labels[refreshing], refresh_action, true, firmware_check_labels),
        line));
  }
  return card_box(card_title, section_box(std::move(rows)));
}

// What the installation shows under the list: the button while none ran,
// its progress, or how it ended; whether a button took the line beside it.
bool push_installation(std::vector<WidgetBox>& rows,
                       const FirmwareInstallState& state,
                       const std::optional<std::string>& line) {
  if (const auto* running = std::get_if<install_state::Running>(&state)) {
    // The bar takes a fraction: 45 percent becomes 0.45. The cast comes before the division, which
    // would otherwise cut an integer percentage down to 0 until it reached 100.
    rows.push_back(boxed(kavo_ui::ProgressBar(static_cast<float>(running->percent) / 100.0F)));
    rows.push_back(value_row("Installing", running->text));
    return false;
  }
  if (const auto* finished = std::get_if<install_state::Finished>(&state)) {
    rows.push_back(value_row("Installation",
                             finished->restart_required ? "Installed · restart required" : "Installed successfully"));
    if (!finished->restart_required) {
      // Nothing is left to press after an installation that needs no restart, so the caller has to
      // place the line itself.
      return false;
    }
    rows.push_back(restart_row(line));
    return true;
  }
  // Reached when the state is neither running nor finished, the one case that offers the install
  // button.
  rows.push_back(buttons_with_line(
      updates_action_button("settings.updates.firmware.install", "Install firmware upgrades", "install-firmware"),
      line));
  return true;
}

WidgetBox list_card(const std::vector<FirmwareUpdate>& updates,
                    const FirmwareInstallState& install_state,
                    const std::optional<std::string>& line) {
  // The value rows of all updates come first; the notes and prerequisites follow them as captions,
  // in the same list order.
  auto rows = firmware_update_rows(updates);
  for (const auto& update : updates) {
    if (update.note) {
      rows.push_back(caption_text(*update.note));
    }
    if (!update.prerequisites.empty()) {
      rows.push_back(caption_text("Before installing: " + joined(update.prerequisites, ", ")));
    }
  }
  rows.push_back(caption_text("Firmware is verified and installed by fwupd. Keep the device connected and do not "
                              "suspend it while installation is active."));
  // push_installation has already placed the line when it returns true; adding it to the title as
  // well would show it twice.
  if (push_installation(rows, install_state, line)) {
    return card_box(card_title, section_box(std::move(rows)));
  }
  // No button to stand beside: the line ends the card's title line.
  return card_with_line(card_title, line, section_box(std::move(rows)));
}

// Shows as much of the version change as is known: "1.2 → 1.3 · done" with both versions, "1.3 ·
// done" with just the new one. A previous version alone is left out, since it would read like the
// installed one.
std::string history_value(const FirmwareHistoryEntry& entry) {
  if (entry.previous_version && entry.new_version) {
    return *entry.previous_version + " → " + *entry.new_version + " · " + entry.state;
  }
  if (entry.new_version) {
    return *entry.new_version + " · " + entry.state;
  }
  return entry.state;
}

} // namespace

std::vector<WidgetBox> firmware_update_rows(const std::vector<FirmwareUpdate>& updates) {
  std::vector<WidgetBox> rows;
  for (const auto& update : updates) {
    // This text stays when no offered version is known, even if the current one is. With just the
    // offered version the row reads "Update to 1.3".
    std::string value = "Update available";
    if (update.current_version && update.offered_version) {
      value = *update.current_version + " → " + *update.offered_version;
    } else if (update.offered_version) {
      value = "Update to " + *update.offered_version;
    }
    rows.push_back(value_row(update.name, value));
  }
  return rows;
}

// The state refers to the pane's list and installation state instead of copying them, so both must
// outlive this call. The rows are built from them before it returns.
WidgetBox firmware_card(const FirmwareCardState& state) {
  if (state.reading) {
    // No button yet: a request waits until the inventory is known.
    std::vector<WidgetBox> rows;
    rows.push_back(value_row("Status", "Querying firmware inventory…"));
    return card_box(card_title, section_box(std::move(rows)));
  }
  // The error is handled before the list is touched, because reading the value of an expected that
  // holds an error is undefined.
  if (!state.updates) {
    return error_card(state.updates.error(), state.refreshing, state.line);
  }
  if (state.updates->empty()) {
    return up_to_date_card(state.install_state, state.refreshing, state.line);
  }
  return list_card(*state.updates, state.install_state, state.line);
}

std::optional<WidgetBox>
firmware_history_card(const std::expected<std::vector<FirmwareHistoryEntry>, std::string>& history) {
  // A history that could not be read is treated like an empty one: the card is left out and the
  // error is not shown.
  if (!history || history->empty()) {
    return std::nullopt;
  }
  std::vector<WidgetBox> rows;
  // Caps the card at eight rows: 12 entries show the first 8, while 3 entries show all 3 without
  // reading past the end.
  const auto shown = std::min(history->size(), firmware_history_shown);
  for (std::size_t index = 0; index < shown; ++index) {
    const auto& entry = (*history)[index];
    rows.push_back(value_row(entry.name, history_value(entry)));
    if (entry.error) {
      rows.push_back(caption_text("fwupd error: " + *entry.error));
    }
  }
  return card_box("Firmware history", section_box(std::move(rows)));
}

} // namespace settings::panes
