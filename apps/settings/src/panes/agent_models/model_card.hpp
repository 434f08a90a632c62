#pragma once
// One installed model's card: its phase, storage and licence, the progress
// of a download or an installation, and the buttons of the actions its phase
// offers.

#include "local_models/local_model_snapshot.hpp"
#include "rows/setting_rows.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

// `pending_remove`: the id of the model whose removal awaits its second press;
// its card asks beside the confirmation, which has a Cancel after it.
WidgetBox model_card(const InstalledLocalModel& model, const std::optional<std::string>& pending_remove);
// The ids of a model's remove button (which confirms while the removal asks)
// and of the removal's Cancel.
std::string remove_button_id(std::string_view model_id);
std::string cancel_remove_button_id(std::string_view model_id);
// The card shown while no model is installed.
WidgetBox no_models_card();

} // namespace settings::panes
