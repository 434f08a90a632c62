/*
 * Pins the order in which identity_root picks a folder: KAVO_IDENTITY_ROOT if set and not empty,
 * then the system folder if it holds a device directory, then kavo under XDG_DATA_HOME. When none
 * of these is usable it returns an error, and load_device_signing_key shows the same text. The
 * environment guards are scoped, so their nesting decides which values a check sees.
 */
#include "identity/identity_root.hpp"

#include "identity/identity_files.hpp"

#include <kavo_test/temp_dir.hpp>
#include <os_actions/system_path.hpp>

#include <gtest/gtest.h>

namespace {

using settings::identity_root;

TEST(IdentityRoot, TheVariableThenTheSystemFolderThenTheDataFolder) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::ScopedEnv data("XDG_DATA_HOME", (sandbox.dir.path() / "data").string());
  const auto system_root = os_actions::system_path("/var/lib/kavo");
  {
    kavo_test::ScopedEnv unset("KAVO_IDENTITY_ROOT", std::nullopt);
    EXPECT_EQ(identity_root(), sandbox.dir.path() / "data" / "kavo") << "no system identity";
    // A plain file named device must not select the system folder; the directory made below at the
    // same path must.
    kavo_test::write_file(system_root / "device", "a file is not the folder");
    EXPECT_EQ(identity_root(), sandbox.dir.path() / "data" / "kavo");
    std::filesystem::remove(system_root / "device");
    std::filesystem::create_directories(system_root / "device");
    EXPECT_EQ(identity_root(), system_root);
  }
  {
    kavo_test::ScopedEnv set("KAVO_IDENTITY_ROOT", "/srv/identity");
    EXPECT_EQ(identity_root(), std::filesystem::path("/srv/identity")) << "the variable wins over the system folder";
  }
  kavo_test::ScopedEnv empty("KAVO_IDENTITY_ROOT", "");
  EXPECT_EQ(identity_root(), system_root) << "an empty variable names no folder";
}

TEST(IdentityRoot, WithoutADataFolderThereIsNoneAndNothingIsReadRelativeToTheWorkingFolder) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::ScopedEnv unset("KAVO_IDENTITY_ROOT", std::nullopt);
  kavo_test::ScopedEnv no_home("HOME", std::nullopt);
  // A relative XDG_DATA_HOME has to count as unset, and with HOME gone as well there is no other
  // user folder to fall back on.
  for (std::optional<std::string> data : {std::optional<std::string>(), std::optional<std::string>("relative/data")}) {
    SCOPED_TRACE(data.value_or("XDG_DATA_HOME unset"));
    kavo_test::ScopedEnv data_env("XDG_DATA_HOME", data);
    auto root = identity_root();
    ASSERT_FALSE(root) << *root;
    EXPECT_EQ(root.error(), settings::no_identity_root_error);
    auto key = settings::load_device_signing_key();
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().display(), settings::no_identity_root_error);
  }
  // The device's own folder needs no user folder.
  const auto system_root = os_actions::system_path("/var/lib/kavo");
  std::filesystem::create_directories(system_root / "device");
  EXPECT_EQ(identity_root(), system_root);
}

} // namespace
