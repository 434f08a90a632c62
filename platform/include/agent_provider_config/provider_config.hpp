#pragma once
// The provider configuration: the model providers agents of the desktop may
// use (hosted services, compatible endpoints on a private network, the
// device's own model server) and which of them is the default. The stand-in
// keeps it in the simulated device's "agent_providers" section:
//   {"providers": [{"id", "label", "endpoint", "models": [{"id", "display_name",
//     "revision", "context_window", "vision", "face_recognition", "enabled"}],
//     "selected_model", "protocol": "openai-compatible" | "anthropic",
//     "enabled", "placement": "hosted" | "local" | "private-network", …}],
//    "default_provider": id or null}
// Members of a profile that it does not name are kept as they are.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agent_provider_config {

enum class ProviderProtocol : std::uint8_t {
  openai_compatible = 0,
  anthropic = 1,
};

enum class ProviderPlacement : std::uint8_t {
  hosted = 0,
  local = 1,
  private_network = 2,
};

struct ModelDescriptor {
  std::string id;
  std::string display_name;
  std::optional<std::string> revision;
  std::uint32_t context_window = 0;
  bool vision = false;
  bool face_recognition = false;
  bool enabled = true;

  // A model known only by its id: the id is also its name.
  static ModelDescriptor from_model_id(std::string id);

  friend bool operator==(const ModelDescriptor&, const ModelDescriptor&) = default;
};

// A problem of a configuration, as a sentence.
struct ConfigProblem {
  std::string message;

  friend bool operator==(const ConfigProblem&, const ConfigProblem&) = default;
};

struct ProviderProfile {
  std::string id;
  std::string label;
  std::string endpoint;
  std::vector<ModelDescriptor> models;
  std::optional<std::string> selected_model;
  ProviderProtocol protocol = ProviderProtocol::openai_compatible;
  bool enabled = true;
  ProviderPlacement placement = ProviderPlacement::hosted;
  // Members the configuration holds that this record does not name.
  nlohmann::ordered_json extra = nlohmann::ordered_json::object();

  // A new hosted provider of the protocol's service, enabled, with no model
  // yet, under a fresh id ("anthropic-…", "openai-compatible-…").
  static ProviderProfile hosted(ProviderProtocol protocol);
  // A new profile for the device's own model server: placement local, id
  // "local-vllm", disabled, with no model yet.
  static ProviderProfile local_vllm();

  // The text that names the profile in a list: its label, else its endpoint,
  // else its id.
  std::string display_label() const;
  // Whether the profile is the device's own model server's.
  bool is_local_vllm_candidate() const;
  // What is wrong with the endpoint, as validation_errors names it (missing,
  // or not an http or https URL with a host); none when agents can call it.
  std::optional<ConfigProblem> endpoint_problem() const;

  friend bool operator==(const ProviderProfile&, const ProviderProfile&) = default;
};

struct ProviderConfig {
  std::vector<ProviderProfile> providers;
  std::optional<std::string> default_provider;
  // Set when the stored configuration could not be read. Such a configuration
  // is empty, and save refuses it: writing it would delete every provider.
  std::optional<std::string> load_error;

  // The stored configuration; empty when there is none.
  static ProviderConfig load();
  // Writes the providers and the default; the write replaces the stored
  // configuration at once or not at all.
  std::expected<void, std::string> save() const;

  // The first provider with the id, or none.
  ProviderProfile* find(std::string_view id);
  // Puts the profile in place of the one with its id, else appends it.
  void upsert(ProviderProfile profile);
  // Removes every profile with the id, and the default when it names it.
  void remove(std::string_view id);

  // What is wrong with the configuration, in provider order: a profile
  // without an id, a name or an endpoint, an endpoint that is not an http or
  // https URL with a host, a selected model it does not list, ids used twice,
  // a default that is not an enabled provider. Empty when nothing is.
  std::vector<ConfigProblem> validation_errors() const;

  friend bool operator==(const ProviderConfig&, const ProviderConfig&) = default;
};

// The JSON forms of the configuration.
std::expected<ProviderConfig, std::string> parse_provider_config(const nlohmann::ordered_json& section);
nlohmann::ordered_json provider_config_json(const ProviderConfig& config);

} // namespace agent_provider_config
