#include "panes/display/display_transaction_card.hpp"

#include "actions/required_binding.hpp"
#include "panes/display/display_keys.hpp"
#include "rows/text_roles.hpp"
#include "section_nodes/displays_resource.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <algorithm>
#include <string>
#include <vector>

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

// A step that cannot be taken now stands where it will be, unbound.
WidgetBox idle_button(std::string_view id, std::string_view label) {
  return boxed(kavo_ui::Button(std::string(id), std::string(label)).with_enabled(false));
}

WidgetBox apply_button(std::string_view label) {
  return boxed(transaction_button("settings.display.apply", label, "apply"));
}

constexpr std::string_view test_staged_label = "Test staged layout";

// Every state of the card has the same two rows: a caption and the row of
// its steps. Applying and the safety test put each button in the place of
// the one before (Keep where Apply was), and nothing below the card moves
// when a change is staged, applied or ended.
WidgetBox card_of(std::string_view title, WidgetBox caption, WidgetBox steps) {
  std::vector<WidgetBox> rows;
  rows.push_back(std::move(caption));
  rows.push_back(std::move(steps));
  return section_card(title, std::move(rows));
}

// A row laid out from its end: its first child stands at its right. Keep
// comes first in the order a person reads and tabs through, as it comes
// first on the card, and stands at the row's end, where Apply stood, so the
// focus that leaves Apply goes to Keep.
class EndFirstRow final : public kavo_ui::ParentWidget {
public:
  explicit EndFirstRow(std::vector<WidgetBox> children) {
    for (auto& child : children) {
      add_child(std::move(child));
    }
  }

  kavo_ui::NodeId
  build_layout(kavo_ui::LayoutTree& tree, kavo_ui::LayoutContext& context, kavo_ui::WidgetRegistry& registry) override {
    item_nodes.clear();
    std::vector<kavo_ui::NodeId> built;
    for (auto& item : items) {
      item_nodes.push_back(item->build_layout(tree, context, registry));
      if (tree.contains(item_nodes.back())) {
        built.push_back(item_nodes.back());
      }
    }
    std::ranges::reverse(built);
    kavo_ui::LayoutStyle style = kavo_ui::LayoutStyle::row();
    style.column_gap = setting_row_gap;
    style.row_gap = setting_row_gap;
    style.align_items = kavo_ui::Align::Center;
    style.wrap = true;
    auto node = tree.new_with_children(style, built);
    if (!node) {
      return kavo_ui::NodeId{};
    }
    registry.register_widget(*node, this);
    return *node;
  }

  std::string_view type_name() const override { return "EndFirstRow"; }
};

// A label with its button.
WidgetBox labelled(std::string_view label, WidgetBox button) {
  kavo_ui::Row row = kavo_ui::Row().with_gap(setting_row_gap);
  row.push(boxed(role_text(label, TextRole::SettingLabel)));
  row.push(std::move(button));
  return boxed(std::move(row));
}

// Keep at the row's end, the way back at its start.
WidgetBox test_steps() {
  std::vector<WidgetBox> steps;
  // Keeping a layout nobody has looked at ends its safety test.
  steps.push_back(labelled("Everything looks correct",
                           boxed(transaction_button("settings.display.keep", "Keep", "confirm").arms_after_shown())));
  steps.push_back(boxed(kavo_ui::Spacer()));
  steps.push_back(
      labelled("Something is wrong", boxed(transaction_button("settings.display.revert", "Revert now", "revert"))));
  return std::make_unique<EndFirstRow>(std::move(steps));
}

} // namespace

std::string keep_prompt_text(std::uint64_t countdown) {
  return "Every display should be visible. Restoring the previous layout in " + std::to_string(countdown) +
         " seconds unless you keep this one.";
}

WidgetBox transaction_card(const std::optional<settings_store::hardware::DisplayTransaction>& transaction,
                           bool has_staged,
                           bool applying,
                           const CountdownLine& countdown) {
  const auto state = transaction ? std::optional(transaction->state) : std::nullopt;
  if (state == states::awaiting_confirmation) {
    return card_of(
        "Keep this display configuration?", boxed(role_text({}, TextRole::Caption).following(countdown)), test_steps());
  }
  if (applying || (state && *state <= 3)) {
    const bool moving = state && *state <= 3;
    return card_of("Applying display configuration",
                   caption_text((moving ? transaction->reason : std::nullopt)
                                    .value_or("The compositor is validating and applying the output plan…")),
                   setting_row(test_staged_label, idle_button("settings.display.apply", "Apply")));
  }
  if (state == states::rejected) {
    return card_of("Display change was not applied",
                   caption_text(transaction->reason.value_or("The compositor rejected this output plan.")),
                   setting_row("Test the newly edited layout", apply_button("Try again")));
  }
  if (has_staged) {
    return card_of("Apply display changes",
                   caption_text("The layout is staged, not active. Applying it starts a 15-second safety test; "
                                "closing Settings cannot cancel the automatic restore."),
                   setting_row(test_staged_label, apply_button("Apply")));
  }
  return card_of("Display configuration",
                 caption_text("No unapplied display changes."),
                 setting_row(test_staged_label, idle_button("settings.display.apply", "Apply")));
}

} // namespace settings::panes
