#pragma once
// The Devices & Sync pane, as the pane factory builds it.

#include "cells/pane_cells.hpp"

namespace settings::panes {
std::unique_ptr<kavo_ui::Widget> make_device_mesh_pane(const PaneCells& cells);
}
