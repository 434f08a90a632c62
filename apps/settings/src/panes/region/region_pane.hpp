#pragma once
// The Region & Formats pane: the shared region formats (currency, date and
// clock formats, measurement units, number style, first day of the week)
// that other applications read from "settings.json". A choice in a dropdown
// is dispatched as a set-setting action, which records it in the state
// document; the pane takes what is recorded there, from its own controls or
// from an agent, and stores the record.

#include "operations/settings_action.hpp"
#include "panes/frame/pane_frame.hpp"
#include "prefs/locale_fields.hpp"
#include "prefs/preference_records.hpp"

#include <kavo_ui/action_host.hpp>
#include <kavo_ui/state_document.hpp>

#include <memory>
#include <optional>
#include <string_view>

namespace settings::panes {

class RegionPane final : public PaneFrame {
public:
  // Reads the stored record once; defaults where it is missing or invalid.
  RegionPane();

  // Widget operations; the frame forwards the others to the page.
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  void handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) override;
  std::optional<kavo_actions::ActionContext> commit_context() override;
  std::string_view type_name() const override { return "RegionPane"; }
  // Its preferences' line speaks of the whole page.
  std::optional<std::string> page_line() const override { return status_line; }

  // The test seam: the host through which the pane dispatches its
  // set-setting actions.
  const kavo_ui::ActionHost& actions() const { return action_host; }

private:
  // The whole page, built from the record.
  std::unique_ptr<kavo_ui::Widget> view() const override;

  void seed(kavo_ui::StateDocument& document);
  // Takes one row's text into the record; whether the record is dirty.
  bool take_row(kavo_ui::StateDocument& document, LocaleField field);
  // SetSetting under "settings.action" through the pane's action host, on
  // the document of this frame.
  void dispatch(kavo_ui::StateDocument& document, const SettingsAction& action);
  // Writes the record; when that fails, the stored formats come back on
  // the page and under every row's keys.
  void save(kavo_ui::StateDocument& document);
  std::vector<StoredValue> values_as_stored() override;

  Locale locale;
  bool interacted = false;
  kavo_ui::ActionHost action_host;
  // The record as last loaded or saved: only a record that differs from it
  // is written.
  Locale stored;
};

} // namespace settings::panes
