#pragma once
// The Printers node of the resource tree: reading the printers again and
// searching the network for driverless printers. Both are handed to the
// Printers pane, so they are published whether or not the printing service
// answers.

#include <kavo_actions/resource.hpp>

namespace settings {

// The section node without "open".
kavo_actions::Resource printers_section();

} // namespace settings
