#pragma once
// A device-local action with one parameter: a typed action of mode 1 that
// produces operations of the kind and carries the device-local contract of
// the tags.

#include "actions/action_contracts.hpp"
#include "actions/typed_action.hpp"

#include <kavo_actions/action_param.hpp>
#include <kavo_actions/action_spec.hpp>

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace settings {

// The input description of a device-local switch.
inline constexpr std::string_view device_switch_input_description = "On or off on this device";
// The input and parameter descriptions of a device-local choice.
inline constexpr std::string_view device_choice_input_description = "Choose a value available on this device";
inline constexpr std::string_view device_choice_param_description = "Choice";

template <ActionDecoder Decoder>
kavo_actions::ActionSpec device_local_action(std::string_view id,
                                             std::string_view label,
                                             std::string_view input_description,
                                             std::string_view operation_kind,
                                             std::initializer_list<std::string_view> tags,
                                             kavo_actions::ActionParam param,
                                             Decoder decoder) {
  std::vector<kavo_actions::ActionParam> params;
  params.push_back(std::move(param));
  auto spec = typed_input_action(
      id, label, input_description, kavo_actions::mode_effect, operation_kind, std::move(params), std::move(decoder));
  return kavo_actions::ActionSpec::with_contract(std::move(spec), contract_tags(tags));
}

} // namespace settings
