/*
 * Applies an agent-provider operation to a provider configuration, either for real or as a trial.
 * Both ways run the same visitor, Apply, so a check and the edit after it refuse for the same
 * reasons; the trial works on a copy and leaves the key vault alone. edit_stored_providers ties
 * the steps together: load, check, apply, save. Refusals travel back as the text to show.
 */
#include "agent_providers/provider_edits.hpp"

#include "agent_providers/provider_protocol.hpp"
#include "text/text_bounds.hpp"
#include "text/unicode_text.hpp"

#include <kavo_model_gateway/model_gateway.hpp>

#include <algorithm>

namespace settings {
namespace {

using agent_provider_config::ModelDescriptor;
using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderProfile;
using Applied = std::expected<void, std::string>;

// Edits made through the returned pointer land in `config` itself, which is how the visitor
// changes a profile in place.
std::expected<ProviderProfile*, std::string> provider(ProviderConfig& config, std::string_view id) {
  if (auto* found = config.find(id)) {
    return found;
  }
  return std::unexpected(std::string(provider_gone_message));
}

// Visitor with one overload for each kind of operation. It tests everything that can refuse before
// it changes the configuration, so a refused operation leaves `config` as it was.
struct Apply {
  ProviderConfig& config;
  // Carried out: a removal takes the provider's key out of the vault.
  // Checked only: nothing outside the configuration changes.
  bool carried_out = true;

  Applied operator()(const agent_provider_operation::Add& add) const {
    auto protocol = parse_provider_protocol(add.protocol);
    if (!protocol) {
      return std::unexpected(std::move(protocol.error()));
    }
    config.upsert(ProviderProfile::hosted(*protocol));
    return {};
  }

  Applied operator()(const agent_provider_operation::SetProtocol& set) const {
    auto found = provider(config, set.id);
    if (!found) {
      return std::unexpected(std::move(found.error()));
    }
    auto protocol = parse_provider_protocol(set.protocol);
    if (!protocol) {
      return std::unexpected(std::move(protocol.error()));
    }
    (*found)->protocol = *protocol;
    return {};
  }

  Applied operator()(const agent_provider_operation::SetEnabled& set) const {
    auto found = provider(config, set.id);
    if (!found) {
      return std::unexpected(std::move(found.error()));
    }
    (*found)->enabled = set.enabled;
    return {};
  }

  Applied operator()(const agent_provider_operation::Remove& remove) const {
    if (!provider(config, remove.id)) {
      return std::unexpected(std::string(provider_gone_message));
    }
    // A trial removal stops short of the vault, so it cannot report a key that fails to be
    // removed.
    if (!carried_out) {
      config.remove(remove.id);
      return {};
    }
    // The key goes first: if the vault refuses, the provider stays listed and the removal can be
    // tried again. In the other order a failure would leave a key with no provider to reach it by.
    if (auto removed = kavo_model_gateway::remove_api_key(remove.id); !removed) {
      return std::unexpected(std::string(provider_key_not_removed_prefix) + removed.error().display());
    }
    config.remove(remove.id);
    return {};
  }

  Applied operator()(const agent_provider_operation::SetDefault& set) const {
    if (!provider(config, set.id)) {
      return std::unexpected(std::string(provider_gone_message));
    }
    // A default has to be enabled and have a selected model. The lookup above has already answered
    // for an unknown id, so a miss here means the provider exists but does not qualify.
    auto eligible = std::ranges::find_if(config.providers, [&set](const ProviderProfile& profile) {
      return profile.id == set.id && profile.enabled && profile.selected_model.has_value();
    });
    if (eligible == config.providers.end()) {
      return std::unexpected(std::string(provider_not_default_message));
    }
    config.default_provider = eligible->id;
    return {};
  }

  Applied operator()(const agent_provider_operation::SetDetails& set) const {
    if (is_blank(set.label) || is_blank(set.endpoint)) {
      return std::unexpected(std::string(provider_details_required_message));
    }
    // An absent model is measured as an empty string. The temporary from value_or lives until the
    // call returns, and the refusal is an owned string, so nothing refers to it afterwards.
    if (auto refused = provider_details_too_long(set.label, set.endpoint, set.model.value_or(""))) {
      return std::unexpected(std::move(*refused));
    }
    auto found = provider(config, set.id);
    if (!found) {
      return std::unexpected(std::move(found.error()));
    }
    return set_provider_details(**found, set.label, set.endpoint, set.model);
  }
};

} // namespace

std::optional<std::string>
provider_details_too_long(std::string_view label, std::string_view endpoint, std::string_view model) {
  if (auto refused = longer_than(label, "provider name", name_max_characters)) {
    return refused;
  }
  if (auto refused = longer_than(endpoint, "provider endpoint", address_max_characters)) {
    return refused;
  }
  return longer_than(model, "model id", name_max_characters);
}

std::expected<void, std::string> set_provider_details(ProviderProfile& profile,
                                                      const std::string& label,
                                                      const std::string& endpoint,
                                                      const std::optional<std::string>& model) {
  // Repeated from the SetDetails overload because this function can also be called directly on a
  // profile.
  if (is_blank(label) || is_blank(endpoint)) {
    return std::unexpected(std::string(provider_details_required_message));
  }
  // Edits a copy, since the endpoint can only be judged once it is set. The profile is replaced at
  // the end, so a refused endpoint leaves even the label unchanged.
  ProviderProfile edited = profile;
  edited.label = label;
  edited.endpoint = endpoint;
  // Stored, an endpoint agents cannot call would only fail their requests.
  if (auto problem = edited.endpoint_problem()) {
    return std::unexpected(std::move(problem->message));
  }
  // Without a usable model the current selection and list are kept. A model id already listed is
  // selected without a second entry; a new one is appended first, so the selection always names a
  // listed model.
  if (model && !is_blank(*model)) {
    if (std::ranges::find(edited.models, *model, &ModelDescriptor::id) == edited.models.end()) {
      edited.models.push_back(ModelDescriptor::from_model_id(*model));
    }
    edited.selected_model = *model;
  }
  profile = std::move(edited);
  return {};
}

std::expected<void, std::string> apply_provider_operation(ProviderConfig& config,
                                                          const AgentProviderOperation& operation) {
  return std::visit(Apply{config}, operation);
}

std::expected<void, std::string> check_provider_operation(const ProviderConfig& config,
                                                          const AgentProviderOperation& operation) {
  if (config.load_error) {
    // Not edited at all: the save would refuse it, and a removal would
    // already have dropped the provider's key.
    return std::unexpected(std::string(provider_not_saved_prefix) + config.save().error());
  }
  // The copy takes the changes and is dropped on return; only the verdict leaves this function.
  ProviderConfig edited = config;
  return std::visit(Apply{edited, false}, operation);
}

std::expected<void, std::string> edit_stored_providers(const AgentProviderOperation& operation) {
  auto config = ProviderConfig::load();
  // Checked before applying because a Remove drops the vault key before anything is saved. A
  // configuration that failed to load is refused here, while the key is still in place.
  if (auto checked = check_provider_operation(config, operation); !checked) {
    return checked;
  }
  if (auto applied = apply_provider_operation(config, operation); !applied) {
    return applied;
  }
  if (auto saved = config.save(); !saved) {
    return std::unexpected(std::string(provider_not_saved_prefix) + saved.error());
  }
  return {};
}

} // namespace settings
