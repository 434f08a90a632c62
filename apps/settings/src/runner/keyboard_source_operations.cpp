/*
 * Adds, reorders and removes active keyboard sources in the input preferences. Every operation
 * runs through apply_to_input_section, so it edits a copy that is kept just when the change is
 * accepted. Positions are checked against the list as it is stored at that moment, because it may
 * have changed since the page showed it.
 */
#include "prefs/settings_document.hpp"
#include "runner/applied_operations.hpp"

#include <settings_store/input_sources.hpp>

#include <algorithm>
#include <utility>

namespace settings {
namespace {

namespace source_op = keyboard_source_operation;

std::unexpected<std::string> source_failure(std::string_view message) {
  return std::unexpected(std::string(message));
}

// The change to the active sources, with its success message.
struct SourceChange {
  InputPrefs& input;
  const InstalledLayouts& installed;

  std::vector<std::string>& list() { return input.keyboard_layouts; }

  AppliedOutcome operator()(const source_op::Add& o) {
    const auto layouts = installed();
    const auto layout = std::ranges::find(layouts, o.label, &KeyboardLayoutOption::label);
    if (layout == layouts.end()) {
      return source_failure("keyboard input source is no longer installed");
    }
    if (std::ranges::find(list(), layout->code) != list().end()) {
      return source_failure("keyboard input source is already active");
    }
    // Checked after the duplicate test, so adding an active source to a full list reports the
    // duplicate and not the limit.
    if (list().size() >= settings_store::max_keyboard_sources) {
      return source_failure("the maximum number of keyboard input sources is already active");
    }
    // The added source also becomes the current one, though it goes to the end of the list.
    input.keyboard_layout = layout->code;
    list().push_back(layout->code);
    return "keyboard input source added";
  }
  AppliedOutcome operator()(const source_op::MoveUp& o) {
    // The first source has nothing above it. In a list of three, indexes 1 and 2 can move up.
    if (o.index < 1 || o.index >= list().size()) {
      return source_failure("keyboard input source can no longer move up");
    }
    std::swap(list()[o.index - 1], list()[o.index]);
    return "keyboard input source moved up";
  }
  AppliedOutcome operator()(const source_op::MoveDown& o) {
    // The first test guards the addition in the second: the largest unsigned index plus one would
    // wrap to 0 and seem in range.
    if (o.index >= list().size() || o.index + 1 >= list().size()) {
      return source_failure("keyboard input source can no longer move down");
    }
    std::swap(list()[o.index], list()[o.index + 1]);
    return "keyboard input source moved down";
  }
  AppliedOutcome operator()(const source_op::Remove& o) {
    // The last remaining source can't be removed, so the list still has an entry after the erase
    // and size() - 1 below can't underflow.
    if (list().size() < 2 || o.index >= list().size()) {
      return source_failure("keyboard input source can no longer be removed");
    }
    // Read before the erase, which shifts the later entries down by one.
    const bool was_active = list()[o.index] == input.keyboard_layout;
    list().erase(list().begin() + static_cast<std::ptrdiff_t>(o.index));
    if (was_active) {
      // The source that moves into the gap takes over, or the new last one if the end was removed.
      // With [a, b, c], removing a current b selects c; removing a current c gives min(2, 1) = 1,
      // which is b.
      input.keyboard_layout = list()[std::min<std::size_t>(o.index, list().size() - 1)];
    }
    return "keyboard input source removed";
  }
};

} // namespace

Applied apply_keyboard_source_operation(const KeyboardSourceOperation& operation, const InstalledLayouts& installed) {
  return apply_to_input_section([&](InputPrefs& input) {
    // Normalised before the visit so that indexes, duplicates and the size limit are judged on the
    // ordered list.
    input.normalise_sources();
    return std::visit(SourceChange{input, installed}, operation);
  });
}

} // namespace settings
