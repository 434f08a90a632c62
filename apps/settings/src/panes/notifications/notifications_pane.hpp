#pragma once
// The Notifications pane: the global delivery switches and the scheduled
// quiet hours that the compositor's notification layer reads from
// "settings.json". Each control keeps its pending edit under its key and
// ".edit"; the pane sends an edit as SetSetting, takes a value set from
// outside, and writes its record when it changed.

#include "pane_lists/list_orders.hpp"
#include "panes/frame/pane_frame.hpp"
#include "prefs/preference_records.hpp"

#include <media/notification_sound.hpp>

#include <kavo_ui/action_host.hpp>
#include <kavo_ui/state_document.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

class NotificationsPane final : public PaneFrame {
public:
  // Unix seconds now.
  using Clock = std::function<std::int64_t()>;

  // Reads the notifications section of settings.json, the applications that
  // get a card and how the session plays sounds; never fails.
  NotificationsPane();
  explicit NotificationsPane(Clock clock);

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "NotificationsPane"; }
  // Its preferences' line speaks of the whole page.
  std::optional<std::string> page_line() const override { return status_line; }

  // The test seam: the host through which the pane dispatches its
  // set-setting actions.
  const kavo_ui::ActionHost& actions() const { return host; }
  // The test seam: the time by which mutes are taken and labelled, and the
  // labels taken again at that time, as a pane opened then would.
  void set_clock(Clock clock);

private:
  // The whole page, built from `prefs`.
  std::unique_ptr<kavo_ui::Widget> view() const override;

  // Writes every stored value under its key and its ".edit" key.
  void publish(kavo_ui::StateDocument& document);
  // Every control's value as `prefs` and the mute labels hold it.
  std::vector<StoredValue> shown_values() const;
  std::vector<StoredValue> values_as_stored() override;
  // The application switches without a value of their own show the global
  // switches as they now are.
  void follow_global_switches(kavo_ui::StateDocument& document);
  // One handshake per control; whether any control was edited.
  bool reconcile(kavo_ui::StateDocument& document);
  bool reconcile_days(kavo_ui::StateDocument& document);
  // One application's switches and mute; whether one was edited.
  bool reconcile_app(kavo_ui::StateDocument& document, const NotificationAppEntry& app, std::int64_t now);
  bool reconcile_time(kavo_ui::StateDocument& document, std::string_view key, std::uint16_t& minute);
  // Writes the record; when that fails, the stored choices and their mute
  // labels come back on the page and under every control's keys.
  void save(kavo_ui::StateDocument& document);
  // Each application's mute label as `prefs` gives it at the clock's time.
  void take_mute_labels();

  // Fixed for the pane's life.
  std::vector<NotificationAppEntry> apps;
  kavo_ui::ActionHost host;
  NotificationPrefs prefs;
  // The mute label last seen or applied per application: a mute is taken
  // only when the chosen label differs from it, so time passing alone never
  // applies a mute again.
  std::map<std::string, std::string> mute_labels;
  Clock clock;
  // The record as last loaded or saved: only a record that differs from it
  // is written.
  NotificationPrefs stored;
  media::notification_sound::SoundBackend sound;
  bool dirty = true;
};

} // namespace settings::panes
