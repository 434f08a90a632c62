// The pane's sync: the text-assistance switches are seeded once, then every
// value found in the document that differs from the stored one is saved.

#include "panes/mouse_keyboard/mouse_keyboard_pane.hpp"

#include "actions/state_values.hpp"

#include <logging/log.hpp>

namespace settings::panes {
namespace {

constexpr std::string_view sync_log_module = "settings::panes::mouse_keyboard";
constexpr std::string_view persist_failed = "failed to persist text-assistance prefs";

} // namespace

void MouseKeyboardPane::sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) {
  const auto root = kavo_ui::ObjId::root();
  if (seed_pending) {
    (void)document.put(root, check_spelling_key, check_spelling_loaded);
    (void)document.put(root, auto_correct_key, auto_correct_loaded);
    seed_pending = false;
  }
  const bool spelling =
      follow_switch(document, check_spelling_key, &TextAssistancePrefs::check_spelling, check_spelling_seen);
  const bool correct = follow_switch(document, auto_correct_key, &TextAssistancePrefs::auto_correct, auto_correct_seen);
  // The switches' bound actions turn the shown value around.
  if (spelling || correct) {
    request_rebuild();
  }
  sync_content(document, context);
}

std::vector<StoredValue> MouseKeyboardPane::values_as_stored() {
  const auto stored = load_text_assistance();
  check_spelling_seen = stored.check_spelling;
  auto_correct_seen = stored.auto_correct;
  request_rebuild();
  return {{std::string(check_spelling_key), check_spelling_seen}, {std::string(auto_correct_key), auto_correct_seen}};
}

// A value that differs from the stored one is saved and becomes the stored
// one; a failed save puts the stored value back on the switch.
bool MouseKeyboardPane::follow_switch(kavo_ui::StateDocument& document,
                                      std::string_view key,
                                      bool TextAssistancePrefs::*member,
                                      bool& stored) {
  const auto value = read_state_bool(document, kavo_ui::ObjId::root(), key);
  if (!value || *value == stored) {
    return false;
  }
  auto saved = save_text_assistance(member, *value, saves_basis());
  if (!saved) {
    logging::warn(sync_log_module, persist_failed, {{"op", "text_assistance_save"}, {"error", saved.error()}});
    report_save_failure(document, saved.error(), {{std::string(key), stored}});
    return false;
  }
  report_saved(document, *saved);
  stored = *value;
  return true;
}

} // namespace settings::panes
