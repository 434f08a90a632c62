#pragma once
// Decoders of the set-setting actions: each reads one argument and yields
// SettingsAction::SetSetting at its captured key, encoded under
// "settings.action". They declare no operation kind, so no operation-type
// check wraps them.

#include <kavo_actions/action_args.hpp>
#include <kavo_actions/encoded_action.hpp>

#include <string>

namespace settings {

// Switches: Bool of the boolean "value"; absent is false.
struct SettingSwitchDecoder {
  std::string key;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

// Free text (a keyboard shortcut): Text of "choice"; absent is empty.
struct SettingTextDecoder {
  std::string key;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

// Choices: Text of "choice"; absent re-sends the value the setting had when
// the action was built.
struct SettingChoiceDecoder {
  std::string default_text;
  std::string key;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

} // namespace settings
