#pragma once
// What the privacy page reports about this device's security: the system
// disk's encryption, Secure Boot and the firewall, each read from the
// system's own tools or files, and the kill-switch labels.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

inline constexpr std::string_view probe_unavailable = "Unavailable";
inline constexpr std::string_view efivars_folder = "/sys/firmware/efi/efivars";

// The command's trimmed standard output when it ran to the end in time and
// exited 0; none otherwise.
std::optional<std::string> run_probe(std::string_view program, const std::vector<std::string>& args);

// "Encrypted", "Not encrypted" or "Unavailable". Runs commands.
std::string disk_encryption_state();
// "Enabled", "Disabled" or "Unavailable", from the firmware's variables.
std::string secure_boot_state(const std::filesystem::path& efivars);
// "Active · firewalld", "Active · nftables", "Not active" or "Unavailable".
// Runs commands.
std::string firewall_state();

// The two rows the page waits for, read in this order on a worker.
struct SecurityProbes {
  std::string disk_encryption;
  std::string firewall;
};
SecurityProbes run_security_probes();

// A camera or microphone kill switch's state as the page shows it.
std::string rfkill_state_label(std::uint8_t state, bool present);

} // namespace settings::panes
