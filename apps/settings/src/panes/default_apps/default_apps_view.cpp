/*
 * Builds the default-apps page from the pane's state: a fixed card about the personal scope, then
 * a card with one dropdown row per kind that at least one candidate can open. view() is const and
 * makes the whole widget tree afresh from kinds, candidates, status_line and line_kind. The id
 * from default_apps_control_id ties a row to its edits and also decides which row shows the
 * failure line, so line_kind has to hold an id made by that same function.
 */
#include "panes/default_apps/default_apps_pane.hpp"

#include "actions/control_button.hpp"
#include "actions/state_values.hpp"
#include "pane_lists/default_app_candidates.hpp"
#include "rows/setting_rows.hpp"
#include "rows/text_roles.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>

#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::boxed;

constexpr std::string_view row_description = "Your choice follows you unless this workspace chooses another app.";
constexpr std::string_view no_kinds_caption = "No installed application currently declares a supported file or link "
                                              "type. Defaults appear here as apps are installed.";
constexpr std::string_view workspace_caption =
    "A workspace may set a shared choice. In Workspace Settings you can follow it, return to this personal choice, "
    "or select a different app for that workspace.";

// The row's description, or the line of its change that failed in its
// place: on the description's one line, so no row moves whatever its length,
// cut in its middle, so what went wrong after a long path still shows.
WidgetBox row_caption(const std::optional<std::string>& failure) {
  if (!failure) {
    return caption_text(row_description);
  }
  return boxed(role_text(*failure, TextRole::Caption).with_middle_ellipsis());
}

WidgetBox personal_card() {
  std::vector<WidgetBox> rows;
  rows.push_back(value_row("Applies to", "Your identity on every device"));
  rows.push_back(caption_text(workspace_caption));
  rows.push_back(boxed(control_button(
      kavo_ui::Button("open-workspace-app-defaults", "Open current workspace app rules").with_size(236, 40),
      open_workspace_app_rules)));
  return card_box("Personal", section_box(std::move(rows)));
}

} // namespace

std::unique_ptr<kavo_ui::Widget> PersonalAppsPane::view() const {
  std::vector<WidgetBox> rows;
  for (const auto& kind : kinds) {
    const auto handling = candidates_for_kind(candidates, kind);
    // A kind that no candidate handles gets no row. The check also guards options.front() below,
    // which needs at least one entry.
    if (handling.empty()) {
      continue;
    }
    std::vector<std::string> options;
    for (const auto* candidate : handling) {
      options.push_back(app_candidate_label(*candidate));
    }
    // Taken before options is moved into the dropdown. Without a label from shown_label the first
    // candidate's label stands in, so the placeholder names an app even when no choice is
    // reported.
    const std::string current = shown_label(kind).value_or(options.front());
    const std::string key = default_apps_control_id(kind);
    // The line of a change that failed stands under the list the person used.
    const bool line_here = status_line && line_kind == key;
    rows.push_back(described_setting_row_fixed(kind.display_label(),
                                               row_caption(line_here ? status_line : std::nullopt),
                                               boxed(kavo_ui::Dropdown(std::move(options), edit_control_id(key))
                                                         .with_id(default_app_dropdown_id(kind))
                                                         .with_placeholder(current))));
  }
  // Reached when kinds is empty and also when every kind was skipped for want of a candidate.
  if (rows.empty()) {
    rows.push_back(caption_text(no_kinds_caption));
  }
  std::vector<WidgetBox> cards;
  cards.push_back(personal_card());
  cards.push_back(card_box("Open files and links with", section_box(std::move(rows))));
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
