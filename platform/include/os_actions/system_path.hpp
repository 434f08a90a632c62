#pragma once
// The fixed system files that the simulated device owns ("/etc/timezone",
// "/var/lib/kavo/update-policy", "/run/kavo/fs-storage.sock", its
// "/etc/os-release" …) live beside device.json, so nothing is ever written
// under the host's /etc, /var or /run and the host's release never shows as
// the device's. So do the kernel's and the firmware's files that pages read
// (/proc/uptime, /proc/meminfo, the EFI variables …): the readers take a
// path, and the program hands them the device's.

#include <filesystem>

namespace os_actions {

// Where the device keeps the system file `path`: <device folder>/system/<path>.
// ".." cannot climb out of that folder.
std::filesystem::path system_path(const std::filesystem::path& path);

// Opens the device ahead of its first use: its store is read and, on a first
// start, its files are written. Every action opens it when it first needs
// it; the program's entry has it done on a thread of its own while the
// window opens, since the first page reads the device.
void open_device();

} // namespace os_actions
