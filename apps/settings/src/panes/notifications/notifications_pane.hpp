#pragma once
// The Notifications pane: the global delivery switches and the scheduled
// quiet hours that the compositor's notification layer reads from
// "settings.json". Each control keeps its pending edit under its key and
// ".edit"; the pane sends an edit as SetSetting, takes a value set from
// outside, and writes its record when it changed.

#include "panes/frame/pane_frame.hpp"
#include "prefs/preference_records.hpp"

#include <media/notification_sound.hpp>

#include <kavo_ui/action_host.hpp>
#include <kavo_ui/state_document.hpp>

#include <memory>
#include <string_view>

namespace settings::panes {

class NotificationsPane final : public PaneFrame {
public:
  // Reads the notifications section of settings.json and how the session
  // plays sounds; never fails.
  NotificationsPane();

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "NotificationsPane"; }

  // The test seam: the host through which the pane dispatches its
  // set-setting actions.
  const kavo_ui::ActionHost& actions() const { return host; }

private:
  // The whole page, built from `prefs`.
  std::unique_ptr<kavo_ui::Widget> view() const override;

  // Writes every stored value under its key and its ".edit" key.
  void publish(kavo_ui::StateDocument& document);
  // One handshake per control; whether any control reported an edit.
  bool reconcile(kavo_ui::StateDocument& document);
  bool reconcile_days(kavo_ui::StateDocument& document);
  bool reconcile_time(kavo_ui::StateDocument& document, std::string_view key, std::uint16_t& minute);
  void save();

  kavo_ui::ActionHost host;
  NotificationPrefs prefs;
  // The record as last loaded or saved: only a record that differs from it
  // is written.
  NotificationPrefs stored;
  media::notification_sound::SoundBackend sound;
  bool dirty = true;
};

} // namespace settings::panes
