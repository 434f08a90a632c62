#pragma once
// SettingsApp: the root widget of the program. It owns what lives longer than
// one pane: the application shell (sidebar, search field, content area), the
// current section, the last applied search text, the external accounts, the
// shared cells through which panes receive requests and report outcomes, and
// the bookkeeping of the one device-local operation that may be running.
// Most widget operations reach the shell, and through it the current pane.

#include "account_probe/account_prober.hpp"
#include "app/pane_factory.hpp"
#include "cells/settings_cells.hpp"
#include "input_sources/keyboard_layout_catalog.hpp"
#include "model/display/staged_display.hpp"
#include "operations/account_operation.hpp"
#include "panes/accounts/account_changes.hpp"
#include "runner/applied_operations.hpp"
#include "search/search_documents.hpp"
#include "section_list/settings_section.hpp"
#include "workers/held_operations.hpp"
#include "workers/serial_queue.hpp"
#include "workers/worker_starter.hpp"

#include <accounts/accounts_store.hpp>
#include <channel/channel.hpp>
#include <file_writer/file_writer.hpp>
#include <kavo_ui/operation.hpp>
#include <kavo_ui/search_catalog.hpp>
#include <kavo_ui/widgets/app_shell.hpp>
#include <widget/widget.hpp>

#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

inline constexpr std::string_view search_field_id = "settings.search";
inline constexpr std::string_view search_placeholder = "Search settings";

// The operation kinds that reach SettingsApp through its resource-operation
// entry points, in the order it reports them.
inline constexpr std::array<std::string_view, 17> settings_operation_kinds = {
    "settings.open-pane",
    "settings.account-operation",
    "settings.update-operation",
    "settings.keyboard-source-operation",
    "settings.input-operation",
    "settings.time-date-operation",
    "settings.power-operation",
    "settings.network-operation",
    "settings.bluetooth-operation",
    "settings.storage-operation",
    "settings.audio-operation",
    "settings.display-operation",
    "settings.printer-operation",
    "settings.user-operation",
    "settings.agent-model-operation",
    "settings.device-mesh-operation",
    "settings.agent-provider-operation",
};

inline constexpr std::string_view operation_still_running_message =
    "another device-local Settings operation is still running";
inline constexpr std::string_view operation_cancelled_message = "The operation was cancelled.";
inline constexpr std::string_view pane_closed_message = "The Settings pane was closed before the operation finished.";
inline constexpr std::string_view device_local_failure_code = "device_local_operation_failed";
// The code of a failed removal of a stored account.
inline constexpr std::string_view account_removal_failure_code = "account_not_removed";
// The code of a failed connection check of a stored account.
inline constexpr std::string_view account_check_failure_code = "account_connection_failed";
// An agent's connection check of a stored account, while it runs.
struct AccountTest {
  std::string id;
};

// While the account files are put right at start.
inline constexpr std::string_view accounts_loading_text = "Loading accounts…";
inline constexpr std::string_view accounts_recovering_message =
    "the accounts are being recovered from an interrupted change; try again in a moment";

// The runner's answer: accepted, or rejected with a message.
using RunnerResult = std::expected<void, std::string>;

// The shell's sidebar width and its narrow-screen breakpoint for a UI scale
// (logical pixels): 264 and 720 at scale 1, growing with the sidebar.
double sidebar_width_for_scale(float ui_scale);
double narrow_breakpoint_for_scale(float ui_scale);

// The first text a widget below `widget` hands out, depth first: each child's
// own, else one from the child's own children, before the next child.
std::optional<std::string> take_pending_text_below(kavo_ui::Widget& widget);

// Whether a widget anywhere below `widget` asks for idle sync.
bool idle_sync_below(const kavo_ui::Widget& widget);

// What External Accounts shows while the account files are put right.
std::unique_ptr<kavo_ui::Widget> accounts_loading_page();

class SettingsApp : public kavo_ui::Widget {
public:
  // Creates the cells and loads the accounts, unless an interrupted account
  // change must be recovered first: that starts on the account writes'
  // worker, and the accounts are loaded once it has ended. Builds no shell
  // and no pane. Panes come from `panes`.
  explicit SettingsApp(PaneFactory panes = build_pane);
  // Tests check accounts with a prober of their own (another CA, short
  // limits); the program always uses the production one.
  SettingsApp(PaneFactory panes, SharedAccountProber prober);

  // Tests run the account connection checks on held workers.
  void set_account_check_workers(WorkerStarter starter);
  // Tests run the account changes the window writes itself (an agent's
  // removal) on held workers.
  void set_account_change_workers(WorkerStarter starter);
  ~SettingsApp() override;

  // Shows the section: the navigation and a new pane are built. Selecting
  // the current section does nothing.
  void select_section(SettingsSection section);
  // Builds the navigation and content columns from the current state and
  // gives them to the shell (without a shell they are built and dropped).
  void rebuild();
  // Replaces the accounts by a fresh load of the account store; nothing
  // while they are being recovered.
  void reload_accounts();
  // Whether the account files are being put right: nothing reads them yet.
  bool recovering_accounts() const { return account_recovery.has_value(); }
  // The content column of the current section: its page frame and a new pane.
  std::unique_ptr<kavo_ui::Widget> build_content();

  SettingsSection current_section() const { return section; }
  const std::string& applied_search_text() const { return search_text; }
  const std::vector<accounts::Account>& accounts() const { return account_list; }
  float shell_scale() const { return ui_scale; }
  kavo_ui::AppShell* shell() const { return app_shell.get(); }
  const kavo_ui::SearchCatalog& search_catalog() const { return catalog; }

  // The shared cells; copies share the value.
  const SectionRequestCell& section_request_cell() const { return section_request; }
  const SearchTextCell& search_text_cell() const { return search_text_state; }
  const AccountCommandCell& account_command_cell() const { return account_commands; }
  const DeviceLocalRequestCell& device_local_request_cell() const { return device_local_requests; }

  // Whether a device-local operation still needs its page: accepted, and
  // neither handed over nor ended.
  bool is_busy() const { return held_operations->needing_page() != no_operation; }
  // The program's record of every operation, from acceptance to answer.
  HeldOperations& held() const { return *held_operations; }

  // The device-local runner: one operation at a time; it switches to the
  // operation's section, then applies the operation itself or hands it to the
  // section's pane through a request cell. Only effect operations reach it.
  RunnerResult run_device_local_operation(kavo_ui::OperationTicket ticket,
                                          kavo_ui::OperationClass operation_class,
                                          std::string_view kind,
                                          std::string_view document);

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  kavo_ui::NodeId
  build_layout(kavo_ui::LayoutTree& tree, kavo_ui::LayoutContext& context, kavo_ui::WidgetRegistry& registry) override;
  void apply_layout(const kavo_ui::LayoutTree& tree, kavo_ui::NodeId node, double origin_x, double origin_y) override;
  void draw(kavo_ui::Scene& scene,
            kavo_ui::Affine transform,
            kavo_ui::TextRenderer& text,
            const kavo_ui::Theme& theme,
            const kavo_ui::PaintContext& paint) override;
  void handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) override;
  std::vector<std::string_view> operation_kinds() const override;
  std::string_view type_name() const override { return "SettingsApp"; }
  kavo_ui::Rect get_rect() const override { return rect; }
  std::optional<kavo_ui::AccessibilityRecord> accessibility() const override;
  bool needs_idle_sync() const override;
  bool needs_animation_frame() const override;
  bool layout_needs_measure() const override;
  void draw_with_presence(kavo_ui::Scene& scene,
                          kavo_ui::Affine transform,
                          kavo_ui::TextRenderer& text,
                          const kavo_ui::Theme& theme,
                          const kavo_ui::PaintContext& paint) override;
  bool take_structure_dirty() override;
  std::optional<std::string> take_pending_text() override;
  // One "Personal Settings" provider over a copy of the section catalog.
  std::vector<std::unique_ptr<kavo_ui::SearchProvider>> search_providers() const override;
  // What the runtime reports about the window: {"section": the selected
  // section id, "status": the operation status line (the running operation's
  // text, also of one set aside while it saves or is held, else the
  // outcome's message, empty when idle)}.
  std::optional<std::string> get_state() const override;
  // The published tree, built afresh for every call.
  std::vector<kavo_actions::Resource> resources(const kavo_ui::StateDocument& document) const override;
  std::optional<kavo_actions::Resource> resolve_resource(const kavo_ui::StateDocument& document,
                                                         std::string_view resource_id) const override;
  // The section holding the resource (a section node id, else the child-id
  // prefixes), and whether the pane built since the last sync has not synced.
  std::optional<kavo_ui::ResourcePlacement> resource_placement(std::string_view resource_id) const override;
  // A pane was built since the last sync and has not synced yet: the next
  // sync clears the application document before the pane sees it.
  bool pane_pending_sync() const { return new_pane; }
  kavo_ui::StartOutcome start_resource_operation_with_document(kavo_ui::OperationTicket ticket,
                                                               kavo_ui::OperationClass operation_class,
                                                               std::string_view kind,
                                                               std::string_view payload,
                                                               kavo_ui::OperationExtra extra) override;
  // Opening a section and the update review (update class), the account
  // form commands, and the edits of the agent-provider configuration (effect
  // class); every other kind or class is not handled.
  kavo_ui::InvokeOutcome invoke_resource_operation(kavo_ui::OperationClass operation_class,
                                                   std::string_view kind,
                                                   std::string_view payload,
                                                   kavo_ui::OperationExtra extra) override;
  std::optional<kavo_ui::CompletionRecord>
  poll_resource_operation(kavo_ui::OperationTicket ticket, bool cancel, kavo_ui::OperationExtra extra) override;

protected:
  std::vector<kavo_ui::Widget*> child_list() const override;

private:
  PaneCells pane_cells() const;
  void build_shell(float scale);
  // Starts the recovery of the account files when they need one.
  void start_account_recovery();
  // Once it has ended: the accounts are read, and External Accounts built
  // anew.
  void settle_account_recovery();
  // The pane of the page shown; none without a shell.
  kavo_ui::Widget* shown_pane() const;

  template <class Op>
  RunnerResult
  hand_off(kavo_ui::OperationTicket ticket, std::string_view kind, std::string_view document, SettingsSection target);
  template <class Op>
  RunnerResult apply_at_once(kavo_ui::OperationTicket ticket,
                             std::string_view kind,
                             std::string_view document,
                             SettingsSection target);
  // Hands a change of the system the runner carries out itself to a worker,
  // answered by the record `id` once it has ended.
  // Once an operation the runner applied has ended, the page shows what is
  // stored and the system as they are.
  void show_ended_applied_operations();
  void hold_system_change(OperationId id, SettingsSection target, SystemChange change);
  // Takes the request still in its cell out; false when a pane took it.
  bool withdraw_request();
  // Ends the request a page still has to carry out as failed when that
  // page, or the section that would take it, is about to be dropped:
  // nothing of it was started.
  void end_hand_off_of_dropped_pane();
  // How the record polled with the ticket ended; none while it runs. A
  // cancel ends only a request nothing was started for.
  std::optional<kavo_ui::CompletionRecord> report_record(OperationId id, bool cancel);

  kavo_ui::InvokeOutcome open_pane(std::string_view payload);
  kavo_ui::StartOutcome start_account_operation(kavo_ui::OperationTicket ticket,
                                                kavo_ui::OperationClass operation_class,
                                                std::string_view payload,
                                                kavo_ui::OperationExtra extra);
  // Removes the stored account with the id under its stored kind on the
  // account writes' worker, after the changes queued before it, as a change
  // the program holds; once it has ended the accounts are read again and
  // the page is built anew.
  kavo_ui::StartOutcome remove_account_operation(kavo_ui::OperationTicket ticket, std::string_view id);
  // Checks the stored account with its saved credential on a worker, as an
  // operation the program holds; at most one runs.
  kavo_ui::StartOutcome start_account_check(kavo_ui::OperationTicket ticket, std::string_view id);
  // Hands a submit of the form or of a replacement credential to the
  // External Accounts pane with its record, which answers once the check
  // and the save that follows have ended.
  kavo_ui::StartOutcome start_account_submit(kavo_ui::OperationTicket ticket, const AccountOperation& operation);
  kavo_ui::InvokeOutcome invoke_account_operation(kavo_ui::OperationClass operation_class,
                                                  std::string_view payload,
                                                  kavo_ui::OperationExtra extra);
  kavo_ui::InvokeOutcome review_rollback(std::string_view payload, kavo_ui::OperationExtra extra);
  // An edit of the agent-provider configuration: checked at once, carried
  // out on a worker that its record answers for.
  kavo_ui::StartOutcome start_provider_operation(kavo_ui::OperationTicket ticket,
                                                 kavo_ui::OperationClass operation_class,
                                                 std::string_view payload);

  // The threads of every pane's workers, which may run on after their pane
  // has gone; the window waits for them as it closes. Destroyed last.
  std::shared_ptr<WorkerGroup> workers;
  PaneFactory pane_factory;

  std::unique_ptr<kavo_ui::AppShell> app_shell;
  SettingsSection section = SettingsSection::network;
  std::string search_text;
  // What the shown navigation and content were built for: a rebuild for the
  // same keeps their scroll offsets.
  std::string nav_search_text;
  std::optional<SettingsSection> content_section;
  std::vector<accounts::Account> account_list;
  // The account files' recovery at start while it runs; it answers once.
  std::optional<channel::Receiver<bool>> account_recovery;
  // The UI scale of the last shell build.
  float ui_scale = 1.0F;
  bool structure_changed = false;
  // Every operation the program accepted, until its answer is taken.
  std::shared_ptr<HeldOperations> held_operations = std::make_shared<HeldOperations>();
  // Records of operations the runner applied itself, until they ended: a
  // failure shows the stored state again.
  std::vector<OperationId> applied_here;
  // Those of them whose change of the system ran on a worker: the page shows
  // the system again once they ended, whatever their end.
  std::vector<OperationId> changed_on_workers;
  // The workers of the runner's own changes of the system.
  WorkerStarter runner_workers;
  // The edits of the agent-provider configuration, one after another.
  std::shared_ptr<SerialQueue> provider_edits = std::make_shared<SerialQueue>();
  kavo_ui::Rect rect;
  // The app's own layout node and the shell's, from the last build; equal
  // when the app's node could not be created.
  kavo_ui::NodeId own_node;
  kavo_ui::NodeId shell_node;
  // The factory built a pane that has not synced yet: the application state
  // document still holds what the previous pane recorded.
  bool new_pane = false;

  SectionRequestCell section_request{std::nullopt};
  SearchTextCell search_text_state{std::string()};
  kavo_ui::SearchCatalog catalog = build_search_catalog();
  AccountCommandCell account_commands{std::nullopt};
  SharedAccountProber account_prober;
  // Operations a widget of the page ended as it accepted them (a control whose
  // deed failed), taken at once: the page may be built anew, and the widget
  // dropped, before the ticket is polled. Kept until polled, the latest few.
  std::vector<kavo_ui::CompletionRecord> ended_at_start;
  WorkerStarter account_check_workers;
  // The one worker that writes account changes, shared with every External
  // Accounts pane: no two changes of the journal overlap.
  std::shared_ptr<SerialQueue> account_writes = std::make_shared<SerialQueue>();
  WorkerStarter account_change_workers;
  // Read again only after the rules files changed: the tree, the runner and
  // the Mouse & Keyboard pane all name the layouts.
  std::shared_ptr<KeyboardLayoutCatalog> keyboard_layouts = std::make_shared<KeyboardLayoutCatalog>();
  // What the person staged on a Displays page, kept until they apply,
  // revert or drop it, whatever page is shown meanwhile.
  std::shared_ptr<StagedDisplay> staged_display = std::make_shared<StagedDisplay>();
  DeviceLocalRequestCell device_local_requests{DeviceLocalRequest::none()};
  // The failure line the shown pane's page showed last, handed to the
  // window after each sync.
  ShownFailureCell shown_failures{std::nullopt};
};

} // namespace settings
