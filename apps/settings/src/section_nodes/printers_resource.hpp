#pragma once
// The Printers node of the resource tree: reading the printers again and
// searching the network for driverless printers. Both are handed to the
// Printers pane, so they are published whether or not the printing service
// answers. Each queue and each job has a node of its own with the actions on
// it; a list that cannot be read only loses its own nodes.

#include <kavo_actions/resource.hpp>
#include <os_actions/printing.hpp>

#include <expected>
#include <string>
#include <vector>

namespace settings {

// The section node without "open", over the device's queues and jobs.
kavo_actions::Resource printers_section();
kavo_actions::Resource
printers_section(const std::expected<std::vector<os_actions::printing::PrintQueue>, std::string>& queues,
                 const std::expected<std::vector<os_actions::printing::PrintJob>, std::string>& jobs);

} // namespace settings
