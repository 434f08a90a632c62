/*
 * Puts the pane together and holds the helpers its sync leans on: the test that keeps the loop
 * syncing often while work is out, the text an operation is recorded under, and a setter that
 * rebuilds the page when the status line changes.
 */
#include "panes/agent_models/agent_models_pane.hpp"
#include "panes/agent_models/make_agent_models_pane.hpp"

#include "local_models/model_actions.hpp"
#include "operations/operation_text.hpp"

#include <kavo_ui/widgets/support.hpp>
#include <os_actions/system_path.hpp>

#include <utility>

namespace settings::panes {

AgentModelsPane::AgentModelsPane()
    : AgentModelsPane(std::make_shared<const ModelManagerService>(), os_actions::system_path(meminfo_file)) {
  // Set in the body because a delegating constructor takes no other initializers. A pane handed
  // its own service leaves the local provider profile alone.
  sync_provider_on_refresh = true;
}

AgentModelsPane::AgentModelsPane(std::shared_ptr<const LocalModelService> given, std::filesystem::path memory_report)
    : service(std::move(given)), meminfo(std::move(memory_report)) {
}

AgentModelsPane&& AgentModelsPane::with_requests(DeviceLocalRequestCell cell) && {
  attach_requests(std::move(cell));
  return std::move(*this);
}

AgentModelsPane&& AgentModelsPane::with_status(std::shared_ptr<HeldOperations> records) && {
  attach_status(std::move(records));
  return std::move(*this);
}

bool AgentModelsPane::needs_idle_sync() const {
  // The snapshot counts only once loaded; until then it is still the default one.
  if (worker_busy() || (loaded && work_in_progress(snapshot))) {
    return true;
  }
  return page() != nullptr && page()->needs_idle_sync();
}

std::string AgentModelsPane::operation_text(const AgentModelOperation& operation) const {
  return encode_agent_model_operation(agent_model_operation::kind, operation);
}

void AgentModelsPane::set_status_line(std::optional<std::string> line) {
  // Each successful refresh clears the line again, so an unchanged line must not cost a rebuild.
  if (line != status_line) {
    status_line = std::move(line);
    request_rebuild();
  }
}

std::unique_ptr<kavo_ui::Widget> make_agent_models_pane(const PaneCells& cells) {
  return kavo_ui::boxed(
      AgentModelsPane().with_requests(cells.device_local_requests).with_status(cells.held_operations));
}

} // namespace settings::panes
