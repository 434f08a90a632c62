// The security tools over the "security" section:
//   "root_source": the device mounted at "/" (findmnt -no SOURCE /);
//   "block_devices": {"<device>": ["crypt", "part", "disk"]}, the types of a
//     device and the devices below it (lsblk -s -n -o TYPE <device>);
//   "firewalld": "running" or "not running"; absent, firewall-cmd is not
//     installed;
//   "nft_ruleset": the ruleset nft lists (empty when absent);
//   "nft_refused": true, nft refuses as it does for a user without the
//     network-administration capability.
// A fault on "<tool>.<verb>" (findmnt.read, lsblk.read, firewall-cmd.state,
// nft.list) fails that tool with its text on standard error.

#include "tool_support.hpp"

#include <algorithm>
#include <array>

namespace sim::tools {
namespace {

constexpr std::string_view service = "security";

template <std::size_t N> bool asked(const Invocation& invocation, const std::array<std::string_view, N>& args) {
  return std::ranges::equal(invocation.args, args);
}

std::optional<std::string> text_member(const Json& section, std::string_view key) {
  auto found = section.find(key);
  return found != section.end() && found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
}

} // namespace

Outcome run_findmnt(const Invocation& invocation) {
  if (!asked(invocation, std::array<std::string_view, 3>{"-no", "SOURCE", "/"})) {
    return not_answered(invocation);
  }
  if (auto failed = invocation.device.fault("findmnt", "read")) {
    return failure(1, *failed);
  }
  auto section = invocation.device.read(service, "findmnt");
  if (!section) {
    return failure(1, section.error());
  }
  auto source = text_member(*section, "root_source");
  if (!source) {
    return failure(1, "");
  }
  return success(*source + "\n");
}

Outcome run_lsblk(const Invocation& invocation) {
  const auto& args = invocation.args;
  if (args.size() != 5 ||
      !std::equal(args.begin(), args.begin() + 4, std::array<std::string, 4>{"-s", "-n", "-o", "TYPE"}.begin())) {
    return not_answered(invocation);
  }
  if (auto failed = invocation.device.fault("lsblk", "read")) {
    return failure(1, *failed);
  }
  auto section = invocation.device.read(service, "lsblk");
  if (!section) {
    return failure(1, section.error());
  }
  const auto& device = args[4];
  auto devices = section->find("block_devices");
  if (devices == section->end() || !devices->is_object() || !devices->contains(device) ||
      !devices->at(device).is_array()) {
    return failure(32, "lsblk: " + device + ": not a block device");
  }
  std::string out;
  for (const auto& type : devices->at(device)) {
    if (type.is_string()) {
      // The real tool pads the column.
      out += type.get<std::string>() + "  \n";
    }
  }
  return success(out);
}

Outcome run_firewall_cmd(const Invocation& invocation) {
  if (!asked(invocation, std::array<std::string_view, 1>{"--state"})) {
    return not_answered(invocation);
  }
  if (auto failed = invocation.device.fault("firewall-cmd", "state")) {
    return failure(1, *failed);
  }
  auto section = invocation.device.read(service, "firewall-cmd");
  if (!section) {
    return failure(1, section.error());
  }
  auto state = text_member(*section, "firewalld");
  if (!state) {
    return failure(not_answered_status, "firewall-cmd: command not found");
  }
  if (*state == "running") {
    return success("running\n");
  }
  // firewall-cmd's status for a daemon that does not run.
  return Outcome{252, *state + "\n", {}};
}

Outcome run_nft(const Invocation& invocation) {
  if (!asked(invocation, std::array<std::string_view, 2>{"list", "ruleset"})) {
    return not_answered(invocation);
  }
  if (auto failed = invocation.device.fault("nft", "list")) {
    return failure(1, *failed);
  }
  auto section = invocation.device.read(service, "nft");
  if (!section) {
    return failure(1, section.error());
  }
  if (auto refused = section->find("nft_refused");
      refused != section->end() && refused->is_boolean() && refused->get<bool>()) {
    return failure(1, "Operation not permitted (you must be root)");
  }
  return success(text_member(*section, "nft_ruleset").value_or(""));
}

} // namespace sim::tools
