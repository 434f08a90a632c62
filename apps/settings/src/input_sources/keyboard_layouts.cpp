/*
 * Turns configured source codes into labels and lists the installed layouts that can still be
 * added. Both lists start from `configured_sources` and match codes exactly against the installed
 * layouts.
 */
#include "input_sources/keyboard_layouts.hpp"

#include <algorithm>

namespace settings {
namespace {

// The pointer reaches into the caller's span and lives no longer than its storage; nullptr means
// that no layout has the code.
const KeyboardLayoutOption* find_layout(std::span<const KeyboardLayoutOption> layouts, std::string_view code) {
  const auto found = std::ranges::find(layouts, code, &KeyboardLayoutOption::code);
  return found == layouts.end() ? nullptr : &*found;
}

} // namespace

std::vector<std::string> configured_sources(const InputPrefs& input) {
  if (input.keyboard_layouts.empty()) {
    return {input.keyboard_layout};
  }
  return input.keyboard_layouts;
}

std::string keyboard_layout_label(std::span<const KeyboardLayoutOption> layouts, std::string_view code) {
  const auto* layout = find_layout(layouts, code);
  return layout == nullptr ? std::string(code) : layout->label;
}

std::vector<std::string> active_source_labels(const InputPrefs& input,
                                              std::span<const KeyboardLayoutOption> layouts,
                                              UninstalledSources uninstalled) {
  std::vector<std::string> labels;
  // With "us" and "xx" configured and only "us" installed, `show_code` gives two labels and
  // `leave_out` one, so label positions need not match source positions.
  for (const auto& code : configured_sources(input)) {
    if (const auto* layout = find_layout(layouts, code)) {
      labels.push_back(layout->label);
    } else if (uninstalled == UninstalledSources::show_code) {
      labels.push_back(code);
    }
  }
  return labels;
}

std::vector<std::string> addable_source_labels(const InputPrefs& input, std::span<const KeyboardLayoutOption> layouts) {
  const auto configured = configured_sources(input);
  std::vector<std::string> labels;
  for (const auto& layout : layouts) {
    if (std::ranges::find(configured, layout.code) == configured.end()) {
      labels.push_back(layout.label);
    }
  }
  return labels;
}

} // namespace settings
