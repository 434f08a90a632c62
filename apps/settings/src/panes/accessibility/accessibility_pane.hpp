#pragma once
// The Accessibility pane: the accessibility preferences, with high contrast,
// reduced motion and text size shared with the Appearance pane. Its controls
// are bound to the section's published actions, which record the values in
// the state document under each control's id; the pane takes what is
// recorded there, from its controls or an agent, and stores both records.
// A capability whose program is not installed shows as unavailable instead
// of a switch that would do nothing.

#include "panes/frame/pane_frame.hpp"
#include "prefs/preference_records.hpp"

#include <kavo_actions/action_context.hpp>
#include <kavo_ui/state_document.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

class AccessibilityPane final : public PaneFrame {
public:
  // Reads both records from settings.json once; defaults where a section is
  // missing or invalid.
  AccessibilityPane();

  // Widget operations; the frame forwards the others to the page.
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  void handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) override;
  std::optional<kavo_actions::ActionContext> commit_context() override;
  std::string_view type_name() const override { return "AccessibilityPane"; }
  // Its preferences' line speaks of the whole page.
  std::optional<std::string> page_line() const override { return status_line; }

  // The test seam: the search path in which the page looks for a speech
  // engine (the process's "PATH" by default).
  void use_search_path(std::optional<std::string> path) { search_path = std::move(path); }

private:
  // The whole page, from the two records and what is installed now.
  std::unique_ptr<kavo_ui::Widget> view() const override;

  // Writes the records' values under the controls' ids where the document
  // holds nothing yet.
  void seed(kavo_ui::StateDocument& document) const;
  // Every control's value as the records hold it.
  std::vector<StoredValue> shown_values() const;
  std::vector<StoredValue> values_as_stored() override;
  // Takes every recorded value that differs from the records; whether any did.
  bool adopt(const kavo_ui::StateDocument& document);
  // Writes both records; when that fails, `appearance_stored` and
  // `prefs_stored` come back on the page and under every control's id.
  void save(kavo_ui::StateDocument& document,
            const AppearancePrefs& appearance_stored,
            const AccessibilityPrefs& prefs_stored);

  AppearancePrefs appearance;
  AccessibilityPrefs prefs;
  std::optional<std::string> search_path;
  bool commit_pending = false;
  // Stored values between table entries move onto the tables when the page
  // shows them. After a failed save they are not moved on their own until a
  // save works, so a store that cannot be written is tried once per change,
  // not at every frame.
  bool table_moves_unsaved = false;
};

} // namespace settings::panes
