#pragma once
// The Time & Date pane, as the pane factory builds it.

#include "cells/pane_cells.hpp"

namespace settings::panes {
std::unique_ptr<kavo_ui::Widget> make_time_date_pane(const PaneCells& cells);
}
