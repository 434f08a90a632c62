/*
 * Builds the card of one installed model from its snapshot entry, keeping no state of its own.
 * Fixed rows come first, then the rows a visitor adds for the model's phase, then the buttons that
 * phase offers. Each button is given a state document key from the same key functions the pane
 * uses to reset presses, so the two sides must go on sharing them. A removal takes two steps, and
 * the pane's pending id decides which card shows the second.
 */
#include "panes/agent_models/model_card.hpp"

#include "local_models/model_actions.hpp"
#include "panes/agent_models/agent_models_keys.hpp"
#include "panes/agent_models/agent_models_labels.hpp"
#include "panes/agent_models/model_widgets.hpp"
#include "rows/status_line.hpp"

#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <array>
#include <span>
#include <string>

namespace settings::panes {
namespace {

namespace phases = local_model_phase;

constexpr std::string_view confirm_remove = "Confirm remove";
// The labels of a button's place: Start and Stop take turns in the first,
// the removal's two steps in the last.
std::span<const std::string_view> labels_of_place(ModelAction action) {
  // Both arrays are static because the returned span only points at them; plain locals would be
  // gone by the time the caller reads the labels.
  static const std::array<std::string_view, 2> run_labels = {model_action_label(ModelAction::start),
                                                             model_action_label(ModelAction::stop)};
  static const std::array<std::string_view, 2> remove_labels = {model_action_label(ModelAction::remove),
                                                                confirm_remove};
  switch (action) {
  case ModelAction::start:
  case ModelAction::stop:
    return run_labels;
  case ModelAction::remove:
    return remove_labels;
  // Retry shares its place with no other label, so it gets the empty span below.
  case ModelAction::retry:
    break;
  }
  return {};
}

// Visitor over the phase variant that appends to the caller's rows, so what it adds lands wherever
// the visit happens. It holds references only and must not outlive the call. std::visit needs an
// operator for every alternative, so a new phase has to get one here.
struct PhaseItems {
  const LocalModelPackage& package;
  std::vector<WidgetBox>& rows;

  void operator()(const phases::Downloading& downloading) const {
    // A total of 0 shows an empty bar, since dividing 0 by 0 would give NaN. With 3 GiB of 12 GiB
    // fetched the fraction is 0.25.
    const float fraction = downloading.total_bytes == 0 ? 0.0F
                                                        : static_cast<float>(downloading.downloaded_bytes) /
                                                              static_cast<float>(downloading.total_bytes);
    rows.push_back(progress_bar(fraction, "Downloading " + package.name));
    rows.push_back(caption_text(format_gib(downloading.downloaded_bytes) + " of " +
                                format_gib(downloading.total_bytes) + " downloaded · safe to leave this page"));
  }
  void operator()(const phases::Installing& installing) const {
    // Stays empty when no percentage is reported, which keeps unknown progress apart from 0. A
    // reported 45 becomes 0.45.
    std::optional<float> fraction;
    if (installing.percent) {
      fraction = static_cast<float>(*installing.percent) / 100.0F;
    }
    rows.push_back(progress_bar(fraction, "Installing " + package.name));
    rows.push_back(caption_text(installing.message));
  }
  void operator()(const phases::Ready& ready) const {
    rows.push_back(caption_text(ready.running ? "Available to agents through the local Kavo gateway. Workspace "
                                                "permissions still apply to every task."
                                              : "Installed and verified. Start it when you want agents to use it; "
                                                "stopped models consume no accelerator memory."));
  }
  void operator()(const phases::Error& error) const {
    rows.push_back(caption_text(error.message));
    rows.push_back(
        caption_text("Retry resumes verified files where possible. Remove clears this model's local snapshot."));
  }
};

// Joins the action's name and its state key, so the buttons of one model get different ids and the
// id follows the key if its format changes.
std::string button_id(std::string_view model_id, ModelAction action) {
  return "agent-models-" + std::string(model_action_name(action)) + "-" +
         agent_models_keys::model_action(model_id, action);
}

std::string removal_question(const LocalModelPackage& package) {
  return "Remove " + package.name + "? This deletes its " + format_gib(package.installed_bytes) +
         " local snapshot. Tasks and workspace data are unchanged.";
}

// Remove is the last of the buttons: the removal's Cancel and its question
// take the room after it, and nothing before it moves.
WidgetBox action_buttons(const InstalledLocalModel& model, std::span<const ModelAction> offered, bool removal_pending) {
  kavo_ui::Row buttons;
  for (auto action : offered) {
    const std::string key = agent_models_keys::model_action(model.package.id, action);
    const std::string id = button_id(model.package.id, action);
    // Only Remove changes while a removal is pending; the other buttons stay as they were. Both
    // forms of Remove carry the same id and key, so the second step takes the place of the first.
    const bool confirming = action == ModelAction::remove && removal_pending;
    buttons.push(confirming ? confirm_button(id, confirm_remove, labels_of_place(action), key)
                            : page_button(id, model_action_label(action), key, true, labels_of_place(action)));
    // The gap follows the last button too, which is what separates Cancel from Remove.
    buttons.push(horizontal_gap(button_gap));
  }
  if (removal_pending) {
    buttons.push(page_button(
        cancel_remove_button_id(model.package.id), "Cancel", agent_models_keys::cancel_remove(model.package.id)));
  }
  // Without a pending removal the question is nullopt, not an empty text.
  return buttons_with_line(kavo_ui::boxed(std::move(buttons)),
                           removal_pending ? std::optional(removal_question(model.package)) : std::nullopt);
}

} // namespace

// Goes through the same builder as the card, so it names the Remove button in both of its steps.
std::string remove_button_id(std::string_view model_id) {
  return button_id(model_id, ModelAction::remove);
}

// The card takes its Cancel id from here as well, so callers and card cannot drift apart.
std::string cancel_remove_button_id(std::string_view model_id) {
  return "agent-models-cancel-remove-" + agent_models_keys::cancel_remove(model_id);
}

WidgetBox model_card(const InstalledLocalModel& model, const std::optional<std::string>& pending_remove) {
  const auto& package = model.package;
  const auto phase = local_model_phase_label(model.phase);
  std::vector<WidgetBox> rows;
  rows.push_back(value_row("Status", phase));
  rows.push_back(value_row("Storage", format_gib(package.installed_bytes)));
  rows.push_back(value_row("License", package.license));
  // Must stay between the fixed rows and the buttons, as the order of pushing is the order of the
  // rows.
  std::visit(PhaseItems{package, rows}, model.phase);
  if (auto offered = offered_model_actions(model.phase); !offered.empty()) {
    // An empty pending id equals no package id, so without a pending removal no card asks for
    // confirmation. A phase that offers no actions gets no button row.
    rows.push_back(action_buttons(model, offered, pending_remove == package.id));
  }
  return card_box_with_description(package.name, badge_text(phase), section_box(std::move(rows)));
}

WidgetBox no_models_card() {
  return card_box("Models on this device",
                  caption_text("No local models are installed. Setup shows the download, storage, source, revision, "
                               "and license before anything changes."));
}

} // namespace settings::panes
