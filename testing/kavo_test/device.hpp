#pragma once
// A test's own simulated device: device.json under the sandbox's state folder,
// where the platform's services read it.

#include <kavo_test/temp_dir.hpp>

#include <filesystem>
#include <string>

namespace kavo_test {

inline std::filesystem::path device_file(const XdgSandbox& sandbox) {
  return sandbox.state / "kavo" / "device.json";
}

// Every run of the simulated tools, a JSON array of {"program", "args"}.
inline std::filesystem::path command_log_file(const XdgSandbox& sandbox) {
  return device_file(sandbox).parent_path() / "command-log.json";
}

// Writes the whole document: the sections the test needs and its "faults".
inline void write_device(const XdgSandbox& sandbox, const std::string& document) {
  write_file(device_file(sandbox), document);
}

} // namespace kavo_test
