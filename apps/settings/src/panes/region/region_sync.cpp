#include "panes/region/region_pane.hpp"

#include "actions/pending_edits.hpp"
#include "actions/settings_action_encoding.hpp"
#include "actions/state_values.hpp"
#include "prefs/settings_document.hpp"

#include <logging/log.hpp>

namespace settings::panes {
namespace {

constexpr std::string_view log_module = "settings::panes::region";

StoredValue row_value(const Locale& locale, LocaleField field) {
  return {std::string(locale_setting_key(field)), locale_label(locale, field), PendingEdit::choice};
}

} // namespace

void RegionPane::sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) {
  if (seed_pending) {
    seed(document);
  }
  const Locale before = locale;
  bool dirty = false;
  for (auto field : locale_fields) {
    dirty = take_row(document, field) || dirty;
  }
  if (dirty) {
    save(document);
  }
  // The page is made from the record alone, so it is built again only when
  // the record changed: an open dropdown and the focus stay across frames.
  if (locale != before) {
    request_rebuild();
  }
  // A dropdown that records a choice now is taken by the next sync, which
  // is asked for.
  sync_content_and_follow_edits(document, context);
}

void RegionPane::seed(kavo_ui::StateDocument& document) {
  for (auto field : locale_fields) {
    dispatch(document, settings_action::set_text(locale_setting_key(field), locale_label(locale, field)));
    // The row's dropdown shows the value as its choice; a placeholder is
    // drawn dimmed, as a hint that nothing is chosen.
    const std::string edit_key = edit_control_id(locale_setting_key(field));
    if (!read_state_text(document, kavo_ui::ObjId::root(), edit_key)) {
      put_state_string(document, edit_key, locale_label(locale, field));
    }
  }
  seed_pending = false;
}

bool RegionPane::take_row(kavo_ui::StateDocument& document, LocaleField field) {
  const auto key = locale_setting_key(field);
  const std::string current(locale_label(locale, field));
  const auto row = reconcile_choice_edit(action_host, document, kavo_ui::ObjId::root(), key, current);
  const bool set = adopt_locale_label(locale, field, row.value);
  if (row.edited && row.value != locale_label(locale, field)) {
    // A text from outside that is not the label of what the row now holds
    // ("gbp" taken as GBP, or one that names no value) would otherwise count
    // as new at every sync and overwrite the person's next choice in the
    // dropdown: the row's own label replaces it.
    put_back_stored(document, {row_value(locale, field)});
  }
  return row.edited || set;
}

std::vector<StoredValue> RegionPane::values_as_stored() {
  locale = load_locale().value_or(Locale{});
  stored = locale;
  std::vector<StoredValue> rows;
  for (auto field : locale_fields) {
    rows.push_back(row_value(locale, field));
  }
  return rows;
}

void RegionPane::save(kavo_ui::StateDocument& document) {
  if (locale == stored) {
    // Nothing new: a text that names no value, or one already taken.
    return;
  }
  auto saved = save_locale(locale, saves_basis());
  if (!saved) {
    logging::warn(log_module, "failed to persist region settings", {{"op", "region_save"}, {"error", saved.error()}});
    locale = stored;
    std::vector<StoredValue> rows;
    for (auto field : locale_fields) {
      rows.push_back(row_value(locale, field));
    }
    report_save_failure(document, saved.error(), rows);
    return;
  }
  report_saved(document, *saved);
  stored = locale;
}

} // namespace settings::panes
