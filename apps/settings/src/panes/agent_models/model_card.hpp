#pragma once
// One installed model's card: its phase, storage and licence, the progress
// of a download or an installation, and the buttons of the actions its phase
// offers.

#include "local_models/local_model_snapshot.hpp"
#include "rows/setting_rows.hpp"

#include <optional>
#include <string>

namespace settings::panes {

// `pending_remove`: the id of the model whose removal awaits its second press.
WidgetBox model_card(const InstalledLocalModel& model, const std::optional<std::string>& pending_remove);
// The card shown while no model is installed.
WidgetBox no_models_card();

} // namespace settings::panes
