#include "panes/updates/updates_pane.hpp"

#include "operations/operation_json.hpp"
#include "operations/operation_text.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_ui/widgets/section.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <logging/log.hpp>

namespace settings::panes {
namespace {

constexpr std::string_view pane_log_module = "settings::panes::updates";

} // namespace

UpdateServices system_update_services() {
  auto backend = std::make_shared<const SystemUpdateBackend>();
  return UpdateServices{
      backend,
      [] { return read_os_release_info(os_release_file); },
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

UpdatesPane::UpdatesPane(UpdateServices given)
    : services(std::move(given)), status_cell(OperationStatus::idle()), request_cell(DeviceLocalRequest::none()) {
  release = services.read_release();
  prefs = SettingsPrefs::load().updates;
  auto_timer = services.backend->automatic_updates_enabled();
  if (auto_timer) {
    // The timer wins over the stored preference; nothing is saved for it.
    prefs.auto_ = *auto_timer;
  }
  rollback_target = services.backend->rollback_target();
  image = services.read_image(rollback_target);
  schedule = services.backend->download_schedule();
  metered = services.backend->metered_allowed();
  firmware_updates = os_actions::firmware::get_firmware_updates();
  firmware_history = os_actions::firmware::get_firmware_history();
}

UpdatesPane&& UpdatesPane::with_requests(DeviceLocalRequestCell cell) && {
  request_cell = std::move(cell);
  requests_shared = true;
  return std::move(*this);
}

UpdatesPane&& UpdatesPane::with_status(OperationStatusCell cell) && {
  status_cell = std::move(cell);
  status_shared = true;
  return std::move(*this);
}

kavo_ui::NodeId UpdatesPane::build_layout(kavo_ui::LayoutTree& tree,
                                          kavo_ui::LayoutContext& context,
                                          kavo_ui::WidgetRegistry& registry) {
  content = view();
  if (requests_shared) {
    // The fresh controls take their values from the pane's own document
    // before they are first drawn.
    kavo_ui::SyncContext sync_context;
    content->sync(state_doc, sync_context);
  }
  return content->build_layout(tree, context, registry);
}

void UpdatesPane::apply_layout(const kavo_ui::LayoutTree& tree,
                               kavo_ui::NodeId node,
                               double origin_x,
                               double origin_y) {
  rect = kavo_ui::node_rect(tree, node, origin_x, origin_y);
  if (content) {
    content->apply_layout(tree, node, origin_x, origin_y);
  }
}

void UpdatesPane::draw(kavo_ui::Scene& scene,
                       kavo_ui::Affine transform,
                       kavo_ui::TextRenderer& text,
                       const kavo_ui::Theme& theme,
                       const kavo_ui::PaintContext& paint) {
  if (content) {
    content->draw_with_presence(scene, transform, text, theme, paint);
  }
}

void UpdatesPane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  if (content) {
    content->handle_event(event, context);
  }
}

std::vector<kavo_ui::Widget*> UpdatesPane::child_list() const {
  if (!content) {
    return {};
  }
  return {content.get()};
}

bool UpdatesPane::take_structure_dirty() {
  if (std::exchange(structure_dirty, false)) {
    return true;
  }
  return content && content->take_structure_dirty();
}

bool UpdatesPane::needs_redraw() const {
  if (checking || refreshing_firmware || install_events) {
    return true;
  }
  return content && content->needs_redraw();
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
      structure_dirty = true;
      return kavo_ui::InvokeOutcome::handled(true);
    }
  }
  return kavo_ui::Widget::invoke_resource_operation(operation_class, kind, payload, extra);
}

void UpdatesPane::publish_update_success(const UpdateOperation& operation, std::string message) const {
  auto text = update_operation_text(operation);
  if (status_cell.snapshot().is_running(text)) {
    status_cell.publish(OperationStatus::succeeded(std::move(text), std::move(message)));
  }
}

void UpdatesPane::publish_update_failure(const UpdateOperation& operation, std::string message) const {
  auto text = update_operation_text(operation);
  if (status_cell.snapshot().is_running(text)) {
    status_cell.publish(OperationStatus::failed(std::move(text), std::move(message)));
  }
}

void UpdatesPane::persist_prefs() const {
  auto stored = SettingsPrefs::load();
  stored.updates = prefs;
  if (auto saved = stored.save(); !saved) {
    logging::warn(
        pane_log_module, "failed to persist update prefs", {{"op", "update_prefs_save"}, {"error", saved.error()}});
  }
}

} // namespace settings::panes
