#pragma once
// What the local models offer: the actions of an installed model in its
// phase, whether the recommended model may be set up, and whether the
// service is still working on something that later snapshots will show.

#include "local_models/local_model_snapshot.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace settings {

// The actions of an installed model, in code order.
enum class ModelAction : std::uint8_t { start = 0, stop = 1, remove = 2, retry = 3 };

// "start", "stop", "remove", "retry".
std::string_view model_action_name(ModelAction action);

// The actions a model offers in its phase, in order: none while it
// downloads or installs; stop and remove while it runs; start and remove when
// ready and stopped; retry and remove after an error.
std::span<const ModelAction> offered_model_actions(const LocalModelPhase& phase);

// The recommended model may be set up: the fit is not unsupported, and the
// device has no accelerator setup or an active one.
bool local_setup_allowed(const LocalModelSnapshot& snapshot);

// A model downloads or installs, or the accelerator setup is queued or
// staging.
bool work_in_progress(const LocalModelSnapshot& snapshot);

} // namespace settings
