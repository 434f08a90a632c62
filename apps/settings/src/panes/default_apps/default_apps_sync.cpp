#include "panes/default_apps/default_apps_pane.hpp"

#include "actions/pending_edits.hpp"
#include "actions/settings_action_encoding.hpp"
#include "actions/state_values.hpp"
#include "pane_lists/default_app_candidates.hpp"

#include <logging/log.hpp>

#include <algorithm>

namespace settings::panes {
namespace {

constexpr std::string_view log_module = "settings::panes::default_apps";

} // namespace

using desktop_policy::defaults::DefaultAppResolver;
using desktop_policy::defaults::PersonalDefaults;
using desktop_policy::defaults::ResourceKind;
namespace layer = desktop_policy::defaults::layer;

void PersonalAppsPane::sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) {
  if (seed_pending) {
    publish_resolved(document);
    seed_pending = false;
  }
  const auto before = defaults;
  bool changed = false;
  for (const auto& kind : kinds) {
    changed = take_kind(document, kind) || changed;
  }
  // The page is made from the personal choices alone, so it is built again
  // only when they changed: an open dropdown and the focus stay across frames.
  if (changed) {
    save(document, before);
    request_rebuild();
  }
  sync_content_and_follow_edits(document, context);
}

void PersonalAppsPane::publish_resolved(kavo_ui::StateDocument& document) {
  for (const auto& kind : kinds) {
    const auto resolved =
        DefaultAppResolver::resolve(candidates, kind, layer::personal, layer::none, defaults, std::nullopt);
    if (!resolved) {
      continue;
    }
    auto found = std::ranges::find(candidates, *resolved, &desktop_policy::defaults::AppCandidate::id);
    if (found != candidates.end()) {
      const std::string key = default_apps_control_id(kind);
      published.insert_or_assign(key, app_candidate_label(*found));
      dispatch(document, settings_action::set_text(key, app_candidate_label(*found)));
      // The dropdown shows the application as its choice.
      if (!read_state_text(document, kavo_ui::ObjId::root(), edit_control_id(key))) {
        put_state_string(document, edit_control_id(key), app_candidate_label(*found));
      }
      // The next frame takes the published choice.
      request_follow_up();
    }
  }
}

bool PersonalAppsPane::take_kind(kavo_ui::StateDocument& document, const ResourceKind& kind) {
  const auto root = kavo_ui::ObjId::root();
  const std::string key = default_apps_control_id(kind);
  if (!read_state_text(document, root, key)) {
    // Nothing is published for the kind.
    return false;
  }
  const auto row = reconcile_choice_edit(action_host, document, root, key, unchanged_label(kind).value_or(""));
  if (row.dispatched) {
    // A choice in the dropdown: recorded now, stored at the next frame.
    request_follow_up();
    return false;
  }
  if (!row.edited) {
    return false;
  }
  const auto handling = candidates_for_kind(candidates, kind);
  auto match = std::ranges::find_if(handling, [&](const desktop_policy::defaults::AppCandidate* candidate) {
    return app_candidate_label(*candidate) == row.value;
  });
  if (match == handling.end()) {
    // A text that names no application of the kind would be copied to the
    // dropdown at every frame and overwrite the person's next choice: the
    // row's own label replaces it, and nothing is taken.
    if (auto shown = shown_label(kind)) {
      put_back_stored(document, {{key, *shown, PendingEdit::choice}});
    }
    return false;
  }
  if (defaults.choice(kind) == (*match)->id) {
    return false;
  }
  if (!defaults.set(kind, (*match)->id, candidates)) {
    return false;
  }
  line_kind = key;
  return true;
}

std::optional<std::string> PersonalAppsPane::unchanged_label(const ResourceKind& kind) const {
  if (auto personal = personal_label(kind)) {
    return personal;
  }
  const auto found = published.find(default_apps_control_id(kind));
  if (found == published.end()) {
    return std::nullopt;
  }
  return found->second;
}

StoredValue PersonalAppsPane::stored_row(const ResourceKind& kind) const {
  if (auto label = unchanged_label(kind)) {
    return {default_apps_control_id(kind), std::move(*label), PendingEdit::choice};
  }
  // The same empty text the handshake compares with: nothing to take again.
  return {default_apps_control_id(kind), kavo_ui::ScalarValue(std::string()), PendingEdit::placeholder};
}

std::vector<StoredValue> PersonalAppsPane::restore(PersonalDefaults stored_defaults) {
  std::vector<StoredValue> rows;
  std::vector<ResourceKind> changed;
  for (const auto& kind : kinds) {
    if (defaults.choice(kind) != stored_defaults.choice(kind)) {
      changed.push_back(kind);
    }
  }
  defaults = std::move(stored_defaults);
  for (const auto& kind : changed) {
    rows.push_back(stored_row(kind));
  }
  return rows;
}

std::vector<StoredValue> PersonalAppsPane::values_as_stored() {
  return restore(PersonalDefaults::load());
}

void PersonalAppsPane::save(kavo_ui::StateDocument& document, PersonalDefaults stored_defaults) {
  auto saved = defaults.save(saves_basis());
  if (!saved) {
    logging::warn(
        log_module, "failed to persist default apps", {{"op", "default_apps_save"}, {"error", saved.error()}});
    report_save_failure(document, saved.error(), restore(std::move(stored_defaults)));
    return;
  }
  report_saved(document, *saved);
}

} // namespace settings::panes
