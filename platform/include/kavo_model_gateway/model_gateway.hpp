#pragma once
// The model gateway's vault of provider API keys. The stand-in keeps the keys
// in the simulated device's "model_gateway" section ({"keys": {provider id:
// key}}); the device document is owner-only. No key is ever logged.

#include <expected>
#include <string>
#include <string_view>

namespace kavo_model_gateway {

// A failed call to the gateway, with the text it reports.
struct ClientError {
  std::string message;

  const std::string& display() const { return message; }
};

// Removes the provider's key; removing a key that is not stored succeeds.
std::expected<void, ClientError> remove_api_key(std::string_view provider_id);

} // namespace kavo_model_gateway
