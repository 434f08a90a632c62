#pragma once
// The Power node of the resource tree: the automatic-suspend switch, the
// power profile, the idle delays and the lid, power-key and critical-battery
// actions; and the lookups through which the Power pane binds its controls.

#include <kavo_actions/action_args.hpp>
#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/encoded_action.hpp>
#include <kavo_actions/resource.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The charge cap: the text "percent" parsed as a whole percentage (trailing
// "%" signs dropped, an optional leading "+"); absent or not a number gives
// the cap in force when the action was built.
struct ChargeCapDecoder {
  std::uint32_t current = 100;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

// The section node without "open": the same on every build but for the
// charge cap, published only where the hardware offers one.
kavo_actions::Resource power_section();

// "set-charge-cap", offering the hardware's caps in its order.
kavo_actions::ActionSpec charge_cap_action(const std::vector<std::uint32_t>& allowed, std::uint32_t current);

// The percent binding ({"percent": …}) of "set-charge-cap" on the Power node.
std::optional<kavo_actions::ActionBinding<std::string>>
power_charge_limit_binding(const std::vector<std::uint32_t>& allowed, std::uint32_t current);

// The switch binding ({"value": …}) of the node's first action with the id.
std::optional<kavo_actions::ActionBinding<bool>> power_toggle_binding(std::string_view action_id);

// The choice binding ({"choice": …}) of the node's first action with the id.
std::optional<kavo_actions::ActionBinding<std::string>> power_choice_binding(std::string_view action_id);

} // namespace settings
