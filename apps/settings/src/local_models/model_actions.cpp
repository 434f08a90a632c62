/*
 * Derives from the reported state what may be done with a model and whether work is under way. The
 * functions keep no state: the offered actions follow from one model's phase, while the two
 * snapshot tests combine hardware fit, accelerator state and model phases.
 */
#include "local_models/model_actions.hpp"

#include <algorithm>
#include <array>

namespace settings {
namespace {

// Indexed by the numeric value of ModelAction, so the order has to follow the enumerators.
constexpr std::array<std::string_view, 4> action_names = {"start", "stop", "remove", "retry"};

// The spans returned by offered_model_actions point into these arrays, which therefore need static
// storage.
constexpr std::array<ModelAction, 2> running_actions = {ModelAction::stop, ModelAction::remove};
constexpr std::array<ModelAction, 2> stopped_actions = {ModelAction::start, ModelAction::remove};
constexpr std::array<ModelAction, 2> failed_actions = {ModelAction::retry, ModelAction::remove};

bool is_busy(const LocalModelPhase& phase) {
  return std::holds_alternative<local_model_phase::Downloading>(phase) ||
         std::holds_alternative<local_model_phase::Installing>(phase);
}

} // namespace

std::string_view model_action_name(ModelAction action) {
  // A value of 4 or more makes at throw std::out_of_range instead of reading past the table.
  return action_names.at(static_cast<std::size_t>(action));
}

std::span<const ModelAction> offered_model_actions(const LocalModelPhase& phase) {
  if (const auto* ready = std::get_if<local_model_phase::Ready>(&phase)) {
    return ready->running ? std::span<const ModelAction>(running_actions)
                          : std::span<const ModelAction>(stopped_actions);
  }
  if (std::holds_alternative<local_model_phase::Error>(phase)) {
    return failed_actions;
  }
  // Downloading and Installing end up here, so nothing is offered while a model is being fetched
  // or installed.
  return {};
}

bool local_setup_allowed(const LocalModelSnapshot& snapshot) {
  // A missing accelerator setup counts as ready; one that is present has to be Active, so
  // RestartRequired still blocks.
  const bool setup_ready = !snapshot.accelerator_setup ||
                           std::holds_alternative<accelerator_setup_state::Active>(snapshot.accelerator_setup->status);
  return snapshot.hardware.fit != HardwareFit::unsupported && setup_ready;
}

bool work_in_progress(const LocalModelSnapshot& snapshot) {
  const bool staging = snapshot.accelerator_setup &&
                       (std::holds_alternative<accelerator_setup_state::Queued>(snapshot.accelerator_setup->status) ||
                        std::holds_alternative<accelerator_setup_state::Staging>(snapshot.accelerator_setup->status));
  // With no models any_of is false and staging alone decides; RestartRequired does not count as
  // work.
  return staging || std::ranges::any_of(snapshot.models, [](const auto& model) { return is_busy(model.phase); });
}

} // namespace settings
