/*
 * Draws one print queue as a title row with a state badge and buttons, followed by a status line
 * and a supplies line. The text helpers choose the most specific thing the queue reports and fall
 * back to fixed phrases. The caller says whether a removal is waiting for confirmation, and that
 * swaps the ids and labels of the last two buttons without changing how many there are.
 */
#include "panes/printers/printer_queue_row.hpp"

#include "panes/printers/printer_ids.hpp"
#include "panes/printers/printer_item_parts.hpp"

#include <kavo_ui/theme.hpp>

#include <array>
#include <vector>

namespace settings::panes {
namespace {

using os_actions::printing::PrinterSupply;
using os_actions::printing::PrintQueue;
using os_actions::printing::QueueState;

std::string supply_text(const PrinterSupply& supply) {
  if (supply.level) {
    return supply.name + " " + std::to_string(*supply.level) + "%";
  }
  return supply.name + " — level not reported";
}

} // namespace

std::string_view queue_state_label(QueueState state) {
  switch (state) {
  case QueueState::ready:
    return "Ready";
  case QueueState::printing:
    return "Printing";
  case QueueState::paused:
    return "Paused";
  case QueueState::offline:
    return "Offline";
  }
  // A value outside the enumerators is shown as offline.
  return "Offline";
}

std::uint8_t queue_state_tone(QueueState state) {
  return state == QueueState::ready || state == QueueState::printing ? kavo_ui::tone::positive : kavo_ui::tone::neutral;
}

std::string queue_status_text(const PrintQueue& queue) {
  // A message or reason takes precedence over the accepting-jobs texts. The message wins over the
  // reasons, and reasons.front() is read only without a message, when this test guarantees there
  // is one.
  if (queue.message || !queue.reasons.empty()) {
    return std::string(queue.is_default ? "Default" : "Configured") + " · " +
           (queue.message ? *queue.message : queue.reasons.front());
  }
  if (!queue.accepting_jobs) {
    return "Not accepting new jobs";
  }
  return queue.is_default ? "Default · accepting jobs" : "Accepting jobs";
}

std::string queue_supplies_text(const PrintQueue& queue) {
  // No list and an empty list differ: the first means the levels are unknown, worded by whether
  // live details were available, the second that the printer reported no supplies.
  if (!queue.supplies) {
    return queue.live_details ? "Supply levels not reported by this printer" : "Live IPP details unavailable";
  }
  if (queue.supplies->empty()) {
    return "Supplies: none installed";
  }
  std::string text = "Supplies: ";
  for (std::size_t index = 0; index < queue.supplies->size(); ++index) {
    // The separator goes before each entry but the first, giving for example "Supplies: Black 64%
    // · Cyan 20%".
    text += (index == 0 ? "" : " · ") + supply_text((*queue.supplies)[index]);
  }
  return text;
}

// Running, paused; asked, confirming: each button keeps one width whatever
// it says, so the buttons beside it stay.
constexpr std::array<std::string_view, 3> pause_labels = {"Pause", "Resume", "Cancel"};
// Index 0 asks for the removal and index 1 confirms it; printer_queue_row picks by position, so
// the order matters.
constexpr std::array<std::string_view, 2> queue_remove_labels = {"Remove…", "Remove printer"};

// Pause and Resume share the "enabled" id. The comparison with paused serves as the label's index,
// 0 for "Pause" and 1 for "Resume", and the press handler likewise works out the direction from
// the queue's state.
WidgetBox printer_queue_row(const PrintQueue& queue, bool confirming) {
  const std::string& name = queue.name;
  std::vector<WidgetBox> trailing;
  trailing.push_back(tone_badge(queue_state_label(queue.state), queue_state_tone(queue.state)));
  if (!queue.is_default) {
    trailing.push_back(press_button(printer_control_id("default", name), "Make default"));
  }
  // While the removal asks, its Cancel stands in the place of Pause: the row
  // ends at the window's side, so a button added after the confirmation
  // would move the others.
  trailing.push_back(confirming ? press_button(printer_control_id("cancel_remove", name), pause_labels[2], pause_labels)
                                : press_button(printer_control_id("enabled", name),
                                               pause_labels[queue.state == QueueState::paused],
                                               pause_labels));
  if (confirming) {
    trailing.push_back(
        confirm_button(printer_control_id("confirm_remove", name), queue_remove_labels[1], queue_remove_labels));
  } else {
    trailing.push_back(press_button(printer_control_id("remove", name), queue_remove_labels[0], queue_remove_labels));
  }
  std::vector<WidgetBox> rows;
  rows.push_back(item_top_row(name, std::move(trailing)));
  rows.push_back(item_line(queue_status_text(queue)));
  rows.push_back(item_line(queue_supplies_text(queue)));
  return item_column(std::move(rows));
}

} // namespace settings::panes
