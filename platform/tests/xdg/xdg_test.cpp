/*
 * Checks how the base folders are derived from the environment, and that the settings and account
 * roots build on the config folder. Each test sets the variables through ScopedEnv objects and
 * then calls the functions, so the guards have to stay alive until the expectations have run.
 */
#include <accounts/config_root.hpp>
#include <settings_store/config_root.hpp>
#include <xdg/xdg.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

namespace {

struct Case {
  std::string name;
  // Given to both XDG_CONFIG_HOME and XDG_STATE_HOME, so one row tests both lookups; nullopt
  // stands for an unset variable, while "" is set but empty.
  std::optional<std::string> variable;
  std::optional<std::string> home;
  std::optional<std::filesystem::path> config;
  std::optional<std::filesystem::path> state;
};

TEST(Xdg, BaseFoldersFollowTheVariableThenHome) {
  std::vector<Case> cases = {
      {"the variable wins", "/x/base", "/home/ada", "/x/base", "/x/base"},
      {"HOME when the variable is unset", std::nullopt, "/home/ada", "/home/ada/.config", "/home/ada/.local/state"},
      {"an empty variable is unset", "", "/home/ada", "/home/ada/.config", "/home/ada/.local/state"},
      {"a relative variable is ignored", "base", "/home/ada", "/home/ada/.config", "/home/ada/.local/state"},
      {"none without either", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"none with an empty HOME", std::nullopt, "", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    kavo_test::ScopedEnv config("XDG_CONFIG_HOME", c.variable);
    kavo_test::ScopedEnv state("XDG_STATE_HOME", c.variable);
    kavo_test::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(xdg::config_home(), c.config) << c.name;
    EXPECT_EQ(xdg::state_home(), c.state) << c.name;
  }
}

TEST(Xdg, DataDirsAreTheAbsoluteFoldersOfTheVariableElseTheSystemOnes) {
  struct DirsCase {
    std::optional<std::string> variable;
    std::vector<std::filesystem::path> expected;
  };
  // The fallback pair in its expected order; vectors compare element by element, so swapped
  // folders would fail.
  const std::vector<std::filesystem::path> system = {"/usr/local/share", "/usr/share"};
  const std::vector<DirsCase> cases = {
      {"/opt/share:/x/share/", {"/opt/share", "/x/share/"}},
      {"relative::/x/share", {"/x/share"}},
      {std::nullopt, system},
      {"", system},
      {"relative", system},
  };
  // Relative and empty entries are dropped one by one: "relative::/x/share" leaves only
  // "/x/share". The system pair is expected when no absolute entry is left.
  for (const auto& c : cases) {
    kavo_test::ScopedEnv dirs("XDG_DATA_DIRS", c.variable);
    EXPECT_EQ(xdg::data_dirs(), c.expected) << c.variable.value_or("(unset)");
  }
}

TEST(Xdg, TheSettingsAndAccountRootsAreKavoUnderTheConfigHome) {
  kavo_test::ScopedEnv config("XDG_CONFIG_HOME", "/x/config");
  EXPECT_EQ(settings_store::config_root(), std::filesystem::path("/x/config/kavo"));
  EXPECT_EQ(accounts::config_root(), std::filesystem::path("/x/config/kavo"));
  // Shadows the value set above in the same scope. Locals are destroyed in reverse order, so this
  // guard ends before the one it covers.
  kavo_test::ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
  kavo_test::ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(settings_store::config_root(), std::nullopt);
  EXPECT_EQ(accounts::config_root(), std::nullopt);
}

} // namespace
