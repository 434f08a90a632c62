// The page of the Updates pane, built whole from the pane's fields when a
// change it shows asks for it. Every control is bound to its published Updates action.

#include "panes/updates/updates_pane.hpp"

#include "panes/updates/updates_controls.hpp"
#include "panes/updates/updates_firmware_view.hpp"

#include "actions/required_binding.hpp"
#include "rows/setting_rows.hpp"
#include "rows/status_line.hpp"
#include "section_nodes/updates_resource.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <array>

namespace settings::panes {
namespace {

using kavo_ui::boxed;

// Passed to required_binding by each control built here, next to a text that says which published
// action must exist.
constexpr std::string_view view_log_module = "settings::panes::updates";
constexpr double body_text_size = 13.0;
constexpr double small_text_size = 11.0;
constexpr double button_gap = 8.0;

// Idle, checking: the button keeps one width whatever it says.
constexpr std::array<std::string_view, 2> updates_check_labels = {"Check for updates", "Checking for updates…"};
// Compared as plain text with prefs.last_checked in software_status. If the stored preference
// spelled its never-checked value differently, the page would claim the system is up to date
// before any check had run.
constexpr std::string_view never_checked = "Never";

// Moves each box into the vector in argument order. A braced vector initializer would copy its
// elements instead, which does not work for boxes that own their widget alone.
template <class... Boxes> std::vector<WidgetBox> widgets(Boxes... items) {
  std::vector<WidgetBox> list;
  (list.push_back(std::move(items)), ...);
  return list;
}

WidgetBox text(std::string_view value, double size = body_text_size) {
  return boxed(kavo_ui::Text(std::string(value)).with_size(size).with_wrap(true));
}

// A control waits, disabled, while a change of the system runs.
WidgetBox updates_toggle(
    std::string_view name, std::string_view key, std::string_view action, std::string_view missing, bool enabled) {
  // The key serves as both the document entry and the widget id. No on/off value is passed here:
  // write_controls puts prefs.auto_ or the metered policy into the document under that key.
  return boxed(kavo_ui::Toggle(std::string(name), std::string(key))
                   .with_id(key)
                   .with_enabled(enabled)
                   .on_action(required_binding(updates_toggle_binding(action), view_log_module, missing)));
}

// The caller hands over the schedule the system reported, which becomes the placeholder.
// write_controls also stores it under schedule_key, the entry this dropdown is bound to.
WidgetBox schedule_dropdown(std::string_view current, bool enabled) {
  std::vector<std::string> options(schedule_labels.begin(), schedule_labels.end());
  return boxed(kavo_ui::Dropdown(std::move(options), std::string(schedule_key))
                   .with_id(schedule_key)
                   .with_placeholder(current)
                   .with_enabled(enabled)
                   .on_action(required_binding(updates_schedule_binding(),
                                               view_log_module,
                                               "update schedule is part of the static resource contract")));
}

// Reads nothing from the pane, so it is the one card that looks the same in every state.
WidgetBox explainer_card() {
  return card_box(
      "How updates work",
      section_box(widgets(
          caption_text("Kavo updates are atomic: a new image is staged and applied on restart, so an update never "
                       "half-installs."),
          caption_text("If a new image fails to reach a login screen three times in a row, this machine goes back to "
                       "the previous one by itself. If there is nothing to go back to, it starts in Repair Mode "
                       "instead of leaving you at a black screen — choose it from the boot menu at any time."))));
}

} // namespace

// The spacer after the button takes the rest of the row, so the button stays at the start instead
// of being stretched over the card. It sits outside the unnamed namespaces because it has to be
// callable from other source files.
WidgetBox button_row(WidgetBox button) {
  return boxed(kavo_ui::Row().push(std::move(button)).push(boxed(kavo_ui::Spacer())));
}

namespace {

// Returns the bare button, not a box, so a caller can still add to it before boxing;
// updates_confirm_button depends on that. The text for a missing binding is built from the action,
// so "restart" gives "Updates action restart must be published".
kavo_ui::Button action_button(std::string_view name,
                              std::string_view label,
                              std::string_view action,
                              bool enabled,
                              std::span<const std::string_view> labels = {}) {
  return kavo_ui::Button(std::string(name), std::string(label))
      .with_enabled(enabled)
      .with_labels(labels)
      .on_action(required_binding(updates_action_binding(action),
                                  view_log_module,
                                  "Updates action " + std::string(action) + " must be published"));
}

} // namespace

// Default arguments belong to the declaration and are not repeated here; the three-argument call
// for "Roll back…" relies on them.
WidgetBox updates_action_button(std::string_view name,
                                std::string_view label,
                                std::string_view action,
                                bool enabled,
                                std::span<const std::string_view> labels) {
  return boxed(action_button(name, label, action, enabled, labels));
}

// For a button that appears about where another was just pressed. Without arms_after_shown, the
// second click of a double click on "Roll back…" could land on the confirmation and start the
// rollback.
WidgetBox updates_confirm_button(std::string_view name, std::string_view label, std::string_view action, bool enabled) {
  return boxed(action_button(name, label, action, enabled).arms_after_shown());
}

// The cards that read the pane's fields.
struct UpdatesView {
  // The functions here read private fields through the friend declaration in UpdatesPane, which
  // names settings::panes::UpdatesView. Moving the struct into an unnamed namespace would make it
  // a different type and lose that access.
  static WidgetBox overview_card(const UpdatesPane& pane) {
    std::vector<WidgetBox> rows;
    rows.push_back(
        value_row("Operating system", pane.release.staged ? "Update staged · restart required" : "No staged update"));
    // Both tests are needed. A failed read leaves an error in firmware_updates and the row is left
    // out. Before the status arrives the field holds its default, an empty list that counts as a
    // value, and would be shown as "Up to date" although nothing was read.
    if (pane.firmware_updates && !pane.reading_status()) {
      rows.push_back(value_row("Device firmware", pane.firmware_updates->empty() ? "Up to date" : "Updates available"));
    }
    return card_box("Update overview", section_box(std::move(rows)));
  }

  // Up to date only once a check said so: not while the status is read, nor
  // before any check has run.
  static std::string_view software_status(const UpdatesPane& pane) {
    // Tested first because prefs.last_checked can hold the time of an earlier check while the
    // system's present state is still unknown.
    if (pane.reading_status()) {
      return "Checking for updates…";
    }
    if (pane.prefs.last_checked == never_checked) {
      return "This machine has not checked for updates yet.";
    }
    // Reached only with no staged image, since software_card calls this function in that case
    // alone.
    return "Your system is up to date.";
  }

  static WidgetBox software_card(const UpdatesPane& pane) {
    // This early return is what allows *pane.release.staged to be read below. Both branches pass
    // software_line, so a restart's outcome shows whether or not an image is staged.
    if (!pane.release.staged) {
      return card_with_line("Software updates", pane.software_line, text(software_status(pane)));
    }
    return card_with_line(
        "Software updates",
        pane.software_line,
        boxed(kavo_ui::Column()
                  .push(text("Update ready: " + *pane.release.staged))
                  .push(text("Restart to apply the staged image.", small_text_size))
                  .push(button_row(updates_action_button(
                      "settings.updates.restart", "Restart & update", "restart", !pane.changing.has_value())))));
  }

  static WidgetBox firmware_card(const UpdatesPane& pane) {
    // The members are filled by position, so the order must match the parameter type. The two
    // neighbouring flags are both bool, and swapping them would compile without complaint. The
    // panes:: prefix is needed too: an unqualified firmware_card would find this static function
    // instead of the free one.
    return panes::firmware_card({pane.firmware_updates,
                                 pane.install_state,
                                 pane.refreshing_firmware,
                                 pane.reading_status(),
                                 pane.firmware_line});
  }

  // The automatic, schedule and metered policies each get a control only when the system reported
  // a value, and a plain text row otherwise. The check button's label is picked by using a bool as
  // index: false gives entry 0, "Check for updates", and true gives entry 1, "Checking for
  // updates…". Both labels are also passed so the width does not change.
  static WidgetBox details_card(const UpdatesPane& pane) {
    // Disables the three policy controls while a change runs on a worker. The check button does
    // not follow it and stays enabled.
    const bool idle = !pane.changing.has_value();
    std::vector<WidgetBox> rows;
    rows.push_back(value_row("Current version", pane.release.name));
    rows.push_back(value_row("Last checked", pane.prefs.last_checked));
    rows.push_back(value_row("Release channel", "Managed by the installed bootc image reference"));
    // An empty auto_timer is also the state before the status read arrives. The toggle's position
    // comes from prefs.auto_, which drain_status_results sets to the timer's value when there is
    // one.
    if (!pane.auto_timer) {
      rows.push_back(value_row("Automatic updates", "unavailable on this machine"));
    } else {
      rows.push_back(setting_row("Automatic updates",
                                 updates_toggle("settings.updates.auto",
                                                automatic_key,
                                                "automatic",
                                                "automatic updates are part of the static resource contract",
                                                idle)));
    }
    if (!pane.schedule) {
      rows.push_back(value_row("Download schedule", "unavailable on this machine"));
    } else {
      rows.push_back(setting_row_fixed("Download schedule", schedule_dropdown(*pane.schedule, idle)));
    }
    if (!pane.metered) {
      rows.push_back(value_row("Metered connections", "policy service is unavailable"));
    } else {
      rows.push_back(setting_row("Download on metered connections",
                                 updates_toggle("settings.updates.metered",
                                                metered_key,
                                                "metered",
                                                "metered update policy is part of the static resource contract",
                                                idle)));
    }
    // The status read at opening shows as a check that runs.
    const bool checking = pane.checking || pane.reading_status();
    // A save of the card's preferences that failed speaks before the last
    // outcome of its controls.
    rows.push_back(buttons_with_line(
        updates_action_button(
            "settings.updates.check", updates_check_labels[checking], "check", true, updates_check_labels),
        pane.status_line ? pane.status_line : pane.details_line));
    return card_box("Details", section_box(std::move(rows)));
  }

  static WidgetBox health_card(const UpdatesPane& pane) {
    std::vector<WidgetBox> rows;
    rows.push_back(value_row("Rollback health", pane.image.rollback_health.value_or("Not reported")));
    rows.push_back(value_row("Release notes",
                             pane.image.release_notes.value_or("The image does not publish a documentation URL")));
    // With an empty journal this caption is the only history row, because the loop below then adds
    // nothing.
    if (pane.image.journal.empty()) {
      rows.push_back(caption_text("No bootc update-service history is available in the system journal."));
    }
    for (const auto& line : pane.image.journal) {
      rows.push_back(caption_text(line));
    }
    return card_box("History & recovery health", section_box(std::move(rows)));
  }

  static WidgetBox rollback_card(const UpdatesPane& pane) {
    kavo_ui::Column column;
    // The missing target is tested before the review flag, so an open review without a target
    // still shows this text, and both later branches can read *pane.rollback_target.
    if (!pane.rollback_target) {
      column.push(text("There is no previous image on this machine yet."));
      column.push(caption_text("One appears after the first update. Until then the only way back is a reinstall, which "
                               "is why this says so instead of showing a control that would fail."));
    } else if (!pane.rollback_review_open) {
      column.push(text("Previous image: " + *pane.rollback_target));
      column.push(caption_text("Rolling back makes the previous image the one this machine boots. Nothing is deleted — "
                               "the image you are on now stays on the disk and in the boot menu."));
      // Only asks for the review. The rollback itself is requested by the confirm button in the
      // branch below.
      column.push(button_row(updates_action_button("settings.updates.rollback", "Roll back…", "review-rollback")));
    } else {
      // The confirmation and its Cancel stand about where "Roll back…" was,
      // in view of it; what does not revert is told right below them.
      column.push(text("Roll back to " + *pane.rollback_target));
      column.push(caption_text("The system image reverts — its programs, the compositor, the apps that ship with it."));
      // The confirm button is disabled while another change runs, but Cancel stays usable. Cancel
      // has no published action: it writes rollback_cancel_key into the document, and
      // take_page_presses picks it up in the next sync that gets past the status read.
      column.push(boxed(
          kavo_ui::Row()
              .push(updates_confirm_button(
                  rollback_confirm_id, "Roll back and restart later", "rollback", !pane.changing.has_value()))
              .push(horizontal_gap(button_gap))
              .push(boxed(kavo_ui::Button(std::string(rollback_cancel_id), "Cancel", std::string(rollback_cancel_key))))
              .push(boxed(kavo_ui::Spacer()))));
      column.push(
          caption_text("Your files and app data do NOT revert. Workspaces, documents, keys and downloads are "
                       "shared by every image on this disk, so a rollback neither restores them nor loses them."));
      column.push(caption_text("Apps you installed yourself do NOT revert either, and one built for a newer system can "
                               "stop launching until you reinstall it or roll forward again."));
    }
    return card_with_line("Go back to the previous image", pane.rollback_line, boxed(std::move(column)));
  }
};

// Builds everything anew from the fields and changes none of them, so code that alters a shown
// field must ask for a rebuild, as the drain functions do with request_rebuild.
std::unique_ptr<kavo_ui::Widget> UpdatesPane::view() const {
  std::vector<WidgetBox> cards;
  cards.push_back(UpdatesView::overview_card(*this));
  cards.push_back(UpdatesView::software_card(*this));
  cards.push_back(UpdatesView::firmware_card(*this));
  // The history card is optional, so the page has seven cards without it and eight with it.
  if (auto history = firmware_history_card(firmware_history)) {
    cards.push_back(std::move(*history));
  }
  cards.push_back(UpdatesView::details_card(*this));
  cards.push_back(UpdatesView::health_card(*this));
  cards.push_back(UpdatesView::rollback_card(*this));
  cards.push_back(explainer_card());
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
