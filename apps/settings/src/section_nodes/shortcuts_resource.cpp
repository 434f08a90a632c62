/*
 * Builds the Keyboard Shortcuts node: first the Vim navigation switch, then one text action per
 * entry of the shortcut table. Each shortcut action derives its id from the setting key and
 * carries the full key in its decoder, so the id may be reshaped without changing what is written.
 * Only the switch has a current value here, taken from the document or else from the stored
 * configuration.
 */
#include "section_nodes/shortcuts_resource.hpp"

#include "actions/action_contracts.hpp"
#include "actions/action_params.hpp"
#include "actions/action_specs.hpp"
#include "actions/setting_actions.hpp"
#include "actions/setting_decoders.hpp"
#include "actions/state_values.hpp"
#include "model/shortcuts/shortcut_catalog.hpp"
#include "section_nodes/section_nodes.hpp"

#include <settings_store/shortcuts.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace settings {
namespace {

constexpr std::string_view shortcut_key_prefix = "shortcuts.";
constexpr std::string_view shortcut_input_description = "e.g. Super+K";
constexpr std::string_view shortcut_choice_description = "Shortcut";

// "shortcuts.focus_previous_window" is "focus-previous-window".
std::string shortcut_action_id(std::string_view key) {
  // Copied into a string because the view cannot be edited. A key without the prefix is kept whole
  // and only has its underscores replaced.
  std::string id(key.starts_with(shortcut_key_prefix) ? key.substr(shortcut_key_prefix.size()) : key);
  std::ranges::replace(id, '_', '-');
  return id;
}

kavo_actions::ActionSpec shortcut_action(const ShortcutEntry& entry) {
  std::vector<kavo_actions::ActionParam> params;
  params.push_back(text_param(param_choice, shortcut_choice_description));
  // The decoder gets its own copy of the unshortened key, underscores included, since that names
  // the setting to write.
  auto spec = setting_input_spec(shortcut_action_id(entry.key),
                                 "Set " + std::string(entry.label) + " shortcut",
                                 shortcut_input_description,
                                 0,
                                 std::move(params),
                                 SettingTextDecoder{std::string(entry.key)});
  return kavo_actions::ActionSpec::with_contract(std::move(spec), setting_contract());
}

// What the shown page holds, else what is stored: the document holds no key
// of a page that is not shown, and the switch must say and do what is true.
bool vim_navigation_now(const kavo_ui::StateDocument& document) {
  // Tests whether the document has a value, not whether it is true: a shown false is returned as
  // false and does not fall through to the stored one.
  if (auto shown = state_bool_at(document, vim_mode_key)) {
    return *shown;
  }
  // Loads the configuration anew on each build that finds no value in the document.
  return settings_store::DesktopControlsConfig::load().vim_navigation;
}

} // namespace

kavo_actions::Resource keyboard_shortcuts_section(const kavo_ui::StateDocument& document) {
  auto node = section_node(SettingsSection::keyboard_shortcuts);
  node = kavo_actions::Resource::with_action(
      std::move(node),
      setting_toggle_action("vim-mode", vim_mode_key, vim_navigation_now(document), "Vim-style desktop navigation"));
  for (const auto& entry : shortcut_table) {
    node = kavo_actions::Resource::with_action(std::move(node), shortcut_action(entry));
  }
  return node;
}

} // namespace settings
