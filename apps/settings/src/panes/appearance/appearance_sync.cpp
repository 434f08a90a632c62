// The pane's sync: the first seed, one handshake per control with its
// adoption rule, and the record written when an edit changed it.

#include "panes/appearance/appearance_pane.hpp"
#include "panes/appearance/appearance_theme.hpp"

#include "actions/setting_dispatch.hpp"
#include "actions/settings_action_encoding.hpp"
#include "actions/state_values.hpp"
#include "prefs/settings_document.hpp"

#include <logging/log.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace settings::panes {
namespace {

constexpr std::string_view log_module = "settings::panes::appearance";

bool is_listed_theme(std::string_view name) {
  return std::find(theme_names.begin(), theme_names.end(), name) != theme_names.end();
}

bool differs(double adopted, double current) {
  return std::fabs(adopted - current) > std::numeric_limits<double>::epsilon();
}

// Whether the theme dropdown shows the stored name as its choice: a theme
// outside the list, or one that high contrast replaces, stays a placeholder.
bool theme_shown(const AppearancePrefs& prefs) {
  return is_listed_theme(prefs.theme) && resolved_theme(prefs).name == prefs.theme;
}

StoredValue theme_value(const AppearancePrefs& prefs) {
  return {std::string(appearance_theme_key),
          prefs.theme,
          theme_shown(prefs) ? PendingEdit::choice : PendingEdit::placeholder};
}

} // namespace

void AppearancePane::sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) {
  if (needs_seed) {
    seed(document);
  }
  const kavo_ui::ObjId object = kavo_ui::ObjId::root();
  const AppearancePrefs before = prefs;
  // Every step runs, whatever the ones before reported.
  const bool theme_edited = reconcile_theme(document, object);
  const bool text_edited = reconcile_text_size(document, object);
  const bool scale_edited = reconcile_ui_scale(document, object);
  const bool flags_edited = reconcile_flags(document, object);
  if (theme_edited || text_edited || scale_edited || flags_edited) {
    save(document);
  }
  // The page shows `prefs`; an unchanged page is kept, so an open list, the
  // focus and the hover survive the frame.
  if (prefs != before) {
    request_rebuild();
  }
  sync_content_and_follow_edits(document, context);
}

// Publishes the look as it is; changes nothing in `prefs`.
void AppearancePane::seed(kavo_ui::StateDocument& document) {
  dispatch_setting_action(host, document, settings_action::set_text(appearance_theme_key, prefs.theme));
  dispatch_setting_action(
      host, document, settings_action::set_text(appearance_text_size_key, text_scale_label(prefs.text_scale)));
  dispatch_setting_action(
      host, document, settings_action::set_text(appearance_ui_scale_key, ui_scale_label(prefs.ui_scale)));
  dispatch_setting_action(host, document, settings_action::set_bool(appearance_high_contrast_key, prefs.high_contrast));
  dispatch_setting_action(host, document, settings_action::set_bool(appearance_reduce_motion_key, prefs.reduce_motion));
  // A switch has no placeholder: without its value under its own key it
  // would show off while the setting is on, and its first click would change
  // nothing.
  for (auto [key, on] : {std::pair{appearance_high_contrast_key, prefs.high_contrast},
                         std::pair{appearance_reduce_motion_key, prefs.reduce_motion}}) {
    const std::string pending_key = edit_control_id(key);
    if (!read_state_bool(document, kavo_ui::ObjId::root(), pending_key)) {
      (void)document.put(kavo_ui::ObjId::root(), pending_key, kavo_ui::ScalarValue(on));
    }
  }
  // A dropdown draws its placeholder dimmed, as a hint that nothing is
  // chosen; the current value is its choice. A theme outside the list, or
  // one that high contrast replaces, stays a placeholder: the choice must be
  // the stored name, or the handshake would take it as the person's edit.
  for (auto [key, text] : {std::pair{appearance_theme_key, theme_shown(prefs) ? prefs.theme : std::string()},
                           std::pair{appearance_text_size_key, std::string(text_scale_label(prefs.text_scale))},
                           std::pair{appearance_ui_scale_key, std::string(ui_scale_label(prefs.ui_scale))}}) {
    const std::string pending_key = edit_control_id(key);
    if (!text.empty() && !read_state_text(document, kavo_ui::ObjId::root(), pending_key)) {
      (void)document.put(kavo_ui::ObjId::root(), pending_key, kavo_ui::ScalarValue(std::move(text)));
    }
  }
  needs_seed = false;
}

// A "custom:" name or one outside the list is never taken. Left where it was
// written, it would be copied into the dropdown's edit key at every sync and
// overwrite the person's next choice: the row's own theme replaces it under
// both keys, and nothing is written.
bool AppearancePane::reconcile_theme(kavo_ui::StateDocument& document, kavo_ui::ObjId object) {
  auto result = reconcile_choice_edit(host, document, object, appearance_theme_key, prefs.theme);
  if (result.value == prefs.theme) {
    return result.edited;
  }
  if (is_listed_theme(result.value)) {
    prefs.theme = std::move(result.value);
    return result.edited;
  }
  put_back_stored(document, {theme_value(prefs)});
  return result.edited;
}

bool AppearancePane::reconcile_text_size(kavo_ui::StateDocument& document, kavo_ui::ObjId object) {
  auto result = reconcile_choice_edit(
      host, document, object, appearance_text_size_key, std::string(text_scale_label(prefs.text_scale)));
  if (auto factor = parse_text_scale_label(result.value); factor && differs(*factor, prefs.text_scale)) {
    prefs.text_scale = *factor;
  }
  return result.edited;
}

bool AppearancePane::reconcile_ui_scale(kavo_ui::StateDocument& document, kavo_ui::ObjId object) {
  auto result = reconcile_choice_edit(
      host, document, object, appearance_ui_scale_key, std::string(ui_scale_label(prefs.ui_scale)));
  if (auto factor = parse_ui_scale_label(result.value); factor && differs(*factor, prefs.ui_scale)) {
    prefs.ui_scale = *factor;
  }
  return result.edited;
}

bool AppearancePane::reconcile_flags(kavo_ui::StateDocument& document, kavo_ui::ObjId object) {
  auto contrast = reconcile_toggle_edit(host, document, object, appearance_high_contrast_key, prefs.high_contrast);
  prefs.high_contrast = contrast.value;
  auto motion = reconcile_toggle_edit(host, document, object, appearance_reduce_motion_key, prefs.reduce_motion);
  prefs.reduce_motion = motion.value;
  return contrast.edited || motion.edited;
}

void AppearancePane::save(kavo_ui::StateDocument& document) {
  if (prefs == stored) {
    return;
  }
  auto saved = save_prefs_section(
      &SettingsPrefs::appearance, [this](AppearancePrefs& stored) { stored = prefs; }, saves_basis());
  if (!saved) {
    logging::warn(
        log_module, "failed to persist appearance prefs", {{"op", "appearance_save"}, {"error", saved.error()}});
    prefs = stored;
    report_save_failure(document, saved.error(), shown_values());
    return;
  }
  report_saved(document, saved->write);
  stored = prefs;
}

std::vector<StoredValue> AppearancePane::values_as_stored() {
  prefs = SettingsPrefs::load().appearance;
  stored = prefs;
  return shown_values();
}

std::vector<StoredValue> AppearancePane::shown_values() const {
  return {
      theme_value(prefs),
      {std::string(appearance_text_size_key), text_scale_label(prefs.text_scale), PendingEdit::choice},
      {std::string(appearance_ui_scale_key), ui_scale_label(prefs.ui_scale), PendingEdit::choice},
      {std::string(appearance_high_contrast_key), prefs.high_contrast, PendingEdit::choice},
      {std::string(appearance_reduce_motion_key), prefs.reduce_motion, PendingEdit::choice},
  };
}

} // namespace settings::panes
