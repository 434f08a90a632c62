#pragma once
// An agent-provider operation applied to a loaded provider configuration.

#include "operations/agent_provider_operation.hpp"

#include <agent_provider_config/provider_config.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view provider_gone_message = "provider is no longer available";
inline constexpr std::string_view provider_not_default_message = "provider cannot currently be selected as default";
inline constexpr std::string_view provider_details_required_message = "provider name and endpoint are required";
inline constexpr std::string_view provider_key_not_removed_prefix = "provider vault key was not removed: ";
inline constexpr std::string_view provider_not_saved_prefix = "provider settings were not saved: ";

// Why a provider's name, endpoint or model id cannot be stored: one is
// longer than its bound (a name or an id as a person would type one, an
// endpoint as an address). None when all three can.
std::optional<std::string>
provider_details_too_long(std::string_view label, std::string_view endpoint, std::string_view model);

// The details edit of a provider, on every road: the label and endpoint as
// given (untrimmed) and, when the model is given and not blank, that model
// selected and listed. A blank label or endpoint, or an endpoint agents could
// not call, is refused with its reason and leaves the profile as it was.
std::expected<void, std::string> set_provider_details(agent_provider_config::ProviderProfile& profile,
                                                      const std::string& label,
                                                      const std::string& endpoint,
                                                      const std::optional<std::string>& model);

// Changes `config` as the operation asks; a refusal is the text to answer
// with, and then nothing that needs saving has changed. Remove takes the
// provider's API key out of the vault first.
std::expected<void, std::string> apply_provider_operation(agent_provider_config::ProviderConfig& config,
                                                          const AgentProviderOperation& operation);

// What the configuration as loaded refuses of the operation, changing
// nothing: a configuration that could not be read, and every refusal of
// `apply_provider_operation` but the vault's.
std::expected<void, std::string> check_provider_operation(const agent_provider_config::ProviderConfig& config,
                                                          const AgentProviderOperation& operation);

// Loads the stored configuration, applies the operation and saves it: the
// edit as a worker carries it out, after the check.
std::expected<void, std::string> edit_stored_providers(const AgentProviderOperation& operation);

} // namespace settings
