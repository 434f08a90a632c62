#pragma once
// The Agent Models pane: the local models of this device, their hardware
// recommendation and the accelerator setup, all reached through the local
// model service. The pane keeps the service's last snapshot, runs every call
// to the service on a worker, turns presses and the runner's requests into
// those calls, reports each outcome as its status line and, for a request,
// as the operation's outcome, and asks the service again while a download,
// an installation or a staging is under way. Beside them it shows the
// hosted and compatible model providers, rebuilt whenever the provider
// configuration changes, whoever changed it.

#include "cells/settings_cells.hpp"
#include "local_models/local_model_service.hpp"
#include "local_models/model_actions.hpp"
#include "operations/agent_model_operation.hpp"
#include "panes/agent_models/memory_fallback.hpp"
#include "panes/agent_models/provider_card.hpp"
#include "panes/frame/pane_frame.hpp"

#include <agent_provider_config/provider_config.hpp>
#include <channel/channel.hpp>
#include <kavo_ui/instant.hpp>
#include <kavo_ui/state_document.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

class AgentModelsPane final : public PaneFrame {
public:
  // The production service over "kavo-model-manager"; the device's local
  // provider profile follows each snapshot taken.
  AgentModelsPane();
  // The pane over the service; when its first snapshot fails, the page shows
  // the fit that the memory report at `meminfo` allows.
  explicit AgentModelsPane(std::shared_ptr<const LocalModelService> service,
                           std::filesystem::path meminfo = std::filesystem::path(meminfo_file));

  AgentModelsPane&& with_requests(DeviceLocalRequestCell cell) &&;
  AgentModelsPane&& with_status(std::shared_ptr<HeldOperations> records) &&;

  // Widget operations; the frame forwards the others to the page.
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  // While a call to the service is out, or the service works on something
  // that later snapshots show, the loop syncs often: the pane takes the
  // answer, and asks again on the frame's clock.
  bool needs_idle_sync() const override;
  std::string_view type_name() const override { return "AgentModelsPane"; }

  // The pane's test seam: a call to the service is out and its answer not
  // yet taken.
  bool awaits_service() const { return worker_busy(); }

private:
  // The widget's own update() stays as the frame has it; polling runs from sync.
  using PaneFrame::update;

  // The whole page, built from the fields.
  std::unique_ptr<kavo_ui::Widget> view() const override;
  // The setup's and a removal's confirmation; Escape or a click elsewhere
  // closes them.
  std::vector<std::string> confirmation_choices() const override;
  void close_confirmation() override;

  // A call to the service whose answer the pane waits for, with what the
  // operation's outcome and the status line say of it.
  struct ServiceCall {
    AgentModelOperation operation;
    std::string accepted;
    std::string failure_prefix;
    std::function<ServiceOutcome(const LocalModelService&)> run;
  };
  // What a worker brings back: the call's outcome (success when only a
  // snapshot was asked for) and the snapshot taken after a success.
  struct ServiceAnswer {
    ServiceOutcome outcome;
    std::optional<std::expected<LocalModelSnapshot, std::string>> refreshed;
  };

  void seed(kavo_ui::StateDocument& document);
  void handle_accelerator(kavo_ui::StateDocument& document);
  // The local model operations, in the order sync runs them: the request
  // from the cell, the setup confirmation opened, cancelled and confirmed,
  // the models' own buttons, and a taken request that no longer fits.
  void take_request(kavo_ui::StateDocument& document);
  void handle_setup(kavo_ui::StateDocument& document);
  void handle_cancel(kavo_ui::StateDocument& document);
  void handle_confirm(kavo_ui::StateDocument& document);
  void handle_model_actions(kavo_ui::StateDocument& document);
  void handle_model_action(kavo_ui::StateDocument& document, const InstalledLocalModel& model, ModelAction action);
  void settle_taken_request(kavo_ui::StateDocument& document);
  // The status runs with exactly this operation's canonical text.
  bool operation_running(const AgentModelOperation& operation) const;
  // Polling: asks the service again when work is in progress and 750 ms of
  // the frame's clock have passed since the last answer; whether work is in
  // progress.
  bool update(kavo_ui::Instant now);

  // Workers: the first snapshot, a refresh, or a call followed by a refresh.
  void start_worker(std::optional<ServiceCall> given);
  bool worker_busy() const { return answers.has_value(); }
  void take_answer(kavo_ui::StateDocument& document, kavo_ui::Instant now);
  void take_first_snapshot(kavo_ui::StateDocument& document, std::expected<LocalModelSnapshot, std::string> taken);
  void refresh(std::expected<LocalModelSnapshot, std::string> taken, kavo_ui::Instant now);
  void finish_call(const ServiceCall& finished, ServiceAnswer answer, kavo_ui::Instant now);
  std::string operation_text(const AgentModelOperation& operation) const;
  void set_status_line(std::optional<std::string> line);
  // A provider handler's message becomes the provider card's line; a
  // configuration that differs from the one the page shows builds the page
  // again.
  void follow_providers();

  std::shared_ptr<const LocalModelService> service;
  std::filesystem::path meminfo;
  LocalModelSnapshot snapshot;
  // Until the first snapshot answers, the page says it is asking.
  bool loaded = false;
  bool service_available = false;
  std::optional<std::string> pending_install;
  std::optional<std::string> pending_remove;
  // A request taken from the cell whose press has not been carried out yet.
  std::optional<AgentModelOperation> taken_request;
  std::optional<kavo_ui::Instant> last_refresh;
  std::optional<channel::Receiver<ServiceAnswer>> answers;
  std::optional<ServiceCall> call;
  // Whether a successful snapshot brings the local provider profile in step.
  bool sync_provider_on_refresh = false;
  // The provider card's buffers and notice, shared with its handlers.
  std::shared_ptr<ProviderCardState> providers = std::make_shared<ProviderCardState>();
  // The last provider handler's message, shown beside its buttons.
  std::optional<ProviderLine> provider_line;
  // The configuration the page was last built from.
  agent_provider_config::ProviderConfig shown_providers;
};

} // namespace settings::panes
