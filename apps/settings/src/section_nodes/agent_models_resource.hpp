#pragma once
// The Agent Models node of the resource tree: the two ways to add a hosted
// provider and one node per listed provider; then the local-model part: the
// accelerator's "stage-accelerator", the recommended package and one node per
// installed model, with the actions its phase offers. The node is built anew
// from the provider configuration and a fresh snapshot of the local model
// service at every query.

#include "local_models/local_model_snapshot.hpp"

#include <agent_provider_config/provider_config.hpp>
#include <kavo_actions/action_args.hpp>
#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/encoded_action.hpp>
#include <kavo_actions/resource.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view agent_model_package_id_prefix = "settings.agent-model-recommendation:";
inline constexpr std::string_view agent_model_package_type = "settings.agent-model-package";
inline constexpr std::string_view agent_model_id_prefix = "settings.agent-model:";
inline constexpr std::string_view agent_model_type = "settings.agent-model";
inline constexpr std::string_view agent_provider_id_prefix = "settings.agent-provider:";
inline constexpr std::string_view agent_provider_type = "settings.agent-provider";

// "set-details": the provider's new label and endpoint (absent: empty) and,
// when given, its model.
struct ProviderDetailsDecoder {
  std::string provider_id;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

// The section node without "open", from a snapshot the tool prints now (its
// 10-s limit applies). A failed snapshot leaves the local-model part out.
kavo_actions::Resource agent_models_section();
// The same from a snapshot already taken, with the stored provider
// configuration.
kavo_actions::Resource agent_models_section(const std::expected<LocalModelSnapshot, std::string>& snapshot);
// The same from a given configuration.
kavo_actions::Resource agent_models_section(const agent_provider_config::ProviderConfig& config,
                                            const std::expected<LocalModelSnapshot, std::string>& snapshot);

// The binding of a parameterless action of the built section: on the section
// itself, or on the node of the provider when one is named. None when there
// is no such node or action.
std::optional<kavo_actions::ActionBinding<void>> agent_model_action_binding(const kavo_actions::Resource& section,
                                                                            std::optional<std::string_view> provider_id,
                                                                            std::string_view action_id);

} // namespace settings
