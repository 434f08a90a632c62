// kavo-enroll "discover-device" or "discover" "--timeout" N: prints the next
// personal device ("discover-device") or home server ("discover") that the
// "device_mesh" section lists as waiting nearby, as the candidate the real
// tool prints, or exits 1 with the reason. A fault on "enroll.<verb>" fails
// the verb with its text. A held section ("hold_admin") holds the answer.

#include "device_mesh_files.hpp"

#include <array>

namespace sim::tools {
namespace {

Outcome discover_kind(const Invocation& invocation,
                      std::span<const std::string> args,
                      std::string_view verb,
                      std::string_view kind) {
  if (args.size() != 2 || args[0] != "--timeout") {
    return not_answered(invocation);
  }
  if (auto fault = invocation.device.fault("enroll", verb)) {
    return failure(device_mesh::failed_status, *fault);
  }
  device_mesh::wait_while_admin_held(invocation.device);
  auto section = invocation.device.read(device_mesh::section, "discover");
  if (!section) {
    return failure(device_mesh::failed_status, section.error());
  }
  auto found = device_mesh::nearby(*section, kind);
  if (!found) {
    return failure(device_mesh::failed_status, "kavo-enroll: no new device answered nearby before the timeout");
  }
  found->erase("kind");
  return success(found->dump() + "\n");
}

Outcome discover_device(const Invocation& invocation, std::span<const std::string> args) {
  return discover_kind(invocation, args, "discover-device", "device");
}

Outcome discover_server(const Invocation& invocation, std::span<const std::string> args) {
  return discover_kind(invocation, args, "discover", "server");
}

constexpr std::array<Verb, 2> enroll_verbs = {{{"discover-device", discover_device}, {"discover", discover_server}}};

} // namespace

Outcome run_kavo_enroll(const Invocation& invocation) {
  return dispatch(invocation, enroll_verbs);
}

} // namespace sim::tools
