// The pane's one worker at a time: the service's snapshot, which the page
// reads for itself, or a call and the snapshot taken after it succeeded,
// which the window holds until it is answered, so the window's thread never
// waits on the tool.

#include "panes/agent_models/agent_models_pane.hpp"

#include "section_list/settings_section.hpp"

namespace settings::panes {
namespace {

// A worker gone without its answer.
constexpr std::string_view worker_stopped = "the local model service worker stopped";

// A worker that threw or never started fails the call and the snapshot alike.
ServiceAnswer faulted(WorkerFault fault) {
  return ServiceAnswer{std::unexpected(fault.text), std::unexpected(fault.text)};
}

} // namespace

ServiceAnswer stopped_answer() {
  return ServiceAnswer{std::unexpected(std::string(worker_stopped)), std::nullopt};
}

void AgentModelsPane::start_refresh() {
  auto [sender, receiver] = channel::make_channel<ServiceAnswer>();
  answers.emplace(std::move(receiver));
  auto job = [service = service] { return ServiceAnswer{{}, service->snapshot()}; };
  workers.start("kavo-model-manager", std::move(sender), std::move(job), faulted);
}

void AgentModelsPane::start_call(ServiceCall given) {
  auto job = [service = service, run = std::move(given.run)]() -> ServiceAnswer {
    if (auto outcome = run(*service); !outcome) {
      return ServiceAnswer{std::move(outcome), std::nullopt};
    }
    return ServiceAnswer{{}, service->snapshot()};
  };
  auto settle = [](ModelCall& call, const StepEnd<ServiceAnswer>& end) -> HeldOutcome {
    const ServiceAnswer& answer = end ? *end : stopped_answer();
    if (!answer.outcome) {
      return std::unexpected(call.failure_prefix + answer.outcome.error());
    }
    return call.accepted;
  };
  const OperationId record = answering(operation_text(given.told.operation));
  call_held =
      operations->hold(record,
                       HeldPlan<ModelCall, ServiceAnswer>{
                           std::string(SettingsSection(SettingsSection::agent_models).id()),
                           std::move(given.told),
                           {},
                           step_on_worker<ServiceAnswer>(workers, "kavo-model-manager", std::move(job), faulted),
                           std::move(settle)});
}

} // namespace settings::panes
