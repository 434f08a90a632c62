#pragma once
// Installed keyboard layouts and the configured input sources.
//
// A source is named by its code: an XKB layout, or a layout and a variant
// joined by a colon ("us", "us:colemak"). The installed layouts come in the
// order the layout list gives them; labels are what people see.

#include "prefs/preference_records.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// One installed layout.
struct KeyboardLayoutOption {
  std::string code;
  std::string label;

  friend bool operator==(const KeyboardLayoutOption&, const KeyboardLayoutOption&) = default;
};

// The configured sources: the layout list in stored order, or the single
// active layout when the list is empty.
std::vector<std::string> configured_sources(const InputPrefs& input);

// The label of the first layout with the code (byte for byte), or the code
// itself when none has it.
std::string keyboard_layout_label(std::span<const KeyboardLayoutOption> layouts, std::string_view code);

// What a configured source that no installed layout has becomes in a list
// of labels: shown by its code (the pane's list), or left out (the published
// choices, which only offer what can be applied).
enum class UninstalledSources { show_code, leave_out };

// One label per configured source, in order.
std::vector<std::string> active_source_labels(const InputPrefs& input,
                                              std::span<const KeyboardLayoutOption> layouts,
                                              UninstalledSources uninstalled);

// The labels of the installed layouts that are not configured, in the layout
// list's order.
std::vector<std::string> addable_source_labels(const InputPrefs& input, std::span<const KeyboardLayoutOption> layouts);

} // namespace settings
