/*
 * Builds the setup card from one snapshot and keeps no state of its own. Hardware rows come first,
 * followed by one of three endings: a disabled button when nothing is recommended, the setup
 * button, or the licence confirmation when the pending id is that of the recommended package. The
 * setup and cancel buttons just record a press under a key, so the card changes when it is built
 * again with another `pending_install`.
 */
#include "panes/agent_models/recommendation_card.hpp"

#include "local_models/model_actions.hpp"
#include "panes/agent_models/agent_models_keys.hpp"
#include "panes/agent_models/agent_models_labels.hpp"
#include "panes/agent_models/model_widgets.hpp"
#include "rows/status_line.hpp"

#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <string>

namespace settings::panes {
namespace {

namespace keys = agent_models_keys;

// The 16-bit count is promoted to int and prints as a plain number: 16 gives "16 GiB".
std::string gib_text(std::uint16_t gib) {
  return std::to_string(gib) + " GiB";
}

// The two optional amounts are tested for presence, not for value: a missing one drops its row,
// while a reported 0 still shows "0 GiB".
void add_hardware(std::vector<WidgetBox>& rows, const HardwareRecommendation& hardware) {
  rows.push_back(value_row("Hardware fit", hardware_fit_label(hardware.fit)));
  rows.push_back(value_row("System memory", gib_text(hardware.memory_gib)));
  rows.push_back(value_row("Accelerator", hardware.accelerator));
  if (hardware.accelerator_memory_gib) {
    rows.push_back(value_row("Accelerator memory", gib_text(*hardware.accelerator_memory_gib)));
  }
  if (hardware.free_storage_gib) {
    rows.push_back(value_row("Storage available", gib_text(*hardware.free_storage_gib)));
  }
  rows.push_back(caption_text(hardware.reason));
}

// The acceptance takes the place of "Set up on this device", with the
// license it accepts beside it, so it stands where the person looks; what
// the download brings follows below it.
void add_confirmation(std::vector<WidgetBox>& rows, const LocalModelPackage& package) {
  kavo_ui::Row buttons;
  buttons.push(confirm_button(
      std::string(confirm_install_id), "Accept license & download", {}, std::string(keys::local_confirm)));
  buttons.push(horizontal_gap(button_gap));
  buttons.push(page_button(cancel_install_id, "Cancel", keys::local_cancel));
  rows.push_back(buttons_with_line(kavo_ui::boxed(std::move(buttons)),
                                   "By continuing, you accept the model license at " + package.license_url));
  // These sizes are byte counts and go through format_gib, unlike the hardware amounts, which are
  // whole GiB already and use gib_text.
  rows.push_back(value_row("Download", format_gib(package.download_bytes)));
  rows.push_back(value_row("Storage after install", format_gib(package.installed_bytes)));
  rows.push_back(value_row("Source", package.source));
  rows.push_back(value_row("Pinned revision", package.revision));
  rows.push_back(value_row("License", package.license));
}

} // namespace

WidgetBox recommendation_card(const LocalModelSnapshot& snapshot, const std::optional<std::string>& pending_install) {
  std::vector<WidgetBox> rows;
  add_hardware(rows, snapshot.hardware);
  std::vector<WidgetBox> buttons;
  // This branch returns, so the recommendation can be dereferenced after it without another test.
  if (!snapshot.recommendation) {
    rows.push_back(value_row("Recommended model", "Waiting for signed model catalog"));
    rows.push_back(caption_text(
        "Setup stays disabled until the local model service reports a verified, immutable model release."));
    buttons.push_back(page_button("agent-models-setup-unavailable", "Set up unavailable", std::nullopt, false));
    rows.push_back(button_row(std::move(buttons)));
    // The badge does not show the hardware fit here; the fit still stands in its own row above.
    return card_box_with_description(
        "Recommended for this device", badge_text("Service unavailable"), section_box(std::move(rows)));
  }
  const auto& package = *snapshot.recommendation;
  rows.push_back(value_row("Recommended model", package.name));
  rows.push_back(caption_text(package.description));
  // An empty optional equals no id, so without a pending install the setup button is shown. A
  // pending id of a different package, as after the recommendation has changed, also takes the
  // else branch, so the acceptance appears just for the package it was asked for.
  if (pending_install == package.id) {
    add_confirmation(rows, package);
  } else {
    // When local_setup_allowed says no, the button stays visible but disabled.
    buttons.push_back(page_button(
        "agent-models-setup-local", "Set up on this device", keys::local_setup, local_setup_allowed(snapshot)));
    rows.push_back(button_row(std::move(buttons)));
  }
  return card_box_with_description("Recommended for this device",
                                   badge_text(hardware_fit_label(snapshot.hardware.fit)),
                                   section_box(std::move(rows)));
}

} // namespace settings::panes
