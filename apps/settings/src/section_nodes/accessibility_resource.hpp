#pragma once
// The Accessibility node of the resource tree: switches and choices written
// as "a11y." settings that the Accessibility pane takes at its next sync. The
// on-screen keyboard and the screen reader are offered only where their
// programs are installed.

#include "prefs/settings_document.hpp"

#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/resource.hpp>
#include <kavo_ui/state_document.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace settings {

struct AssistiveAvailability {
  bool on_screen_keyboard = false;
  bool speech_engine = false;
};

// What the device has installed now.
AssistiveAvailability installed_assistive_tools();

// The section node without "open". Choices show the document's text at
// their key, else the label of the stored value.
kavo_actions::Resource accessibility_section(const kavo_ui::StateDocument& document, const SettingsPrefs& prefs);
kavo_actions::Resource accessibility_section(const kavo_ui::StateDocument& document,
                                             const SettingsPrefs& prefs,
                                             AssistiveAvailability available);

// The pane's bindings, from the section built over an empty document and the
// default preferences; none for an action the section does not publish.
// {"value": true or false}
std::optional<kavo_actions::ActionBinding<bool>> accessibility_toggle_binding(std::string_view action_id);
// {"choice": the label}
std::optional<kavo_actions::ActionBinding<std::string>> accessibility_choice_binding(std::string_view action_id);
// The same from a section built once for a page of controls.
std::optional<kavo_actions::ActionBinding<bool>> accessibility_toggle_binding(const kavo_actions::Resource& section,
                                                                              std::string_view action_id);
std::optional<kavo_actions::ActionBinding<std::string>>
accessibility_choice_binding(const kavo_actions::Resource& section, std::string_view action_id);
// The section the lookups bind from: an empty document, the default records.
kavo_actions::Resource accessibility_binding_section(AssistiveAvailability available);

} // namespace settings
