#pragma once
// The protocol a model provider speaks, by its name in operations and the
// published tree.

#include <agent_provider_config/provider_config.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view unsupported_protocol_message = "unsupported provider protocol";

// Exactly "openai-compatible" or "anthropic": no trimming, case counts.
std::expected<agent_provider_config::ProviderProtocol, std::string> parse_provider_protocol(std::string_view text);

} // namespace settings
