#pragma once
// The card that shows where the display transaction stands, with the
// buttons that apply, keep or revert it.

#include "rows/setting_rows.hpp"

#include <kavo_ui/wake.hpp>
#include <settings_store/display_transaction.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace settings::panes {

// The line of a layout waiting for its answer, with the whole seconds left
// of the safety window.
std::string keep_prompt_text(std::uint64_t countdown);

// The record the waiting card's line shows: the pane writes each new second
// into it, so the page is not built again while someone uses its lists.
using CountdownLine = std::shared_ptr<kavo_ui::LocalStateInner<std::string>>;

// `applying`: an Apply is on its way to the compositor.
WidgetBox transaction_card(const std::optional<settings_store::hardware::DisplayTransaction>& transaction,
                           bool has_staged,
                           bool applying,
                           const CountdownLine& countdown);

} // namespace settings::panes
