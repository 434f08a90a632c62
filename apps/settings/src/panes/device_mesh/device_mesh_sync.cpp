// The pane's sync: the apply's outcome, the request, the first seed, the
// periodic refresh, then the page.

#include "panes/device_mesh/device_mesh_pane.hpp"
#include "panes/frame/save_failure.hpp"

#include "actions/state_values.hpp"
#include "model/unix_time.hpp"
#include "panes/device_mesh/continuity_cards.hpp"
#include "panes/device_mesh/device_mesh_requests.hpp"
#include "panes/device_mesh/home_peer_card.hpp"
#include "state/local_state.hpp"

#include <widget/wake_cell.hpp>

namespace settings::panes {
namespace {

constexpr auto refresh_interval = std::chrono::seconds(2);
constexpr std::string_view saving_latest_text = "Saving latest changes…";
constexpr std::string_view continuity_prefix = "continuity.";
constexpr std::string_view continuity_master = "enabled";

} // namespace

void DeviceMeshPane::sync(kavo_ui::StateDocument& frame_document, kavo_ui::SyncContext& context) {
  kavo_ui::StateDocument& document = working_document(frame_document);
  last_sync = context.now;
  if (!refresh_deadline) {
    refresh_deadline = context.now.after(refresh_interval);
  }
  poll_apply();
  apply_after_continuity_stored();
  poll_pairing();
  poll_admin();
  take_trusted_read(document);
  take_request(context.now);
  if (seed_pending) {
    for (const auto& peer : home_peers) {
      seed_home_peer(document, peer);
    }
    seed_trusted_devices(document, trusted);
    put_state(document, approve_enrollment_key, false);
    put_state(document, approve_personal_device_key, false);
    seed_pending = false;
  }
  take_pairing_presses(document);
  if (take_device_presses(document, trusted, status_line)) {
    request_rebuild();
  }
  take_home_peer_presses(document);
  if (context.now >= *refresh_deadline) {
    refresh_status(context.now);
    check_home_peers();
  }
  sync_content(document, context);
}

// A press while a pairing command runs is taken and does nothing.
void DeviceMeshPane::take_pairing_presses(kavo_ui::StateDocument& document) {
  for (const auto& [key, personal] :
       {std::pair{approve_enrollment_key, false}, std::pair{approve_personal_device_key, true}}) {
    if (take_state_flag(document, key)) {
      start_pairing(personal);
    }
  }
}

MeshCard card_of(const DeviceMeshOperation& operation) {
  using namespace device_mesh_operation;
  if (const auto* service = std::get_if<SetService>(&operation)) {
    return service->service.starts_with(continuity_prefix) ? MeshCard::continuity : MeshCard::services;
  }
  if (std::holds_alternative<SetRole>(operation)) {
    return MeshCard::availability;
  }
  if (std::holds_alternative<SetWorkspace>(operation)) {
    return MeshCard::workspaces;
  }
  return MeshCard::continue_across;
}

void DeviceMeshPane::take_request(kavo_ui::Instant now) {
  if (!mesh_requests) {
    return;
  }
  auto operation = kavo_ui::take(*mesh_requests);
  if (!operation) {
    return;
  }
  // Refused or not, the page shows the configuration as it now stands.
  request_rebuild();
  apply_card = card_of(*operation);
  if (const auto* service = std::get_if<device_mesh_operation::SetService>(&*operation);
      service != nullptr && service->service.starts_with(continuity_prefix)) {
    take_continuity_request(*operation, *service);
    return;
  }
  if (auto refused = change_configuration(*operation, now)) {
    finish_operation(*operation, std::move(*refused));
    return;
  }
  if (apply_command) {
    apply_again = true;
    status_line = std::string(saving_latest_text);
    waiting.push_back(std::move(*operation));
    return;
  }
  if (auto failed = apply_device_config()) {
    finish_operation(*operation, std::move(*failed));
    return;
  }
  carried.push_back(std::move(*operation));
}

std::optional<std::string> DeviceMeshPane::change_configuration(const DeviceMeshOperation& operation,
                                                                kavo_ui::Instant now) {
  using namespace device_mesh_operation;
  if (const auto* service = std::get_if<SetService>(&operation)) {
    if (relay_service_flag(relay_config, service->service) == nullptr) {
      return std::string(unsupported_service_message);
    }
  }
  if (config_error) {
    return std::string(unreadable_config_prefix) + *config_error;
  }
  return std::visit(
      [&](const auto& request) -> std::optional<std::string> {
        using T = std::decay_t<decltype(request)>;
        if constexpr (std::is_same_v<T, SetRole>) {
          const auto before = relay_config.role;
          auto refused = set_device_role(relay_config, workspaces, request.role);
          if (!refused && relay_config.role != before) {
            // The health of the new role shows at the next sync.
            refresh_deadline = now;
          }
          return refused;
        } else if constexpr (std::is_same_v<T, SetReplication>) {
          return set_replication_policy(relay_config, request.replication);
        } else if constexpr (std::is_same_v<T, SetWorkspace>) {
          return set_workspace_available(relay_config, workspaces, request.id, request.enabled);
        } else {
          *relay_service_flag(relay_config, request.service) = request.enabled;
          return std::nullopt;
        }
      },
      operation);
}

// The Continuity outcome is the save's: it succeeds once the record is on
// disk, and the apply that follows the write does not carry the request
// (none follows while the relay configuration is unreadable). A choice that
// could not be saved changes nothing: the switches show the stored choices
// again and no apply starts.
void DeviceMeshPane::take_continuity_request(const DeviceMeshOperation& operation,
                                             const device_mesh_operation::SetService& request) {
  const auto key = std::string_view(request.service).substr(continuity_prefix.size());
  const ContinuityPrivacy stored = continuity;
  std::optional<ContinuityCapability> capability;
  if (key != continuity_master) {
    capability = capability_named(key);
    if (!capability) {
      finish_operation(operation, std::string(unsupported_continuity_message));
      return;
    }
    continuity.allowed(*capability) = request.enabled;
  } else {
    continuity.enabled = request.enabled;
  }
  push_audit_entry(continuity, capability, request.enabled, unix_time_secs());
  auto failed = save_continuity_privacy();
  if (failed) {
    continuity = stored;
    finish_operation(operation, std::move(failed));
    return;
  }
  finish_operation(operation, std::nullopt);
  apply_after_continuity_stored();
}

void DeviceMeshPane::apply_after_continuity_stored() {
  if (!continuity_stored) {
    return;
  }
  auto written = continuity_stored->outcome();
  if (!written) {
    return;
  }
  continuity_stored.reset();
  // A write that failed shows through the frame; nothing is applied.
  if (!*written || config_error) {
    return;
  }
  if (apply_command) {
    apply_again = true;
    status_line = std::string(saving_latest_text);
  } else {
    // A failure to start shows in the status line.
    apply_device_config();
  }
  request_rebuild();
}

std::optional<std::string> DeviceMeshPane::save_continuity_privacy() {
  auto saved = panes::save_continuity_privacy(settings_path, continuity, saves_basis());
  if (!saved) {
    continuity_error = std::string(setting_not_saved_prefix) + saved.error();
    return continuity_error;
  }
  continuity_error.reset();
  report_saved(own_document(), *saved);
  continuity_stored = std::move(*saved);
  return std::nullopt;
}

std::vector<StoredValue> DeviceMeshPane::values_as_stored() {
  continuity = load_continuity_privacy(settings_path);
  return {};
}

void DeviceMeshPane::show_save_failure(const std::string& line) {
  continuity_error = line;
}

void DeviceMeshPane::refresh_status(kavo_ui::Instant now) {
  const auto health = panes::relay_health(relay_config, std::chrono::system_clock::now());
  if (health != relay_health) {
    relay_health = health;
    request_rebuild();
  }
  if (provenance_path && provenance_modified_at(*provenance_path) != roaming.provenance_modified) {
    roaming = load_roaming_provenance(provenance_path);
    request_rebuild();
  }
  refresh_deadline = now.after(refresh_interval);
}

} // namespace settings::panes
