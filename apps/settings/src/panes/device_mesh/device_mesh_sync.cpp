// The pane's sync: the apply's outcome, the request, the first seed, the
// periodic refresh, then the page.

#include "panes/device_mesh/device_mesh_apply.hpp"
#include "panes/device_mesh/device_mesh_pane.hpp"
#include "panes/frame/save_failure.hpp"

#include "actions/state_values.hpp"
#include "model/unix_time.hpp"
#include "operations/operation_text.hpp"
#include "panes/device_mesh/continuity_cards.hpp"
#include "panes/device_mesh/device_mesh_requests.hpp"
#include "panes/device_mesh/home_peer_card.hpp"
#include "section_list/settings_section.hpp"
#include "state/local_state.hpp"

#include <widget/wake_cell.hpp>

namespace settings::panes {
namespace {

constexpr auto refresh_interval = std::chrono::seconds(2);
constexpr std::string_view continuity_prefix = "continuity.";
// What is left of the service name once the prefix is cut: "continuity.enabled" is the master
// switch, and another ending must name a capability.
constexpr std::string_view continuity_master = "enabled";
constexpr std::string_view continuity_apply_thread = "kavo-mesh-apply";
constexpr std::string_view continuity_not_saved = "Not saved: ";

void set_continuity_switch(ContinuityPrivacy& record, std::optional<ContinuityCapability> capability, bool enabled) {
  if (capability) {
    record.allowed(*capability) = enabled;
  } else {
    record.enabled = enabled;
  }
}

bool continuity_switch(const ContinuityPrivacy& record, std::optional<ContinuityCapability> capability) {
  return capability ? record.allowed(*capability) : record.enabled;
}

// An apply that failed: the switch goes back to what was stored before it,
// unless changed again since, and its audit entry goes with it.
PutBackWrite take_continuity_switch_back(HeldContinuity& change) {
  // Read afresh from the store, so that changes saved while the apply ran are kept when the record
  // is written back.
  ContinuityPrivacy stored = load_continuity_privacy(change.settings_path);
  auto entry = std::ranges::find(stored.audit, change.entry);
  // Without the entry there is nothing to take back, and no write is made.
  if (entry == stored.audit.end()) {
    return std::nullopt;
  }
  // Only later entries of the same switch count. If the master switch went off and then on again,
  // a failed apply of the first change removes its entry but leaves the switch on; a later change
  // of some capability does not stop the master switch from going back.
  const bool latest = std::none_of(std::next(entry), stored.audit.end(), [&](const AuditEntry& later) {
    return later.capability == change.capability;
  });
  // The search above must come first, since erasing invalidates the iterator it starts from.
  stored.audit.erase(entry);
  if (latest) {
    set_continuity_switch(stored, change.capability, change.before);
  }
  auto saved = save_continuity_privacy(change.settings_path, stored);
  if (!saved) {
    return std::unexpected(std::move(saved.error()));
  }
  return std::move(*saved);
}

} // namespace

void DeviceMeshPane::sync(kavo_ui::StateDocument& frame_document, kavo_ui::SyncContext& context) {
  kavo_ui::StateDocument& document = working_document(frame_document);
  last_sync = context.now;
  if (!refresh_deadline) {
    refresh_deadline = context.now.after(refresh_interval);
  }
  take_ended_steps();
  take_trusted_read(document);
  take_request(context.now);
  // Seeding puts the press flags to false, so it has to run before the presses are taken below. It
  // follows the trusted read and the request, and so seeds from the fields as those left them.
  if (seed_pending) {
    for (const auto& peer : home_peers) {
      seed_home_peer(document, peer);
    }
    seed_trusted_devices(document, trusted);
    put_state(document, approve_enrollment_key, false);
    put_state(document, approve_personal_device_key, false);
    put_state(document, cancel_candidate_key, false);
    seed_pending = false;
  }
  take_pairing_presses(document);
  take_revocation(document);
  take_home_peer_presses(document);
  // Tested after the request is taken, against the same instant: a role change sets the deadline
  // to that instant, so its refresh runs in this very pass.
  if (context.now >= *refresh_deadline) {
    refresh_status(context.now);
    check_home_peers();
  }
  // Comes last, so the page is built from fields that the steps above have finished changing.
  sync_content(document, context);
}

// A press while a pairing command runs is taken and does nothing.
void DeviceMeshPane::take_pairing_presses(kavo_ui::StateDocument& document) {
  // The flag is taken before the pairing test. The other way round, a press made during pairing
  // would stay set and drop the candidate once the pairing ended.
  if (take_state_flag(document, cancel_candidate_key) && !pairing()) {
    drop_candidate();
  }
  for (const auto& [key, personal] :
       {std::pair{approve_enrollment_key, false}, std::pair{approve_personal_device_key, true}}) {
    if (take_state_flag(document, key)) {
      start_pairing(personal);
    }
  }
}

// A service name decides between two cards: "continuity.enabled" belongs to continuity, "compute"
// to services. The replication change is the one kind left for the last return, as its dropdown
// sits in the card for continuing across devices.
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
  auto operation = take_request_of<DeviceMeshOperation>();
  if (!operation) {
    return;
  }
  // Refused or not, the page shows the configuration as it now stands.
  request_rebuild();
  // Set before the request is carried out, so a line that follows shows in the card of the control
  // just used.
  apply_card = card_of(*operation);
  // The encoded request is the key its answer is filed under, so the same text has to reach
  // whichever path ends the operation.
  const auto text = encode_device_mesh_operation(device_mesh_operation::kind, *operation);
  // Continuity switches live in the settings store and not in the relay configuration, so they
  // branch off before any edit of the latter.
  if (const auto* service = std::get_if<device_mesh_operation::SetService>(&*operation);
      service != nullptr && service->service.starts_with(continuity_prefix)) {
    take_continuity_request(text, *service);
    return;
  }
  if (auto refused = change_configuration(*operation, now)) {
    finish_operation(text, std::unexpected(std::move(*refused)));
    return;
  }
  hold_relay_change(text);
}

std::optional<std::string> DeviceMeshPane::change_configuration(const DeviceMeshOperation& operation,
                                                                kavo_ui::Instant now) {
  using namespace device_mesh_operation;
  // An unknown service is refused ahead of an unreadable configuration, and the last branch of the
  // visit relies on this check when it writes through the pointer untested.
  if (const auto* service = std::get_if<SetService>(&operation)) {
    if (relay_service_flag(relay_config, service->service) == nullptr) {
      return std::string(unsupported_service_message);
    }
  }
  // Comes before any edit, so the page does not show a change that could never be applied.
  if (config_error) {
    return std::string(unreadable_config_prefix) + *config_error;
  }
  return std::visit(
      [&](const auto& request) -> std::optional<std::string> {
        using T = std::decay_t<decltype(request)>;
        if constexpr (std::is_same_v<T, SetRole>) {
          const auto before = relay_config.role;
          auto refused = set_device_role(relay_config, workspaces, request.role);
          // A refused role, or the role already set, leaves the refresh at its usual time.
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

// The Continuity outcome is the save's and the apply's that follows it
// (none while the relay configuration is unreadable): it succeeds once the
// record is on disk and the apply ended well. A choice that could not be
// saved changes nothing, and one whose apply failed is taken back, so the
// switches, the answer and the card say the same.
void DeviceMeshPane::take_continuity_request(std::string_view text, const device_mesh_operation::SetService& request) {
  const auto key = std::string_view(request.service).substr(continuity_prefix.size());
  // The old value and the audit entry are placeholders here; both are filled in once the stored
  // record has been read.
  HeldContinuity change{settings_path, std::nullopt, request.enabled, false, {}, applies};
  if (key != continuity_master) {
    change.capability = capability_named(key);
    // An unknown name ends the request before the record is read or changed.
    if (!change.capability) {
      finish_operation(text, std::unexpected(std::string(unsupported_continuity_message)));
      return;
    }
  }
  // The stored record, with what was written there since the page read it.
  continuity = load_continuity_privacy(settings_path);
  // Must be read before the switch is set on the next line, or a failed apply would put back the
  // new value.
  change.before = continuity_switch(continuity, change.capability);
  set_continuity_switch(continuity, change.capability, change.enabled);
  push_audit_entry(continuity, change.capability, request.enabled, unix_time_secs());
  // The copy is what a failed apply searches the stored audit for, so it has to be taken right
  // after the push, while the new entry is the last one.
  change.entry = continuity.audit.back();
  auto saved = panes::save_continuity_privacy(settings_path, continuity, saves_basis());
  // The record in memory already holds the new switch and its audit entry; reading the store again
  // drops both.
  if (!saved) {
    continuity_error = std::string(setting_not_saved_prefix) + saved.error();
    continuity = load_continuity_privacy(settings_path);
    finish_operation(text, std::unexpected(*continuity_error));
    return;
  }
  continuity_error.reset();
  // Reported while the write is still whole, as the next line moves it into the held change.
  report_saved(own_document(), *saved);
  hold_continuity_change(text, std::move(change), std::move(*saved));
}

void DeviceMeshPane::hold_continuity_change(std::string_view text, HeldContinuity change, file_writer::Write write) {
  const OperationId record = answering(text);
  apply_card = MeshCard::continuity;
  status_line = std::string(apply_saving_text);
  std::move_only_function<void(channel::Sender<ContinuityApplied>)> step;
  // Even with nothing to apply, the step has to send an answer: an empty line counts as a good
  // end, so the result then rests on the write alone.
  if (config_error) {
    // An unreadable configuration is never applied.
    step = [](channel::Sender<ContinuityApplied> applied) { (void)applied.send(std::nullopt); };
  } else {
    // The job holds its own share of the applies and nothing of the pane, so it can go on after
    // the page is gone.
    step = step_on_worker<ContinuityApplied>(
        workers,
        std::string(continuity_apply_thread),
        [applies = applies] { return applies->alone(apply_stored_configuration); },
        [](WorkerFault fault) { return ContinuityApplied(std::string(continuity_not_saved) + fault.text); },
        // The stored record reaches the relay even through a close.
        AtClose::finishes);
  }
  // The write goes in beside the step, and the outcome is worked out from how both ended. The
  // function that does so captures nothing, so it does not need the page that started the change.
  held_continuity.push_back(operations->hold(
      record,
      HeldPlan<HeldContinuity, ContinuityApplied>{
          std::string(SettingsSection(SettingsSection::devices_sync).id()),
          std::move(change),
          {std::move(write)},
          std::move(step),
          [](const HeldContinuity&, const StepEnd<ContinuityApplied>& end) -> HeldOutcome {
            if (!end && end.error().why == StepNotRun::Why::write_failed) {
              return std::unexpected(std::string(setting_not_saved_prefix) + end.error().reason);
            }
            // A step that ended gives its own line, where none means success; a step that did not
            // run gives its reason behind "Not saved: ".
            std::optional<std::string> failed = end ? *end : std::string(continuity_not_saved) + end.error().reason;
            if (!failed) {
              return std::string(device_mesh_saved_message);
            }
            return std::unexpected(std::move(*failed));
          },
          take_continuity_switch_back}));
  // One that ended at once (its write landed, nothing to apply) answers now.
  take_ended_steps();
}

void DeviceMeshPane::show_continuity_end(const HeldHandle<HeldContinuity, ContinuityApplied>& ended) {
  request_rebuild();
  // Later saves rest on the switch put back after a failure.
  for (const auto& write : ended.put_back()) {
    report_saved(own_document(), write);
  }
  // Read after the put-back writes are reported, so the switches show the value that now counts,
  // whether the change held or was taken back.
  continuity = load_continuity_privacy(settings_path);
  apply_card = MeshCard::continuity;
  const auto& outcome = ended.outcome();
  if (outcome) {
    status_line = std::string(apply_saved_text);
  } else if (!ended.end() && ended.end().error().why == StepNotRun::Why::write_failed) {
    // The frame shows the write's failure in the card.
    status_line.reset();
  } else {
    // The text starts with one of the prefixes the view looks for, or it would not show in the
    // card.
    status_line = outcome.error();
  }
}

std::vector<StoredValue> DeviceMeshPane::values_as_stored() {
  continuity = load_continuity_privacy(settings_path);
  // The record is reloaded whole above, so there are no single values to hand back.
  return {};
}

void DeviceMeshPane::show_save_failure(const std::string& line) {
  // The view prefers this line to the apply's in the Continuity card; it stays until a later
  // Continuity save is accepted.
  continuity_error = line;
}

// Asks for a rebuild only when the health or the provenance changed, so an idle page is not
// rebuilt at every interval.
void DeviceMeshPane::refresh_status(kavo_ui::Instant now) {
  const auto health = panes::relay_health(relay_config, std::chrono::system_clock::now());
  if (health != relay_health) {
    relay_health = health;
    request_rebuild();
  }
  // Compares for a difference and not for a later time, so a file replaced by one with an older
  // time is read again too.
  if (provenance_path && provenance_modified_at(*provenance_path) != roaming.provenance_modified) {
    roaming = load_roaming_provenance(provenance_path);
    request_rebuild();
  }
  // Counted from now and not from the missed deadline: after a ten-second gap there is one
  // refresh, then the next two seconds on.
  refresh_deadline = now.after(refresh_interval);
}

} // namespace settings::panes
