/*
 * Checks by table how config_root chooses its folder: an absolute XDG_CONFIG_HOME first, then HOME
 * with .config added, then no path at all.
 */
#include <settings_store/config_root.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

TEST(ConfigRoot, FollowsXdgConfigHomeThenHome) {
  struct Case {
    std::string name;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::optional<std::filesystem::path> expected;
  };
  std::vector<Case> cases = {
      {"XDG_CONFIG_HOME wins", "/x/config", "/home/ada", "/x/config/kavo"},
      {"HOME when XDG_CONFIG_HOME is unset", std::nullopt, "/home/ada", "/home/ada/.config/kavo"},
      {"an empty XDG_CONFIG_HOME is unset", "", "/home/ada", "/home/ada/.config/kavo"},
      {"a relative XDG_CONFIG_HOME is ignored", "config", "/home/ada", "/home/ada/.config/kavo"},
      {"none without either", std::nullopt, std::nullopt, std::nullopt},
      {"none with an empty HOME", std::nullopt, "", std::nullopt},
  };
  for (const auto& c : cases) {
    // Both variables are set or unset for each case, so the values of the surrounding environment
    // cannot decide a result.
    kavo_test::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    kavo_test::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(settings_store::config_root(), c.expected) << c.name;
  }
}
