/*
 * Turns a protocol name into its enum value by exact comparison, and any other text, the empty one
 * included, into the unsupported-protocol error.
 */
#include "agent_providers/provider_protocol.hpp"

namespace settings {

std::expected<agent_provider_config::ProviderProtocol, std::string> parse_provider_protocol(std::string_view text) {
  using agent_provider_config::ProviderProtocol;
  if (text == "openai-compatible") {
    return ProviderProtocol::openai_compatible;
  }
  if (text == "anthropic") {
    return ProviderProtocol::anthropic;
  }
  return std::unexpected(std::string(unsupported_protocol_message));
}

} // namespace settings
