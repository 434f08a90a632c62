#pragma once
// The Mouse & Keyboard node of the resource tree: pointer and touchpad
// switches and speeds, the acceleration profile and compose key, the two
// text-assistance switches, the active keyboard source, adding a source, and
// one child per configured source with its move and remove actions.

#include "input_sources/keyboard_layouts.hpp"
#include "prefs/settings_document.hpp"
#include "section_nodes/choice_decoders.hpp"

#include <kavo_actions/action_spec.hpp>
#include <kavo_actions/resource.hpp>
#include <kavo_ui/state_document.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

inline constexpr std::string_view input_source_id_prefix = "settings.input-source:";
inline constexpr std::string_view input_source_resource_type = "settings.input-source";

// "settings.input-source:" followed by the code.
std::string input_source_resource_id(std::string_view code);

// A choice of "settings.input-operation": the required text "choice"
// offering the options, mode 1, the "device-local", "input" contract; an
// invocation without "choice" takes the first option (or empty text).
kavo_actions::ActionSpec input_choice_action(std::string_view id,
                                             std::string_view label,
                                             std::vector<std::string> options,
                                             InputChoiceConstructor make);

// The section node without "open". The switches of text assistance read
// their current value from the document (absent counts as on); the sources
// come from the input preferences and are named after the installed layouts.
kavo_actions::Resource mouse_keyboard_section(const kavo_ui::StateDocument& document,
                                              const SettingsPrefs& prefs,
                                              std::span<const KeyboardLayoutOption> layouts);
// The same over the layouts installed on the system.
kavo_actions::Resource mouse_keyboard_section(const kavo_ui::StateDocument& document, const SettingsPrefs& prefs);

// The first resource whose id is the input-source id of the code; the others
// are dropped.
std::optional<kavo_actions::Resource> find_input_source_resource(std::vector<kavo_actions::Resource> resources,
                                                                 std::string_view code);

} // namespace settings
