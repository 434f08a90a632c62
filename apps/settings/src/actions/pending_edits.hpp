#pragma once
// The pending-edit handshake of a preference pane's controls. A control
// writes its choice under the setting key and ".edit"; the pane compares, at
// each sync, the value recorded under the setting key, the pending edit and
// its own stored value.

#include <kavo_ui/action_host.hpp>
#include <kavo_ui/state_document.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// What one control's handshake decided: the value the pane is to take and
// whether an edit happened (its own or one from outside).
template <class T> struct Reconciled {
  T value;
  bool edited = false;
  // The edit is the control's own, recorded just now by the dispatched
  // set-setting (a pane that stores it at the next frame asks for one).
  bool dispatched = false;
};

// Writes the value under the key and under its ".edit" key, so the control
// shows it as its choice; a refused write changes nothing.
void publish_bool_state(kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key, bool value);
void publish_text_state(kavo_ui::StateDocument& document,
                        kavo_ui::ObjId object,
                        std::string_view key,
                        std::string_view text);

// A value recorded from outside (an agent's set-setting) that differs from
// `stored` is taken and copied to the ".edit" key, so the control shows it;
// otherwise a pending edit that differs from the recorded value is
// dispatched as SetSetting through `host` and taken; otherwise nothing.
Reconciled<bool> reconcile_toggle_edit(kavo_ui::ActionHost& host,
                                       kavo_ui::StateDocument& document,
                                       kavo_ui::ObjId object,
                                       std::string_view key,
                                       bool stored);
Reconciled<std::string> reconcile_choice_edit(kavo_ui::ActionHost& host,
                                              kavo_ui::StateDocument& document,
                                              kavo_ui::ObjId object,
                                              std::string_view key,
                                              const std::string& stored);

// What a control shows under its pending-edit key: nothing (a control that
// reads its setting key alone), the value as its choice, or its placeholder
// (a dropdown that does not offer the value).
enum class PendingEdit : std::uint8_t { none, choice, placeholder };

// A control's value as stored, shown again where a value was refused or
// could not be saved.
struct StoredValue {
  std::string key;
  // None: nothing is stored, and the key is removed.
  std::optional<kavo_ui::ScalarValue> value;
  PendingEdit edit = PendingEdit::none;
};

// Writes each value back under its key and its pending-edit key, so the
// control shows it and the next sync finds nothing new to take.
void put_back_stored(kavo_ui::StateDocument& document, const std::vector<StoredValue>& stored);

} // namespace settings
