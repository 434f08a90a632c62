// The pane's one worker at a time: the service's snapshot, or a call and the
// snapshot taken after it succeeded, so the window's thread never waits on
// the tool.

#include "panes/agent_models/agent_models_pane.hpp"

namespace settings::panes {

void AgentModelsPane::start_worker(std::optional<ServiceCall> given) {
  auto [sender, receiver] = channel::make_channel<ServiceAnswer>();
  answers.emplace(std::move(receiver));
  call = std::move(given);
  auto run = call ? call->run : std::function<ServiceOutcome(const LocalModelService&)>();
  auto job = [service = service, run = std::move(run)]() -> ServiceAnswer {
    if (run) {
      if (auto outcome = run(*service); !outcome) {
        return ServiceAnswer{std::move(outcome), std::nullopt};
      }
    }
    return ServiceAnswer{{}, service->snapshot()};
  };
  // A worker that threw or never started fails the call and the snapshot alike.
  auto fault = [](WorkerFault fault) {
    return ServiceAnswer{std::unexpected(fault.text), std::unexpected(fault.text)};
  };
  workers.start("kavo-model-manager", std::move(sender), std::move(job), fault);
}

} // namespace settings::panes
