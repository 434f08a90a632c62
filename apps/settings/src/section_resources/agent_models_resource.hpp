#pragma once
// The Agent Models node of the resource tree and its local-model part: the
// accelerator's "stage-accelerator", the recommended package and one node per
// installed model, with the actions its phase offers. The node is built anew
// from a fresh snapshot of the local model service at every query.

#include "local_models/local_model_snapshot.hpp"

#include <kavo_actions/resource.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view agent_model_package_id_prefix = "settings.agent-model-recommendation:";
inline constexpr std::string_view agent_model_package_type = "settings.agent-model-package";
inline constexpr std::string_view agent_model_id_prefix = "settings.agent-model:";
inline constexpr std::string_view agent_model_type = "settings.agent-model";

// The section node without "open", from a snapshot the tool prints now (its
// 10-s limit applies). A failed snapshot leaves the local-model part out.
kavo_actions::Resource agent_models_section();
// The same from a snapshot already taken.
kavo_actions::Resource agent_models_section(const std::expected<LocalModelSnapshot, std::string>& snapshot);

} // namespace settings
