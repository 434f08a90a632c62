#pragma once
// The Device Privacy & Security pane, as the pane factory builds it.

#include "cells/pane_cells.hpp"

namespace settings::panes {
std::unique_ptr<kavo_ui::Widget> make_privacy_pane(const PaneCells& cells);
}
