#pragma once
// The state-document keys of the Agent Models page. A key that holds true is
// a press waiting for the pane's sync.

#include "local_models/model_actions.hpp"

#include <array>
#include <string>
#include <string_view>

namespace settings::panes::agent_models_keys {

inline constexpr std::string_view accelerator_setup = "agent_models.accelerator.setup";
inline constexpr std::string_view local_setup = "agent_models.local.setup";
inline constexpr std::string_view local_confirm = "agent_models.local.confirm";
inline constexpr std::string_view local_cancel = "agent_models.local.cancel";

inline constexpr std::array<std::string_view, 4> fixed = {accelerator_setup, local_setup, local_confirm, local_cancel};

// "agent_models.local.{model}.{action}". The model part keeps ASCII letters
// and digits and writes every other byte as "_" and its two lower-case hex
// digits, so two ids never share a key ("m-1" gives "m_2d1", "m.1" "m_2e1").
std::string model_action(std::string_view model_id, ModelAction action);
// "agent_models.local.{model}.cancel_remove": the Cancel of a removal that asks.
std::string cancel_remove(std::string_view model_id);

} // namespace settings::panes::agent_models_keys
