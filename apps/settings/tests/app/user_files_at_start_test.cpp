// A role change cut at the last run (the process killed after the group file
// was written and before the device's record was) leaves the two
// disagreeing. The record, stored last, holds what the person was answered:
// the program puts the files right as it starts, on a worker, while the
// window goes on.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "local_users/local_users.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/watched_writes.hpp>
#include <kavo_ui/testing.hpp>
#include <os_actions/users.hpp>

#include <gtest/gtest.h>

#include <string>

namespace settings {
namespace {

using kavo_ui::testing::Driver;

constexpr const char* device = R"({"users": {
  "users": [
    {"login": "alice", "uid": 1000, "full_name": "Alice", "home": "/home/alice", "shell": "/bin/bash"},
    {"login": "bob", "uid": 1001, "full_name": "Bob", "home": "/home/bob", "shell": "/bin/bash"}],
  "groups": [
    {"name": "wheel", "gid": 10, "members": ["alice", "bob"]},
    {"name": "alice", "gid": 1000, "members": []},
    {"name": "bob", "gid": 1001, "members": []}]}})";

TEST(UserFilesAtStart, AGroupFileLeftByACutRoleChangeIsPutRightFromTheDevicesRecord) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::ScopedEnv user{"USER", "alice"};
  kavo_test::write_device(sandbox, device);
  const auto files = os_actions::users::user_files();
  const std::string stored_group = kavo_test::read_file(files.group);
  const std::string stored_record = kavo_test::read_file(kavo_test::device_file(sandbox));
  // The revoke of bob's role wrote the group file; the record was not.
  kavo_test::write_file(files.group, "wheel:x:10:alice\nalice:x:1000:\nbob:x:1001:\n");

  kavo_test::WatchedWrites disk({files.group});
  {
    auto driver = std::move(Driver::open(settings_launch_description()).value());
    ASSERT_TRUE(disk.reached()) << "the group file is written again on a worker";
    driver->pump();
    disk.release();
  } // The window's workers end with it.

  EXPECT_TRUE(disk.flushed_on_window_thread().empty());
  EXPECT_EQ(kavo_test::read_file(files.group), stored_group);
  EXPECT_EQ(kavo_test::read_file(kavo_test::device_file(sandbox)), stored_record) << "the record stays";
  EXPECT_TRUE(list_local_users()[1].admin) << "the tree lists what was answered";
}

} // namespace
} // namespace settings
