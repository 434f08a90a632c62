/*
 * Settles three copies of a setting against each other: the pane's stored value, the value
 * recorded under the setting key, and the control's pending edit under edit_control_id(key). Both
 * reconcile functions look at the recorded value first and the pending edit second, so a change
 * from outside wins over an edit waiting at the same sync. The publish functions and
 * put_back_stored bring the keys back into agreement, so the next reconcile sees no edit.
 */
#include "actions/pending_edits.hpp"

#include "actions/setting_dispatch.hpp"
#include "actions/settings_action_encoding.hpp"
#include "actions/state_values.hpp"

#include <utility>

namespace settings {

void publish_bool_state(kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key, bool value) {
  (void)document.put(object, key, kavo_ui::ScalarValue(value));
  (void)document.put(object, edit_control_id(key), kavo_ui::ScalarValue(value));
}

void publish_text_state(kavo_ui::StateDocument& document,
                        kavo_ui::ObjId object,
                        std::string_view key,
                        std::string_view text) {
  (void)document.put(object, key, kavo_ui::ScalarValue(std::string(text)));
  (void)document.put(object, edit_control_id(key), kavo_ui::ScalarValue(std::string(text)));
}

Reconciled<bool> reconcile_toggle_edit(kavo_ui::ActionHost& host,
                                       kavo_ui::StateDocument& document,
                                       kavo_ui::ObjId object,
                                       std::string_view key,
                                       bool stored) {
  const std::string pending_key = edit_control_id(key);
  // Each missing value falls back one step, recorded to stored and pending to recorded. With
  // neither key present all three are equal and no edit is reported.
  const bool recorded = read_state_bool(document, object, key).value_or(stored);
  const bool pending = read_state_bool(document, object, pending_key).value_or(recorded);
  // Say stored is false, recorded true and pending false: the pane takes true and the pending key
  // is overwritten with true. Left at false, it would look like a fresh edit at the next sync and
  // be dispatched, undoing the outside change.
  if (recorded != stored) {
    (void)document.put(object, pending_key, kavo_ui::ScalarValue(recorded));
    return {recorded, true};
  }
  // Here recorded equals stored, so a differing pending value can only come from the control. The
  // second true in the result marks the edit as dispatched from here.
  if (pending != recorded) {
    dispatch_setting_action(host, document, settings_action::set_bool(key, pending));
    return {pending, true, true};
  }
  return {stored, false};
}

Reconciled<std::string> reconcile_choice_edit(kavo_ui::ActionHost& host,
                                              kavo_ui::StateDocument& document,
                                              kavo_ui::ObjId object,
                                              std::string_view key,
                                              const std::string& stored) {
  const std::string pending_key = edit_control_id(key);
  std::string recorded = read_state_text(document, object, key).value_or(stored);
  std::string pending = read_state_text(document, object, pending_key).value_or(recorded);
  // Same order as for toggles. The recorded text is copied to the pending key before it is moved
  // into the result.
  if (recorded != stored) {
    (void)document.put(object, pending_key, kavo_ui::ScalarValue(recorded));
    return {std::move(recorded), true};
  }
  if (pending != recorded) {
    dispatch_setting_action(host, document, settings_action::set_text(key, pending));
    return {std::move(pending), true, true};
  }
  return {stored, false};
}

void put_back_stored(kavo_ui::StateDocument& document, const std::vector<StoredValue>& stored) {
  const kavo_ui::ObjId root = kavo_ui::ObjId::root();
  for (const auto& entry : stored) {
    // Removing the key, rather than writing a blank, lets a later reconcile fall back to the
    // pane's own stored value.
    if (entry.value) {
      (void)document.put(root, entry.key, *entry.value);
    } else {
      (void)document.remove(root, entry.key);
    }
    if (entry.edit == PendingEdit::none) {
      continue;
    }
    const std::string pending_key = edit_control_id(entry.key);
    // A placeholder clears the pending key even when there is a value. Reconciling then reads
    // pending as the recorded value, so the removal is not mistaken for an edit.
    if (entry.value && entry.edit == PendingEdit::choice) {
      (void)document.put(root, pending_key, *entry.value);
    } else {
      (void)document.remove(root, pending_key);
    }
  }
}

} // namespace settings
