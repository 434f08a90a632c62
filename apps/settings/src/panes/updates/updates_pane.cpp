#include "panes/updates/updates_pane.hpp"
#include "panes/updates/make_updates_pane.hpp"

#include "operations/operation_json.hpp"
#include "operations/operation_text.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_ui/widgets/section.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <logging/log.hpp>
#include <os_actions/system_path.hpp>

namespace settings::panes {
namespace {

constexpr std::string_view pane_log_module = "settings::panes::updates";

} // namespace

UpdateServices system_update_services() {
  auto backend = std::make_shared<const SystemUpdateBackend>();
  return UpdateServices{
      backend,
      [] { return read_os_release_info(os_actions::system_path(os_release_file)); },
      [](const std::optional<std::string>& target) { return read_image_status(target); },
      [] { return update_clock_text(); },
      [] { return reboot_system(); },
  };
}

std::string update_operation_text(const UpdateOperation& operation) {
  return encode_update_operation(update_operation::kind, operation);
}

UpdatesPane::UpdatesPane() : UpdatesPane(system_update_services()) {
}

// The system's status comes from a worker that the first sync starts.
UpdatesPane::UpdatesPane(UpdateServices given) : services(std::move(given)) {
  prefs = SettingsPrefs::load().updates;
}

UpdatesPane&& UpdatesPane::with_requests(DeviceLocalRequestCell cell) && {
  attach_requests(std::move(cell));
  return std::move(*this);
}

UpdatesPane&& UpdatesPane::with_status(OperationStatusCell cell) && {
  attach_status(std::move(cell));
  return std::move(*this);
}

bool UpdatesPane::needs_redraw() const {
  if (checking || refreshing_firmware || install_events) {
    return true;
  }
  return page() != nullptr && page()->needs_redraw();
}

bool UpdatesPane::needs_idle_sync() const {
  return install_events.has_value() || (page() != nullptr && page()->needs_idle_sync());
}

kavo_ui::InvokeOutcome UpdatesPane::invoke_resource_operation(kavo_ui::OperationClass operation_class,
                                                              std::string_view kind,
                                                              std::string_view payload,
                                                              kavo_ui::OperationExtra extra) {
  // "Roll back…" is an update-class operation that the runner does not take:
  // the showing pane opens its review itself, and nothing runs.
  if (operation_class == kavo_ui::OperationClass::Update && kind == update_operation::kind) {
    auto operation = read_operation<UpdateOperation>(payload);
    if (operation && std::holds_alternative<update_operation::ReviewRollback>(*operation)) {
      rollback_review_open = true;
      notice.reset();
      request_rebuild();
      return kavo_ui::InvokeOutcome::handled(true);
    }
  }
  return kavo_ui::Widget::invoke_resource_operation(operation_class, kind, payload, extra);
}

void UpdatesPane::publish_update_success(const UpdateOperation& operation, std::string message) const {
  finish_operation(update_operation_text(operation), std::move(message));
}

void UpdatesPane::publish_update_failure(const UpdateOperation& operation, std::string message) const {
  finish_operation(update_operation_text(operation), std::unexpected(std::move(message)));
}

// Only the members a change sets are written: a check that ends while the
// timer changes does not write the old timer choice back.
std::expected<file_writer::Write, std::string>
UpdatesPane::persist_prefs(const std::function<void(UpdatePrefs&)>& change) const {
  auto saved = save_prefs_section(&SettingsPrefs::updates, change, saves_basis());
  if (!saved) {
    logging::warn(
        pane_log_module, "failed to persist update prefs", {{"op", "update_prefs_save"}, {"error", saved.error()}});
    return std::unexpected(std::move(saved.error()));
  }
  return std::move(saved->write);
}

void UpdatesPane::store_automatic_back(kavo_ui::StateDocument& document, bool effective) {
  auto saved = persist_prefs([effective](UpdatePrefs& stored) { stored.auto_ = effective; });
  if (!saved) {
    report_save_failure(document, saved.error(), {automatic_value()});
    return;
  }
  report_saved(document, *saved);
}

StoredValue UpdatesPane::automatic_value() const {
  return {std::string(automatic_key), applied_prefs.auto_};
}

std::vector<StoredValue> UpdatesPane::values_as_stored() {
  prefs = SettingsPrefs::load().updates;
  if (auto_timer) {
    prefs.auto_ = *auto_timer;
  }
  applied_prefs = prefs;
  return {automatic_value()};
}

std::unique_ptr<kavo_ui::Widget> make_updates_pane(const PaneCells& cells) {
  return kavo_ui::boxed(UpdatesPane().with_requests(cells.device_local_requests).with_status(cells.operation_status));
}

} // namespace settings::panes
