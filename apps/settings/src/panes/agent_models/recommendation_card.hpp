#pragma once
// The card "Recommended for this device": the service's assessment of the
// hardware, the recommended model, and its setup with the confirmation that
// shows the download, storage, source, revision and licence first.

#include "local_models/local_model_snapshot.hpp"
#include "rows/setting_rows.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

// The confirmation's buttons.
inline constexpr std::string_view confirm_install_id = "agent-models-confirm-install";
inline constexpr std::string_view cancel_install_id = "agent-models-cancel-install";

// `pending_install`: the id of the package whose confirmation is open.
WidgetBox recommendation_card(const LocalModelSnapshot& snapshot, const std::optional<std::string>& pending_install);

} // namespace settings::panes
