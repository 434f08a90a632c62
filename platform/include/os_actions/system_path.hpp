#pragma once
// The fixed system files that the simulated device owns ("/etc/timezone",
// "/var/lib/kavo/update-policy", "/run/kavo/fs-storage.sock", its
// "/etc/os-release" …) live beside device.json, so nothing is ever written
// under the host's /etc, /var or /run and the host's release never shows as
// the device's. Other real read-only system files (/proc/meminfo …) are read
// by functions that take their path, not through here.

#include <filesystem>

namespace os_actions {

// Where the device keeps the system file `path`: <device folder>/system/<path>.
// ".." cannot climb out of that folder.
std::filesystem::path system_path(const std::filesystem::path& path);

} // namespace os_actions
