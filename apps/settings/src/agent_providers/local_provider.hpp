#pragma once
// The local provider profile kept in step with the device's own models.

#include "local_models/local_model_snapshot.hpp"

#include <string_view>
#include <vector>

namespace settings {

// Whether agents can reach a model server at the URL without leaving the
// device: plain HTTP to 127.0.0.1 or [::1] with a port.
bool loopback_model_url(std::string_view url);

// Keeps the provider configuration's local profile in step with the ready
// models of a snapshot: it lists them, and it is enabled, on the serving
// model's endpoint, only while one of them runs on a loopback URL serving its
// own id. No ready model leaves the configuration alone, and no profile is
// made until a model serves. Writes only a change; a failed write is left for
// the next snapshot.
void sync_local_model_provider(const std::vector<InstalledLocalModel>& models);

} // namespace settings
