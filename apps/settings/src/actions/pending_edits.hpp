#pragma once
// The pending-edit handshake of a preference pane's controls. A control
// writes its choice under the setting key and ".edit"; the pane compares, at
// each sync, the value recorded under the setting key, the pending edit and
// its own stored value.

#include <kavo_ui/action_host.hpp>
#include <kavo_ui/state_document.hpp>

#include <string>
#include <string_view>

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

} // namespace settings
