/*
 * Finds out the state of disk encryption, Secure Boot and the firewall, and gives each as text
 * ready to show. Disk and firewall go through run_probe, which limits each command's time, and
 * run_security_probes calls them one after the other. Secure Boot is read from files without a
 * command. What cannot be determined becomes the shared "Unavailable" text.
 */
#include "panes/privacy/security_probes.hpp"

#include "text/unicode_text.hpp"

#include <bounded_command/bounded_command.hpp>
#include <logging/log.hpp>
#include <stored_file/stored_file.hpp>

#include <chrono>

namespace settings::panes {
namespace {

constexpr std::chrono::seconds probe_time_limit{5};
constexpr std::string_view secure_boot_prefix = "SecureBoot-";

// Compares whole trimmed lines, so "part\ncrypt\ndisk" matches but a longer word containing
// "crypt" does not. A last line without a newline is still checked before the loop ends.
bool has_crypt_line(std::string_view lines) {
  while (!lines.empty()) {
    auto end = lines.find('\n');
    if (trim_white_space(lines.substr(0, end)) == "crypt") {
      return true;
    }
    if (end == std::string_view::npos) {
      break;
    }
    lines.remove_prefix(end + 1);
  }
  return false;
}

} // namespace

std::optional<std::string> run_probe(std::string_view program, const std::vector<std::string>& args) {
  auto ran = bounded_command::run(program, args, std::nullopt, bounded_command::default_output_cap, probe_time_limit);
  // Failure gives none, while a successful command that prints nothing gives an empty string.
  // firewall_state depends on that difference.
  if (!ran || !ran->success()) {
    return std::nullopt;
  }
  return std::string(trim_white_space(decode_utf8_lossy(ran->stdout_bytes)));
}

std::string disk_encryption_state() {
  auto source = run_probe("findmnt", {"-no", "SOURCE", "/"});
  if (!source) {
    return std::string(probe_unavailable);
  }
  // The -s option lists the root device together with the devices beneath it, so an encrypted
  // layer under a logical volume is found too.
  auto types = run_probe("lsblk", {"-s", "-n", "-o", "TYPE", *source});
  if (!types) {
    return std::string(probe_unavailable);
  }
  return has_crypt_line(*types) ? "Encrypted" : "Not encrypted";
}

std::string secure_boot_state(const std::filesystem::path& efivars) {
  std::error_code error;
  std::filesystem::directory_iterator entries(efivars, error);
  if (error) {
    return std::string(probe_unavailable);
  }
  std::optional<std::filesystem::path> variable;
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) {
      // An entry that fails to list is passed over.
      error.clear();
      continue;
    }
    if (decode_utf8_lossy(it->path().filename().string()).starts_with(secure_boot_prefix)) {
      variable = it->path();
      break;
    }
  }
  // A folder that opens but holds no such variable counts as disabled; a folder that cannot be
  // opened has already returned "Unavailable".
  if (!variable) {
    return "Disabled";
  }
  auto bytes = stored_file::read(*variable);
  if (!bytes) {
    logging::warn("settings::panes::privacy",
                  "the Secure Boot variable could not be read",
                  {{"path", variable->string()}, {"error", bytes.error().message}});
    return std::string(probe_unavailable);
  }
  // Four attribute bytes and one value byte are needed before index 4 may be read.
  if (bytes->size() < 5) {
    return std::string(probe_unavailable);
  }
  // The first four bytes are the variable's attributes.
  return (*bytes)[4] == 1 ? "Enabled" : "Disabled";
}

std::string firewall_state() {
  // An absent result compares unequal to "running", so a missing or stopped firewalld falls
  // through to nft.
  if (run_probe("firewall-cmd", {"--state"}) == "running") {
    return "Active · firewalld";
  }
  // Reading the ruleset needs the network-administration capability; a
  // refusal says nothing about whether a firewall is active.
  auto ruleset = run_probe("nft", {"list", "ruleset"});
  if (!ruleset) {
    return std::string(probe_unavailable);
  }
  return ruleset->empty() ? "Not active" : "Active · nftables";
}

SecurityProbes run_security_probes() {
  SecurityProbes probes;
  probes.disk_encryption = disk_encryption_state();
  probes.firewall = firewall_state();
  return probes;
}

// Presence matters only for state 0; the other states give the same label either way.
std::string rfkill_state_label(std::uint8_t state, bool present) {
  switch (state) {
  case 0:
    return present ? "Present · no kill switch reported" : "Not available";
  case 1:
    return "Available";
  case 2:
    return "Blocked by software";
  case 3:
    return "Blocked by hardware";
  default:
    return std::string(probe_unavailable);
  }
}

} // namespace settings::panes
