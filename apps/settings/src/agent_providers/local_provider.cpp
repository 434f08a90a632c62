#include "agent_providers/local_provider.hpp"

#include <agent_provider_config/provider_config.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <variant>

namespace settings {
namespace {

using agent_provider_config::ModelDescriptor;
using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderProfile;

ModelDescriptor model_descriptor_from_package(const LocalModelPackage& package) {
  ModelDescriptor model;
  model.id = package.id;
  model.display_name = package.name;
  model.revision = package.revision;
  model.vision = package.vision;
  model.face_recognition = package.face_recognition;
  return model;
}

const local_model_phase::Ready* ready_phase(const InstalledLocalModel& model) {
  return std::get_if<local_model_phase::Ready>(&model.phase);
}

// The endpoint of a ready, running model that serves its own id on the
// device itself.
const LocalModelEndpoint* serving_endpoint(const InstalledLocalModel& model) {
  const auto* ready = ready_phase(model);
  if (ready == nullptr || !ready->running || !ready->endpoint) {
    return nullptr;
  }
  const auto& endpoint = *ready->endpoint;
  if (endpoint.model_id != model.package.id || !loopback_model_url(endpoint.url)) {
    return nullptr;
  }
  return &endpoint;
}

} // namespace

bool loopback_model_url(std::string_view url) {
  // A host name could resolve elsewhere, and TLS to a loopback server has no
  // name to check, so only the literal loopback addresses qualify.
  constexpr std::array<std::string_view, 2> prefixes = {"http://127.0.0.1:", "http://[::1]:"};
  return std::ranges::any_of(prefixes, [url](std::string_view prefix) { return url.starts_with(prefix); });
}

void sync_local_model_provider(const std::vector<InstalledLocalModel>& models) {
  auto config = ProviderConfig::load();
  auto candidate = std::ranges::find_if(config.providers, &ProviderProfile::is_local_vllm_candidate);
  std::optional<ProviderProfile> old;
  if (candidate != config.providers.end()) {
    old = *candidate;
  }

  std::vector<ModelDescriptor> descriptors;
  const LocalModelEndpoint* serving = nullptr;
  for (const auto& model : models) {
    if (ready_phase(model) == nullptr) {
      continue;
    }
    descriptors.push_back(model_descriptor_from_package(model.package));
    if (serving == nullptr) {
      serving = serving_endpoint(model);
    }
  }
  if (descriptors.empty() || (!old && serving == nullptr)) {
    return;
  }

  ProviderProfile profile = old ? *old : ProviderProfile::local_vllm();
  const bool keeps_selection =
      profile.selected_model &&
      std::ranges::find(descriptors, *profile.selected_model, &ModelDescriptor::id) != descriptors.end();
  if (!keeps_selection) {
    profile.selected_model = descriptors.front().id;
  }
  profile.models = std::move(descriptors);
  if (serving != nullptr) {
    profile.endpoint = serving->url;
    profile.selected_model = serving->model_id;
  }
  profile.enabled = serving != nullptr;
  if (old && profile == *old) {
    return;
  }
  config.upsert(std::move(profile));
  // A configuration that could not be read refuses the write; either way the
  // next snapshot tries again.
  (void)config.save();
}

} // namespace settings
