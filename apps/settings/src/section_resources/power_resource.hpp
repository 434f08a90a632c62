#pragma once
// The Power node of the resource tree: the automatic-suspend switch, the
// power profile, the idle delays and the lid, power-key and critical-battery
// actions; and the lookups through which the Power pane binds its controls.

#include <kavo_actions/action_args.hpp>
#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/encoded_action.hpp>
#include <kavo_actions/resource.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// The delays and the profile: the text "choice" (absent: empty) into the
// operation the selector names ("active" the profile, "blank", "lock", else
// the suspend delay of the profile word).
struct PowerChoiceDecoder {
  std::string selector;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

// The lid, power-key and critical-battery actions: the text "choice"
// (absent: empty) into the operation the selector names ("lid",
// "power-key", else the critical-battery action).
struct PowerEventDecoder {
  std::string selector;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

// The section node without "open"; the same on every build.
kavo_actions::Resource power_section();

// The switch binding ({"value": …}) of the node's first action with the id.
std::optional<kavo_actions::ActionBinding<bool>> power_toggle_binding(std::string_view action_id);

// The choice binding ({"choice": …}) of the node's first action with the id.
std::optional<kavo_actions::ActionBinding<std::string>> power_choice_binding(std::string_view action_id);

} // namespace settings
