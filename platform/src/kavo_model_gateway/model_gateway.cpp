#include <kavo_model_gateway/model_gateway.hpp>

#include <sim/device_store.hpp>

#include <string.h>

namespace kavo_model_gateway {
namespace {

constexpr std::string_view service = "model_gateway";
constexpr std::string_view keys_key = "keys";

} // namespace

std::expected<void, ClientError> remove_api_key(std::string_view provider_id) {
  auto removed = sim::device().update(service, "remove_api_key", [provider_id](sim::Json& section) -> sim::Result {
    auto keys = section.find(keys_key);
    if (keys == section.end()) {
      return {};
    }
    if (!keys->is_object()) {
      return std::unexpected("the model gateway's key store is malformed");
    }
    if (auto key = keys->find(std::string(provider_id)); key != keys->end() && key->is_string()) {
      // The key leaves memory with its entry.
      auto& text = key->get_ref<std::string&>();
      explicit_bzero(text.data(), text.size());
    }
    keys->erase(std::string(provider_id));
    return {};
  });
  if (!removed) {
    return std::unexpected(ClientError{removed.error()});
  }
  return {};
}

} // namespace kavo_model_gateway
