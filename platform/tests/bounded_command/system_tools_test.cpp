// Where program names lead. Nothing here starts a program.

#include <bounded_command/system_tools.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

using bounded_command::ErrorKind;

namespace {

struct FakeSimTools {
  FakeSimTools() : env(std::string(bounded_command::sim_tools_variable), (dir / "sim").string()) {
    kavo_test::write_file(dir / "sim", "#!/bin/sh\nexit 0\n");
    ::chmod((dir / "sim").c_str(), 0755);
  }
  std::string path() const { return (dir / "sim").string(); }

  kavo_test::TempDir dir;
  kavo_test::ScopedEnv env;
};

} // namespace

TEST(SystemTools, ToolNamesLeadToTheSimulatedTools) {
  FakeSimTools sim;
  struct Case {
    std::string program;
    std::string tool;
  };
  std::vector<Case> cases = {
      {"systemctl", "systemctl"},
      {"pkexec", "pkexec"},
      {"/usr/bin/systemctl", "systemctl"},
      {"/usr/bin/kavo-enroll", "kavo-enroll"},
      {"/usr/libexec/kavo-home-peer-control", "kavo-home-peer-control"},
      {"kavo-model-manager", "kavo-model-manager"},
  };
  for (const auto& c : cases) {
    auto resolved = bounded_command::resolve(c.program, {"a b", "--c"});
    ASSERT_TRUE(resolved) << c.program << ": " << resolved.error().display();
    EXPECT_EQ(resolved->executable, sim.path()) << c.program;
    EXPECT_EQ(resolved->argv, (std::vector<std::string>{sim.path(), c.tool, "a b", "--c"})) << c.program;
  }
}

TEST(SystemTools, OtherNamesAreRefusedAndPathsRunAsGiven) {
  FakeSimTools sim;
  struct Case {
    std::string program;
    bool runs;
  };
  std::vector<Case> cases = {
      {"/bin/cat", true},
      {"./relative/tool", true},
      {"cat", false},
      {"sh", false},
      {"useradd", false},
      {"/usr/sbin/useradd", false},
      {"/usr/bin/nmcli", false},
      {"/usr/bin/sudo", false},
  };
  for (const auto& c : cases) {
    auto resolved = bounded_command::resolve(c.program, {"x"});
    ASSERT_EQ(resolved.has_value(), c.runs) << c.program;
    if (c.runs) {
      EXPECT_EQ(resolved->executable, c.program);
      EXPECT_EQ(resolved->argv, (std::vector<std::string>{c.program, "x"}));
    } else {
      EXPECT_EQ(resolved.error().kind, ErrorKind::unknown_tool) << c.program;
      EXPECT_EQ(resolved.error().display(), "\"" + c.program + "\" is not a tool of this device");
    }
  }
}

TEST(SystemTools, MissingSimulatedToolsAreAnErrorNotAFallback) {
  kavo_test::ScopedEnv env(std::string(bounded_command::sim_tools_variable), "/nonexistent/kavo-sim-tools");
  auto resolved = bounded_command::resolve("systemctl", {"is-active", "x"});
  ASSERT_FALSE(resolved);
  EXPECT_EQ(resolved.error().kind, ErrorKind::start_failed);
  EXPECT_EQ(resolved.error().display(),
            "the simulated system tools are missing: /nonexistent/kavo-sim-tools (named by KAVO_SIM_TOOLS) cannot be "
            "run");
}
