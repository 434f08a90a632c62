#pragma once
// The Storage node of the resource tree: cache cleanup, freeing downloaded
// synced files, and opening the Disks and Backups tools, each a
// parameterless device-local action that the Storage pane carries out.

#include <kavo_actions/resource.hpp>

namespace settings {

// The section node without "open"; the same on every device.
kavo_actions::Resource storage_section();

} // namespace settings
