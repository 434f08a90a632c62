/*
 * Turns the accelerator setup state into one card. The state variant is visited once to get a
 * badge and the widgets that explain that state; accelerator_card then puts the hardware match row
 * in front of them and the badge beside the title. Nothing is started here: the buttons only carry
 * the setup key.
 */
#include "panes/agent_models/accelerator_card.hpp"

#include "panes/agent_models/agent_models_keys.hpp"
#include "panes/agent_models/model_widgets.hpp"

namespace settings::panes {
namespace {

namespace states = accelerator_setup_state;

constexpr std::string_view setup_button_key = agent_models_keys::accelerator_setup;

// The badge is a view, so each state must give it text that outlives the card's construction; the
// string literals used below do.
struct SetupItems {
  std::string_view badge;
  std::vector<WidgetBox> items;
};

// An initializer list would copy its elements, so these helpers push the boxes one at a time and
// move them.
std::vector<WidgetBox> listed(WidgetBox first) {
  std::vector<WidgetBox> items;
  items.push_back(std::move(first));
  return items;
}

std::vector<WidgetBox> listed(WidgetBox first, WidgetBox second) {
  auto items = listed(std::move(first));
  items.push_back(std::move(second));
  return items;
}

// One overload per setup state, with no generic fallback, so a state added to the variant stops
// the visit from compiling until its badge and items are written.
struct ItemsOf {
  SetupItems operator()(const states::Available&) const {
    return {"Ready to set up",
            listed(caption_text("Kavo found a signed accelerator stack matched to this device. Setup stages a new "
                                "immutable system image; it does not install a driver into the running system."),
                   button_row(
                       listed(page_button("agent-models-accelerator-setup", "Set up accelerator", setup_button_key))))};
  }
  SetupItems operator()(const states::Queued&) const {
    return {"Queued",
            listed(progress_bar(std::nullopt, "Preparing accelerator support"),
                   caption_text("The request is queued. You can leave Settings while Kavo verifies and stages the "
                                "signed system image."))};
  }
  SetupItems operator()(const states::Staging&) const {
    return {
        "Staging",
        listed(progress_bar(std::nullopt, "Staging accelerator support"),
               caption_text("Kavo is building the next boot deployment. The current desktop keeps running normally."))};
  }
  SetupItems operator()(const states::RestartRequired&) const {
    return {"Restart required",
            listed(caption_text("Accelerator support is ready for the next boot. Restart from the system power menu "
                                "when convenient; Kavo will verify the booted deployment before calling it active."))};
  }
  SetupItems operator()(const states::Active&) const {
    return {"Active", listed(caption_text("The signed accelerator stack is active and local model setup can use it."))};
  }
  SetupItems operator()(const states::Error& error) const {
    auto items = listed(caption_text(error.message),
                        caption_text("Nothing was installed into the running system. Retry rechecks this device "
                                     "against the signed hardware policy."));
    // Retry presses the same key as the first setup button, so both arrive as one kind of request;
    // only the widget id differs. It is appended separately because listed takes at most two
    // boxes.
    items.push_back(
        button_row(listed(page_button("agent-models-accelerator-retry", "Retry accelerator setup", setup_button_key))));
    return {"Needs attention", std::move(items)};
  }
};

} // namespace

WidgetBox accelerator_card(const AcceleratorSetup& setup) {
  // Bound by value, not const, so the boxes can be moved out of items below.
  auto [badge, items] = std::visit(ItemsOf{}, setup.status);
  std::vector<WidgetBox> rows;
  rows.push_back(value_row("Signed hardware match", setup.boot_pack_id));
  for (auto& item : items) {
    rows.push_back(std::move(item));
  }
  return card_box_with_description("Accelerator support", badge_text(badge), section_box(std::move(rows)));
}

} // namespace settings::panes
