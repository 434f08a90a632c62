// The local inference page, built whole from the pane's fields when what it
// shows changed: the privacy notice, the status line, the accelerator setup,
// the recommendation, one card per installed model and the providers.

#include "panes/agent_models/accelerator_card.hpp"
#include "panes/agent_models/agent_models_pane.hpp"
#include "panes/agent_models/model_card.hpp"
#include "panes/agent_models/provider_card.hpp"
#include "panes/agent_models/recommendation_card.hpp"
#include "section_nodes/agent_models_resource.hpp"

#include "rows/setting_rows.hpp"

namespace settings::panes {
namespace {

WidgetBox privacy_card() {
  std::vector<WidgetBox> rows;
  rows.push_back(caption_text("Models configured here supply inference only. They do not grant an agent access to a "
                              "workspace, app, file, message, or device."));
  rows.push_back(value_row("Local inference", "Loopback-only Kavo model gateway"));
  rows.push_back(value_row("Downloads", "Explicit, pinned, and visible here"));
  return card_box("Private by design", section_box(std::move(rows)));
}

WidgetBox unavailable_card() {
  return card_box("Local model service unavailable",
                  caption_text("Install or start kavo-model-manager to inspect hardware, install models, or manage "
                               "local model lifecycle. Existing hosted providers remain available below."));
}

// Shown until the service's first snapshot arrives.
WidgetBox asking_card() {
  return card_box("Local model service", caption_text("Asking the local model service about this device…"));
}

} // namespace

std::unique_ptr<kavo_ui::Widget> AgentModelsPane::view() const {
  // The provider buttons bind to the provider part of the section, which
  // needs no snapshot: the window does not wait on the model manager here.
  const auto section = agent_models_section(shown_providers, std::unexpected(std::string("not asked")));
  std::vector<WidgetBox> cards;
  cards.push_back(privacy_card());
  if (!loaded) {
    cards.push_back(asking_card());
    cards.push_back(providers_card(providers, shown_providers, section, provider_line));
    return section_box_wide(std::move(cards));
  }
  if (!service_available) {
    cards.push_back(unavailable_card());
    cards.push_back(providers_card(providers, shown_providers, section, provider_line));
    return section_box_wide(std::move(cards));
  }
  if (status_line) {
    cards.push_back(card_box("Local model service", caption_text(*status_line)));
  }
  if (snapshot.accelerator_setup) {
    cards.push_back(accelerator_card(*snapshot.accelerator_setup));
  }
  cards.push_back(recommendation_card(snapshot, pending_install));
  if (snapshot.models.empty()) {
    cards.push_back(no_models_card());
  }
  for (const auto& model : snapshot.models) {
    cards.push_back(model_card(model, pending_remove));
  }
  cards.push_back(providers_card(providers, shown_providers, section, provider_line));
  return section_box_wide(std::move(cards));
}

} // namespace settings::panes
