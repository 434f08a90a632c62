#include "panes/display/display_transaction_card.hpp"

#include "actions/required_binding.hpp"
#include "panes/display/display_keys.hpp"
#include "rows/text_roles.hpp"
#include "section_nodes/displays_resource.hpp"

#include <kavo_ui/widgets/button.hpp>

#include <string>

namespace settings::panes {
namespace {

namespace states = settings_store::hardware::transaction_state;
using kavo_ui::boxed;

kavo_ui::Button transaction_button(std::string_view id, std::string_view label, std::string_view action) {
  return kavo_ui::Button(std::string(id), std::string(label))
      .on_action(required_binding(display_action_binding(action),
                                  display_keys::log_module,
                                  "display " + std::string(action) + " action is published"));
}

WidgetBox apply_button(std::string_view label) {
  return boxed(transaction_button("settings.display.apply", label, "apply"));
}

} // namespace

std::string keep_prompt_text(std::uint64_t countdown) {
  return "Every display should be visible. Restoring the previous layout in " + std::to_string(countdown) +
         " seconds unless you keep this one.";
}

WidgetBox transaction_card(const std::optional<settings_store::hardware::DisplayTransaction>& transaction,
                           bool has_staged,
                           const CountdownLine& countdown) {
  const auto state = transaction ? std::optional(transaction->state) : std::nullopt;
  std::vector<WidgetBox> rows;
  if (state == states::awaiting_confirmation) {
    rows.push_back(boxed(role_text({}, TextRole::Caption).following(countdown)));
    // Keeping a layout nobody has looked at ends its safety test.
    rows.push_back(
        setting_row("Everything looks correct",
                    boxed(transaction_button("settings.display.keep", "Keep", "confirm").arms_after_shown())));
    rows.push_back(setting_row("Something is wrong",
                               boxed(transaction_button("settings.display.revert", "Revert now", "revert"))));
    return section_card("Keep this display configuration?", std::move(rows));
  }
  if (state && *state <= 3) {
    rows.push_back(
        caption_text(transaction->reason.value_or("The compositor is validating and applying the output plan…")));
    return section_card("Applying display configuration", std::move(rows));
  }
  if (state == states::rejected) {
    rows.push_back(caption_text(transaction->reason.value_or("The compositor rejected this output plan.")));
    rows.push_back(setting_row("Test the newly edited layout", apply_button("Try again")));
    return section_card("Display change was not applied", std::move(rows));
  }
  if (has_staged) {
    rows.push_back(caption_text("The layout is staged, not active. Applying it starts a 15-second safety test; "
                                "closing Settings cannot cancel the automatic restore."));
    rows.push_back(setting_row("Test staged layout", apply_button("Apply")));
    return section_card("Apply display changes", std::move(rows));
  }
  rows.push_back(caption_text("No unapplied display changes."));
  return section_card("Display configuration", std::move(rows));
}

} // namespace settings::panes
