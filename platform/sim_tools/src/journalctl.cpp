// journalctl: the last lines of the bootc update service's journal, from the
// "journal" list of the "updates" section. A fault on "journalctl.read" fails it.

#include "tool_support.hpp"

#include <algorithm>
#include <array>

namespace sim::tools {

Outcome run_journalctl(const Invocation& invocation) {
  static const std::array<std::string, 6> answered = {
      "-u", "bootc-fetch-apply-updates.service", "-n", "6", "--output=short-iso", "--no-pager"};
  if (!std::equal(invocation.args.begin(), invocation.args.end(), answered.begin(), answered.end())) {
    return not_answered(invocation);
  }
  if (auto failed = invocation.device.fault("journalctl", "read")) {
    return failure(1, *failed);
  }
  auto section = invocation.device.read("updates", "journal");
  if (!section) {
    return failure(1, section.error());
  }
  std::vector<std::string> lines;
  if (auto journal = section->find("journal"); journal != section->end() && journal->is_array()) {
    for (const auto& line : *journal) {
      if (line.is_string()) {
        lines.push_back(line.get<std::string>());
      }
    }
  }
  if (lines.empty()) {
    return success("-- No entries --\n");
  }
  std::string out;
  auto first = lines.size() > 6 ? lines.end() - 6 : lines.begin();
  for (auto line = first; line != lines.end(); ++line) {
    out += *line + "\n";
  }
  return success(out);
}

} // namespace sim::tools
