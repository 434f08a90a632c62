/*
 * Checks how workspaces named in the desktop's state file are merged with the ids bound in the
 * relay configuration. The state text is written under a sandboxed configuration folder, a relay
 * configuration is built from a list of ids, and the joined list is compared whole, so order
 * counts as well as content. Further tests cover a process without a configuration folder and the
 * replication mode read from the bindings.
 */
#include "mesh_workspaces/workspace_entries.hpp"

#include <kavo_test/temp_dir.hpp>
#include <settings_store/config_root.hpp>

#include <gtest/gtest.h>

namespace {

using namespace settings;

// Makes one fully replicated binding per id and keeps the given order, which matters where the
// first binding decides.
kavo_relay::RelayConfig bound_to(std::vector<std::uint64_t> ids) {
  kavo_relay::RelayConfig config;
  for (auto id : ids) {
    config.workspaces.push_back({kavo_relay::replication::Full{}, {}, id, false});
  }
  return config;
}

TEST(WorkspaceEntries, JoinTheStateFileAndTheBindingsByNameThenId) {
  kavo_test::XdgSandbox sandbox;
  const auto room_id = *kavo_relay::room_workspace_id("!team:example.org");
  struct Case {
    std::string name;
    std::string state;
    std::vector<std::uint64_t> bound;
    std::vector<WorkspaceEntry> expected;
  };
  // Equal names are ordered by id, so Beta 3 precedes Beta 7. Team takes the id derived from its
  // room and not the 5 beside it. An entry with an id but no name is called "Workspace". Id 9 is
  // both in the file and bound, yet appears once, under its file name.
  const std::vector<Case> cases = {
      {"alike names by id",
       R"({"workspaces":[{"name":"Beta","id":7},{"name":"Alpha","id":9},{"name":"Beta","id":3}]})",
       {},
       {{"Alpha", 9}, {"Beta", 3}, {"Beta", 7}}},
      {"a room names the id; a rejected room falls back to the id or is skipped",
       R"({"workspaces":[{"name":"Team","room":"!team:example.org","id":5},{"name":"Empty","room":""},
                         {"name":"Kept","room":"","id":11},{"id":12},{"name":"No id"},"not an object"]})",
       {},
       {{"Kept", 11}, {"Team", room_id}, {"Workspace", 12}}},
      {"bindings not in the file are appended",
       R"({"workspaces":[{"name":"Alpha","id":9}]})",
       {9, 4},
       {{"Alpha", 9}, {"Workspace 4", 4}}},
      {"a broken file leaves the bindings", R"({"workspaces":[)", {8}, {{"Workspace 8", 8}}},
      {"another shape leaves the bindings", R"({"workspaces":{"id":1}})", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::write_file(*workspace_state_path(), c.state);
    EXPECT_EQ(load_workspace_entries(bound_to(c.bound)), c.expected);
  }
  EXPECT_EQ(*workspace_state_path(), sandbox.config / "kavo" / "state.json");
}

TEST(WorkspaceEntries, WithoutAConfigurationFolderNoFileIsRead) {
  // A "state.json" in the working folder is not the desktop's.
  kavo_test::TempDir cwd;
  kavo_test::write_file(cwd.path() / "state.json", R"({"workspaces":[{"name":"Stray","id":1}]})");
  const auto previous = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is put back at the end, before the
  // temporary directory is destroyed. With both variables unset, a relative "state.json" would
  // resolve to the stray file.
  std::filesystem::current_path(cwd.path());
  kavo_test::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  kavo_test::ScopedEnv home("HOME", std::nullopt);
  EXPECT_FALSE(workspace_state_path());
  EXPECT_EQ(load_workspace_entries(bound_to({2})), (std::vector<WorkspaceEntry>{{"Workspace 2", 2}}));
  std::filesystem::current_path(previous);
}

TEST(WorkspaceEntries, TheCurrentReplicationIsTheFirstBindingsOrOnDemand) {
  // Without bindings the answer is on demand; any full binding in first place changes it.
  EXPECT_EQ(current_replication(kavo_relay::RelayConfig{}),
            kavo_relay::ReplicationMode(kavo_relay::replication::OnDemand{}));
  EXPECT_EQ(current_replication(bound_to({1, 2})), kavo_relay::ReplicationMode(kavo_relay::replication::Full{}));
}

} // namespace
