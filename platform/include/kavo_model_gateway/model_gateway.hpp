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

// Stores the provider's key in place of any stored one. The key is the
// caller's to give away: it is wiped here whether it was stored or not. An
// empty or blank key is refused ("the API key is empty") and the stored key
// stays.
std::expected<void, ClientError> set_api_key(std::string_view provider_id, std::string key);

// Whether a key is stored for the provider.
std::expected<bool, ClientError> secret_configured(std::string_view provider_id);

// Removes the provider's key; removing a key that is not stored succeeds.
std::expected<void, ClientError> remove_api_key(std::string_view provider_id);

} // namespace kavo_model_gateway
