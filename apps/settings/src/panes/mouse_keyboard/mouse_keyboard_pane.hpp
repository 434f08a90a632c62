#pragma once
// The Mouse & Keyboard pane: pointer and touchpad behaviour, key repeat, the
// compose key, the keyboard input sources and the two text-assistance
// switches.
//
// Every input control is bound to a published action, which the runner
// carries out on "settings.json" before it rebuilds the content, so this pane
// is built anew after each change and never changes the input record itself.
// It keeps only the text-assistance switches: their set-setting actions land
// in the document the frame passes to sync, and the pane stores what it finds
// there in the settings store section "text_assistance"; a value it cannot
// store is put back.

#include "cells/settings_cells.hpp"
#include "input_sources/keyboard_layouts.hpp"
#include "panes/frame/pane_frame.hpp"
#include "prefs/preference_records.hpp"
#include "prefs/text_assistance.hpp"

#include <kavo_ui/state_document.hpp>
#include <widget/widget.hpp>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace settings::panes {

inline constexpr std::string_view check_spelling_key = "text.check_spelling";
inline constexpr std::string_view auto_correct_key = "text.auto_correct";

class MouseKeyboardPane final : public PaneFrame {
public:
  // Reads "settings.json", the installed layouts and the text-assistance
  // section.
  MouseKeyboardPane();
  // The same with the given layouts instead of the installed ones.
  explicit MouseKeyboardPane(std::vector<KeyboardLayoutOption> layouts);
  // The test seam: the given record, as it stands, and layouts instead of
  // the stored and installed ones.
  MouseKeyboardPane(InputPrefs prefs, std::vector<KeyboardLayoutOption> layouts);

  // The status cell is held for the frame's sake; the runner publishes every
  // input outcome.
  MouseKeyboardPane&& with_status(std::shared_ptr<HeldOperations> records) &&;

  // Widget operations; the frame forwards the others to the page.
  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  void handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) override;
  std::string_view type_name() const override { return "MouseKeyboardPane"; }
  std::optional<kavo_actions::ActionContext> commit_context() override;
  std::optional<kavo_actions::ControlInvocation> take_control_invocation() override;

private:
  // The whole page, built from the fields.
  std::unique_ptr<kavo_ui::Widget> view() const override;
  // Saves the switch's value in the document when it differs from `stored`;
  // whether it did.
  bool follow_switch(kavo_ui::StateDocument& document,
                     std::string_view key,
                     bool TextAssistancePrefs::*member,
                     bool& stored);
  std::vector<StoredValue> values_as_stored() override;

  InputPrefs prefs;
  std::vector<KeyboardLayoutOption> layouts;
  bool check_spelling_loaded = true;
  bool auto_correct_loaded = true;
  bool check_spelling_seen = true;
  bool auto_correct_seen = true;
  bool commit_pending = false;
};

} // namespace settings::panes
