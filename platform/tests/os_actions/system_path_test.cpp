/*
 * Checks how a path of the system is mapped into the folder kavo/system of the sandboxed state.
 * Each path goes through system_path once and is compared with the expected place.
 */
#include <os_actions/system_path.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

TEST(SystemPath, SystemFilesLiveBesideTheDeviceDocument) {
  kavo_test::XdgSandbox sandbox;
  auto root = sandbox.state / "kavo" / "system";
  struct Case {
    std::string path;
    std::filesystem::path expected;
  };
  // Leading `..` steps stop at the root: /etc/../../../../root ends in root/"root", not above the
  // folder.
  std::vector<Case> cases = {
      {"/etc/timezone", root / "etc" / "timezone"},
      {"/var/lib/kavo/update-policy", root / "var" / "lib" / "kavo" / "update-policy"},
      {"/run/kavo/fs-storage.sock", root / "run" / "kavo" / "fs-storage.sock"},
      {"etc/timezone", root / "etc" / "timezone"},
      {"/etc/../../../../root/.ssh/authorized_keys", root / "root" / ".ssh" / "authorized_keys"},
      {"/etc/./kavo//relay.toml", root / "etc" / "kavo" / "relay.toml"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os_actions::system_path(c.path), c.expected) << c.path;
  }
}
