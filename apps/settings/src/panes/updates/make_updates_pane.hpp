#pragma once
// The Updates pane, as the pane factory builds it.

#include "cells/pane_cells.hpp"

namespace settings::panes {
std::unique_ptr<kavo_ui::Widget> make_updates_pane(const PaneCells& cells);
}
