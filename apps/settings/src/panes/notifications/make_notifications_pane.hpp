#pragma once
// The Notifications pane, as the pane factory builds it.

#include "cells/pane_cells.hpp"

namespace settings::panes {
std::unique_ptr<kavo_ui::Widget> make_notifications_pane(const PaneCells& cells);
}
