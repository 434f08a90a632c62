// The Users section of kavo-settings driven with kavo-settings-ctl on a
// fixture device whose signed-in user is listed: the user nodes of the tree,
// a role granted and an account removed as an agent asks.

#include "running_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settings_e2e;

// Alice starts as a member of wheel and as the automatic login, while bob has neither, so the
// labels of alice's actions and the change to bob have known starting points.
Json users_section() {
  return Json::parse(R"({
    "users": [
      {"login": "alice", "uid": 1000, "full_name": "Alice Liddell", "home": "/home/alice", "shell": "/bin/bash"},
      {"login": "bob", "uid": 1001, "full_name": "Bob Stone", "home": "/home/bob", "shell": "/bin/bash"},
      {"login": "me", "uid": 1002, "full_name": "Signed In", "home": "/home/me", "shell": "/bin/bash"}],
    "groups": [{"name": "wheel", "gid": 10, "members": ["alice"]}, {"name": "sudo", "gid": 27, "members": []}],
    "automatic_login": "alice"})");
}

// Searches direct children only and gives null when none has the id. The result points into
// `node`, which must outlive it.
const Json* user_node(const Json& node, const std::string& id) {
  for (const auto& entry : node["children"]) {
    if (entry["id"] == id) {
      return &entry;
    }
  }
  return nullptr;
}

// Like user_node, the result points into `node` and is null when no action has the id.
const Json* user_action(const Json& node, const std::string& id) {
  for (const auto& entry : node["actions"]) {
    if (entry["id"] == id) {
      return &entry;
    }
  }
  return nullptr;
}

TEST(UsersEndToEnd, AnAgentSeesEveryUserButItselfAndChangesThem) {
  // Must come before `settings`, whose constructor copies the environment for the program it
  // starts; "me" matches a login in the fixture.
  kavo_test::ScopedEnv user("USER", "me");
  RunningSettings settings(Json{{"users", users_section()}});
  ASSERT_TRUE(settings.serving());

  auto tree = settings.ctl({"tree", "settings.section:users"});
  ASSERT_EQ(tree.status, 0) << tree.out;
  const Json node = tree.json();
  EXPECT_EQ(user_node(node, "settings.user:me"), nullptr) << node.dump(2);
  const Json* alice = user_node(node, "settings.user:alice");
  ASSERT_NE(alice, nullptr) << node.dump(2);
  EXPECT_EQ((*alice)["type"], "settings.user");
  EXPECT_EQ((*alice)["title"], "Alice Liddell");
  // The label names what the action would do next: alice is already in wheel, so it offers to take
  // the role away.
  EXPECT_EQ((*user_action(*alice, "set-admin"))["label"], "Make standard user");
  EXPECT_EQ((*user_action(*alice, "set-autologin"))["label"], "Disable automatic login");
  EXPECT_EQ((*user_action(*alice, "remove-keep-files"))["label"], "Remove account, keep files");
  EXPECT_EQ((*user_action(*alice, "remove-keep-files"))["destructive"], true);
  EXPECT_EQ((*user_action(*alice, "remove-files"))["label"], "Remove account and files");
  EXPECT_EQ((*user_action(*alice, "remove-files"))["destructive"], true);
  EXPECT_EQ((*user_action(*alice, "set-admin"))["tags"], (Json{"device-local", "users", "live-account"}));

  auto granted = settings.ctl({"invoke", "settings.user:bob", "set-admin"});
  EXPECT_EQ(granted.status, 0) << granted.out;
  EXPECT_EQ(granted.json()["outcome"], "succeeded");
  EXPECT_EQ(granted.json()["message"], "User account updated.");
  // The fixture's wheel group has gid 10 and alice as its member, so adding bob gives
  // "wheel:x:10:alice,bob"; the newline makes sure that bob ends the list.
  EXPECT_NE(kavo_test::read_file(settings.system_file("/etc/group")).find("wheel:x:10:alice,bob\n"), std::string::npos);
  auto again = settings.ctl({"tree", "settings.section:users"});
  // Uses a freshly fetched tree, as `node` still holds the answer from before the change. The
  // temporary document lives until the end of this statement, so the pointers into it stay valid.
  EXPECT_EQ((*user_action(*user_node(again.json(), "settings.user:bob"), "set-admin"))["label"], "Make standard user");

  auto removed = settings.ctl({"invoke", "settings.user:bob", "remove-files"});
  EXPECT_EQ(removed.json()["outcome"], "succeeded") << removed.out;
  EXPECT_EQ(user_node(settings.ctl({"tree", "settings.section:users"}).json(), "settings.user:bob"), nullptr);
  // Tells this removal apart from "remove-keep-files", which would also take bob out of the tree.
  EXPECT_EQ(settings.device()["users"]["removed_users"][0]["files_removed"], true);
}

} // namespace
