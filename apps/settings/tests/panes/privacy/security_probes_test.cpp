/*
 * Compares the labels of the privacy probes with fixed texts. One test describes a simulated
 * device inside a sandbox and lets run_security_probes ask its tools. Another points
 * secure_boot_state at a temporary directory of variable files, and the last passes bare numbers
 * and flags to rfkill_state_label. The tests share no state.
 */
#include "panes/privacy/security_probes.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

struct ProbeCase {
  const char* name;
  std::string device;
  std::string disk;
  std::string firewall;
};

TEST(SecurityProbes, TheSimulatedToolsGiveEachState) {
  // A member list without outer braces, so that a case can splice it into its "security" object
  // and add "firewalld" after it.
  const std::string encrypted =
      R"("root_source": "/dev/mapper/root", "block_devices": {"/dev/mapper/root": ["crypt", "part", "disk"]})";
  const std::vector<ProbeCase> cases = {
      {"an encrypted root and firewalld",
       R"({"security": {)" + encrypted + R"(, "firewalld": "running"}})",
       "Encrypted",
       "Active · firewalld"},
      {"a plain root, no firewalld and an empty ruleset",
       R"({"security": {"root_source": "/dev/sda2", "block_devices": {"/dev/sda2": ["part", "disk"]}}})",
       "Not encrypted",
       "Not active"},
      {"findmnt failing, firewalld stopped and a ruleset",
       R"({"faults": {"findmnt.read": "no root"},
           "security": {"firewalld": "not running", "nft_ruleset": "table inet filter {\n}\n"}})",
       "Unavailable",
       "Active · nftables"},
      {"lsblk not knowing the device, nft refused",
       R"({"security": {"root_source": "/dev/vda1", "nft_refused": true}})",
       "Unavailable",
       "Unavailable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sandbox per case keeps one device description from reaching the next; it has to exist
    // before write_device fills it.
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, c.device);
    const auto probes = run_security_probes();
    EXPECT_EQ(probes.disk_encryption, c.disk);
    EXPECT_EQ(probes.firewall, c.firewall);
  }
}

TEST(SecurityProbes, SecureBootIsReadFromTheFirstSecureBootVariable) {
  kavo_test::TempDir efivars;
  EXPECT_EQ(secure_boot_state(efivars.path() / "missing"), "Unavailable");
  // The explicit length keeps the zero bytes, at which a plain literal would end. This file also
  // ends in 1, so reading the wrong variable would give "Enabled".
  kavo_test::write_file(efivars.path() / "BootOrder-8be4df61", std::string("\x07\0\0\0\1", 5));
  EXPECT_EQ(secure_boot_state(efivars.path()), "Disabled") << "no SecureBoot variable";
  const auto variable = efivars.path() / "SecureBoot-8be4df61-93ca-11d2-aa0d-00e098032b8c";
  // Four attribute bytes come before the value: a fifth byte of 1 gives "Enabled", 0 gives
  // "Disabled", and four bytes alone leave no value to read.
  kavo_test::write_file(variable, std::string("\x06\0\0\0\1", 5));
  EXPECT_EQ(secure_boot_state(efivars.path()), "Enabled");
  kavo_test::write_file(variable, std::string("\x06\0\0\0\0", 5));
  EXPECT_EQ(secure_boot_state(efivars.path()), "Disabled");
  kavo_test::write_file(variable, std::string("\x06\0\0\0", 4));
  EXPECT_EQ(secure_boot_state(efivars.path()), "Unavailable");
}

TEST(SecurityProbes, KillSwitchLabels) {
  EXPECT_EQ(rfkill_state_label(0, true), "Present · no kill switch reported");
  EXPECT_EQ(rfkill_state_label(0, false), "Not available");
  EXPECT_EQ(rfkill_state_label(1, false), "Available");
  EXPECT_EQ(rfkill_state_label(2, true), "Blocked by software");
  EXPECT_EQ(rfkill_state_label(3, false), "Blocked by hardware");
}

} // namespace
} // namespace settings::panes
