#pragma once
// The card that shows where the display transaction stands, with the
// buttons that apply, keep or revert it.

#include "rows/setting_rows.hpp"

#include <settings_store/display_transaction.hpp>

#include <cstdint>
#include <optional>

namespace settings::panes {

// `countdown` is the whole seconds left of the safety window.
WidgetBox transaction_card(const std::optional<settings_store::hardware::DisplayTransaction>& transaction,
                           bool has_staged,
                           std::uint64_t countdown);

} // namespace settings::panes
