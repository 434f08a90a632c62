// bootc: "status --format json" prints the "status" member of the "updates"
// section verbatim (a document, or a text printed as it stands). A fault on
// "bootc.status" fails it. "status_delay_ms" makes it answer that much later;
// a test that removes the member meanwhile lets it answer at once.

#include "tool_support.hpp"

#include <array>
#include <chrono>
#include <thread>

namespace sim::tools {
namespace {

Outcome bootc_status(const Invocation& invocation, std::span<const std::string> args) {
  if (args.size() != 2 || args[0] != "--format" || args[1] != "json") {
    return not_answered(invocation);
  }
  if (auto failed = invocation.device.fault("bootc", "status")) {
    return failure(1, *failed);
  }
  wait_for_updates_delay(invocation, "bootc_status", "status_delay_ms");
  auto section = invocation.device.read("updates", "bootc_status");
  if (!section) {
    return failure(1, section.error());
  }
  auto document = section->find("status");
  if (document == section->end()) {
    return failure(1, "error: Status: the system is not booted from a bootc image");
  }
  if (document->is_string()) {
    return success(document->get<std::string>());
  }
  return success(document->dump(2) + "\n");
}

constexpr std::array<Verb, 1> bootc_verbs = {{
    {"status", bootc_status},
}};

} // namespace

Outcome run_bootc(const Invocation& invocation) {
  return dispatch(invocation, bootc_verbs);
}

} // namespace sim::tools
