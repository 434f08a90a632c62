/*
 * Sets up the pane's state and reports its interactions to the runner. The constructors gather the
 * input record, the layouts and the stored text-assistance switches. After that, handling an event
 * raises a flag, which the next request for a commit context takes and clears. Taking a control's
 * invocation asks for a rebuild, so the page returns to the stored values.
 */
#include "panes/mouse_keyboard/mouse_keyboard_pane.hpp"
#include "panes/mouse_keyboard/make_mouse_keyboard_pane.hpp"

#include "actions/action_contexts.hpp"
#include "input_sources/keyboard_layout_catalog.hpp"
#include "input_sources/xkb_layouts.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_ui/widgets/support.hpp>
#include <settings_store/sections.hpp>

#include <utility>

namespace settings::panes {

MouseKeyboardPane::MouseKeyboardPane() : MouseKeyboardPane(load_xkb_layouts()) {
}

MouseKeyboardPane::MouseKeyboardPane(std::vector<KeyboardLayoutOption> installed)
    : MouseKeyboardPane(SettingsPrefs::load().input, std::move(installed)) {
  // Done here and not in the constructor delegated to, which keeps a given record as it stands.
  prefs.normalise_sources();
}

MouseKeyboardPane::MouseKeyboardPane(InputPrefs record, std::vector<KeyboardLayoutOption> installed)
    : prefs(std::move(record)), layouts(std::move(installed)) {
  const auto stored = load_text_assistance();
  check_spelling_loaded = stored.check_spelling;
  auto_correct_loaded = stored.auto_correct;
  // The loaded pair seeds the document at the first sync; the seen pair starts equal and then
  // follows what is stored.
  check_spelling_seen = check_spelling_loaded;
  auto_correct_seen = auto_correct_loaded;
}

MouseKeyboardPane&& MouseKeyboardPane::with_status(std::shared_ptr<HeldOperations> records) && {
  attach_status(std::move(records));
  return std::move(*this);
}

void MouseKeyboardPane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  // An event already handled on arrival must not count as a change made in this pane, so the state
  // before forwarding is kept for comparison.
  const bool handled_before = context.is_handled();
  PaneFrame::handle_event(event, context);
  if (!handled_before && context.is_handled()) {
    commit_pending = true;
  }
}

std::optional<kavo_actions::ActionContext> MouseKeyboardPane::commit_context() {
  // Reading clears the flag, so one handled event is reported once. The page is asked only when no
  // flag was raised, and it may not exist yet.
  bool pending = std::exchange(commit_pending, false);
  if (!pending) {
    pending = page() != nullptr && page()->needs_commit();
  }
  return preference_pane_context(pending, input_preference_pane);
}

std::optional<kavo_actions::ControlInvocation> MouseKeyboardPane::take_control_invocation() {
  auto invocation = PaneFrame::take_control_invocation();
  if (invocation) {
    // The control now shows the value it asked for; the page shows what is
    // stored, which a refused change leaves as it was.
    request_rebuild();
  }
  return invocation;
}

std::unique_ptr<kavo_ui::Widget> make_mouse_keyboard_pane(const PaneCells& cells) {
  if (cells.keyboard_layouts) {
    // The pane gets its own copy of the layouts held by the cell; without a cell it loads the
    // installed ones itself.
    auto layouts = cells.keyboard_layouts->layouts();
    return kavo_ui::boxed(MouseKeyboardPane(std::vector<KeyboardLayoutOption>(layouts.begin(), layouts.end()))
                              .with_status(cells.held_operations));
  }
  return kavo_ui::boxed(MouseKeyboardPane().with_status(cells.held_operations));
}

} // namespace settings::panes
