/*
 * Sets, looks for and removes providers' API keys, held in one section of the device store as an
 * object from provider id to key text. Changes run as callbacks inside update(), which return an
 * error to refuse, while the query reads through look(). Store errors come back as ClientError.
 * Key text is zeroed before it is replaced or erased.
 */
#include <kavo_model_gateway/model_gateway.hpp>

#include <sim/device_store.hpp>

#include <string.h>

namespace kavo_model_gateway {
namespace {

constexpr std::string_view service = "model_gateway";
constexpr std::string_view keys_key = "keys";

// A plain memset could be optimised away, because the text is not read again; explicit_bzero is
// not.
void wipe(std::string& text) {
  explicit_bzero(text.data(), text.size());
}

// Wipes the text when it goes out of scope, on every path out.
class Wiped {
public:
  // Keeps a reference, so the string must outlive this object.
  explicit Wiped(std::string& text) : text(text) {}
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;
  ~Wiped() { wipe(text); }

private:
  std::string& text;
};

} // namespace

std::expected<void, ClientError> set_api_key(std::string_view provider_id, std::string key) {
  // The parameter outlives this local, so the wipe runs on a live string at each return below.
  Wiped wiped_key(key);
  // Also true for a key of nothing but white space. Other keys are stored as given, untrimmed.
  if (key.find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
    return std::unexpected(ClientError{"the API key is empty"});
  }
  if (provider_id.empty()) {
    return std::unexpected(ClientError{"the provider id is empty"});
  }
  auto stored = sim::device().update(service, "set_api_key", [&](sim::Json& section) -> sim::Result {
    auto& keys = section[keys_key];
    // Indexing creates a null member on first use, which becomes an object here; any other type is
    // refused, not overwritten.
    if (keys.is_null()) {
      keys = sim::Json::object();
    }
    if (!keys.is_object()) {
      return std::unexpected("the model gateway's key store is malformed");
    }
    auto& entry = keys[std::string(provider_id)];
    // Must come before the assignment, which gives up the old text. A new provider's entry is null
    // and skips this.
    if (entry.is_string()) {
      wipe(entry.get_ref<std::string&>());
    }
    entry = key;
    return {};
  });
  if (!stored) {
    return std::unexpected(ClientError{stored.error()});
  }
  return {};
}

std::expected<bool, ClientError> secret_configured(std::string_view provider_id) {
  // Looked at in place: no copy of the keys is made to answer.
  auto section = sim::device().look(service, "secret_configured");
  if (!section) {
    return std::unexpected(ClientError{section.error()});
  }
  const auto& stored = **section;
  auto keys = stored.find(keys_key);
  // No key store yet means no key, which is an answer and not an error.
  if (keys == stored.end() || keys->is_null()) {
    return false;
  }
  if (!keys->is_object()) {
    return std::unexpected(ClientError{"the model gateway's key store is malformed"});
  }
  auto key = keys->find(std::string(provider_id));
  // An entry that is empty or not a string counts as not configured.
  return key != keys->end() && key->is_string() && !key->get_ref<const std::string&>().empty();
}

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
    // Erasing an id that has no entry does nothing, so removing a key twice succeeds.
    keys->erase(std::string(provider_id));
    return {};
  });
  if (!removed) {
    return std::unexpected(ClientError{removed.error()});
  }
  return {};
}

} // namespace kavo_model_gateway
