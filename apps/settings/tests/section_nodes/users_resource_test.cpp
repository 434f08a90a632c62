/*
 * Checks how a list of local accounts becomes a tree with one child node per account, leaving out
 * the signed-in one. Most tests pass the list in directly, so they depend on nothing outside the
 * test; one calls the overload without arguments, which reads a sandboxed device and the USER
 * variable. The children's actions take no parameters, because the login and the wanted state are
 * already fixed when the node is built. A node therefore describes the accounts as they were at
 * that moment and has to be rebuilt after a change.
 */
#include "section_nodes/users_resource.hpp"

#include <kavo_actions/action_spec.hpp>
#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/watched_writes.hpp>
#include <os_actions/users.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_actions::ActionArgs;
using kavo_actions::EncodedAction;

// Expected on the actions of each user node in the table test below; the section node itself has
// no actions.
const std::vector<std::string> user_tags = {"device-local", "users", "live-account"};

// The three flags at the end of a LocalUser are, in order, administrator, signed in and automatic
// login. They are positional, so swapping two would still compile and change what the test means.
TEST(UsersSection, PublishesEveryUserButTheSignedInOne) {
  const std::vector<LocalUser> users = {
      {"alice", "Alice Liddell", 1000, true, false, true},
      {"me", "Me", 1001, true, true, false},
      {"bob", "bob", 1002, false, false, false},
  };
  const auto node = users_section(users);
  EXPECT_EQ(node.id, "settings.section:users");
  EXPECT_EQ(node.type, "settings.section");
  EXPECT_EQ(node.title, "Users");
  EXPECT_TRUE(node.actions.empty());
  // Three users go in and "me" is dropped, which leaves two children in input order. ASSERT
  // protects the indexing that follows.
  ASSERT_EQ(node.children.size(), 2U);
  EXPECT_EQ(node.children[0].id, "settings.user:alice");
  EXPECT_EQ(node.children[0].type, "settings.user");
  EXPECT_EQ(node.children[0].title, "Alice Liddell");
  EXPECT_EQ(node.children[1].id, "settings.user:bob");
  EXPECT_TRUE(users_section({{"me", "Me", 1001, false, true, false}}).children.empty())
      << "the signed-in user has no node even when alone";
}

// The tree is built on the window's thread: on a fresh device it lists the
// users the device's files will hold, and writes none of them.
TEST(UsersSection, ListsTheDevicesUsersWithoutWritingTheirFiles) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, R"({"users": {
    "users": [
      {"login": "alice", "uid": 1000, "full_name": "Alice Liddell", "home": "/home/alice", "shell": "/bin/bash"},
      {"login": "bob", "uid": 1001, "full_name": "", "home": "/home/bob", "shell": "/bin/bash"}]}})");
  // USER decides who counts as signed in: with bob set, the device's two users leave alice as the
  // single child.
  kavo_test::ScopedEnv user("USER", "bob");
  // Starts after the device has been written and before the node is built, so the call under test
  // falls within its lifetime.
  kavo_test::WatchedWrites disk({});
  const auto node = users_section();
  ASSERT_EQ(node.children.size(), 1U);
  EXPECT_EQ(node.children[0].id, "settings.user:alice");
  // Looks for the files themselves as well as for recorded flushes, so a write that one check
  // misses can still be caught by the other.
  EXPECT_FALSE(std::filesystem::exists(os_actions::users::user_file_paths().passwd));
  EXPECT_FALSE(std::filesystem::exists(os_actions::users::user_file_paths().group));
  EXPECT_TRUE(disk.flushed_on_window_thread().empty());
}

// The payload names the state to reach, not a flip. Alice is an administrator, so her action is
// labelled "Make standard user" and sends admin false; for bob, who is not, both are reversed.
TEST(UsersSection, EachUserIsOfferedTheOppositeOfWhatItHasNow) {
  struct Case {
    LocalUser user;
    std::string admin_label;
    std::string admin_payload;
    std::string autologin_label;
    std::string autologin_payload;
  };
  const std::vector<Case> cases = {
      {{"alice", "Alice", 1000, true, false, true},
       "Make standard user",
       R"({"SetAdmin":{"username":"alice","admin":false}})",
       "Disable automatic login",
       R"({"SetAutologin":{"username":"alice","enabled":false}})"},
      {{"bob", "Bob", 1001, false, false, false},
       "Make administrator",
       R"({"SetAdmin":{"username":"bob","admin":true}})",
       "Enable automatic login",
       R"({"SetAutologin":{"username":"bob","enabled":true}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user.login);
    // Taken by value on purpose: the section node is a temporary that ends with this statement, so
    // a reference to its child would dangle.
    const auto node = users_section({c.user}).children.at(0);
    std::vector<std::string> ids;
    for (const auto& action : node.actions) {
      ids.push_back(action.id);
      EXPECT_EQ(action.mode, kavo_actions::mode_effect);
      EXPECT_EQ(action.contract.tags, user_tags);
      EXPECT_TRUE(action.params.empty());
    }
    // Collected in publishing order, so this checks the sequence and the absence of further
    // actions, not just that the four ids exist.
    EXPECT_EQ(ids, (std::vector<std::string>{"set-admin", "set-autologin", "remove-keep-files", "remove-files"}));
    const auto& set_admin = *node.find_action("set-admin");
    EXPECT_EQ(set_admin.label, c.admin_label);
    // Empty arguments are enough, since the username in the payload comes from the node.
    EXPECT_EQ(set_admin.encode(ActionArgs{}), (EncodedAction{"settings.user-operation", c.admin_payload}));
    EXPECT_FALSE(set_admin.is_destructive);
    const auto& set_autologin = *node.find_action("set-autologin");
    EXPECT_EQ(set_autologin.label, c.autologin_label);
    EXPECT_EQ(set_autologin.encode(ActionArgs{}), (EncodedAction{"settings.user-operation", c.autologin_payload}));
    EXPECT_FALSE(set_autologin.is_destructive);
  }
}

// The two removals encode the same operation and differ in remove_files alone, so a mix-up between
// them would delete or keep the wrong data; both payloads are spelled out for that reason.
TEST(UsersSection, BothRemovalsAreDestructive) {
  const auto node = users_section({{"bob", "Bob", 1001, false, false, false}}).children.at(0);
  const auto& keep = *node.find_action("remove-keep-files");
  EXPECT_EQ(keep.label, "Remove account, keep files");
  EXPECT_TRUE(keep.is_destructive);
  EXPECT_EQ(keep.encode(ActionArgs{}),
            (EncodedAction{"settings.user-operation", R"({"Remove":{"username":"bob","remove_files":false}})"}));
  const auto& files = *node.find_action("remove-files");
  EXPECT_EQ(files.label, "Remove account and files");
  EXPECT_TRUE(files.is_destructive);
  EXPECT_EQ(files.encode(ActionArgs{}),
            (EncodedAction{"settings.user-operation", R"({"Remove":{"username":"bob","remove_files":true}})"}));
}

TEST(UsersSection, PublishesAtMostTheFirst256Users) {
  std::vector<LocalUser> users;
  // Makes 300 users, u1000 to u1299, with u1000 signed in. The limit is applied before the
  // signed-in user is dropped: the first 256 are u1000 to u1255, and without u1000 there are 255
  // nodes ending at u1255.
  for (std::uint64_t uid = 1000; uid < 1300; ++uid) {
    users.push_back({"u" + std::to_string(uid), "U", uid, false, uid == 1000, false});
  }
  const auto node = users_section(users);
  ASSERT_EQ(node.children.size(), 255U) << "the signed-in user counts among the first 256";
  EXPECT_EQ(node.children.back().id, "settings.user:u1255");
}

} // namespace
} // namespace settings
