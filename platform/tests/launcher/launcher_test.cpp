/*
 * Checks how installed packages are listed and their manifests read, with a simulated device
 * standing in for the real registry. Each test writes a device.json into its own sandbox and then
 * calls the launcher functions, which answer from that file. Packages come from its launcher
 * section, and scripted failures from its faults section. The file must therefore be written
 * before the first call.
 */
#include <launcher/manifest.hpp>
#include <launcher/registry.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <algorithm>

using sim::Json;

namespace {

class Launcher : public ::testing::Test {
protected:
  // Replaces the whole device file, so a second call in the same test drops the earlier packages
  // and faults. Faults map an operation name to the error text it must return; by default there
  // are none.
  void load(const Json& launcher, const Json& faults = Json::object()) {
    kavo_test::write_file(sandbox.state / "kavo" / "device.json",
                          Json{{"launcher", launcher}, {"faults", faults}}.dump(2));
  }

  kavo_test::XdgSandbox sandbox;
};

// Three entries, one for each case: an app with a full manifest, a package whose manifest is a
// plain string and so cannot be read, and a service with neither display name nor program. Empty
// values are spelled Json::array() and Json::object() so that their JSON type is certain.
const Json two_packages = {
    {"packages",
     {
         {{"package_id", "so.kavo.photos"},
          {"manifest_location", "/pkg/photos.json"},
          {"manifest",
           {{"kind", "app"},
            {"app_id", "so.kavo.Photos"},
            {"display_name", "Photos"},
            {"entrypoint", {{"gui_bin", "/usr/bin/kavo-photos"}}},
            {"file_extensions", {"png", "jpg"}},
            {"mime_types", {"image/png"}},
            {"url_schemes", Json::array()}}}},
         {{"package_id", "so.kavo.broken"}, {"manifest_location", "/pkg/broken.json"}, {"manifest", "unreadable"}},
         {{"package_id", "so.kavo.daemon"},
          {"manifest_location", "/pkg/daemon.json"},
          {"manifest", {{"kind", "service"}, {"entrypoint", Json::object()}}}},
     }},
};

} // namespace

TEST_F(Launcher, ListsPackagesInRegistryOrderAndReadsTheirManifests) {
  load(two_packages);
  auto installed = launcher::registry::list_installed();
  ASSERT_TRUE(installed) << installed.error();
  // The broken package is still listed, since listing does not depend on its manifest being
  // readable.
  EXPECT_EQ(*installed,
            (std::vector<launcher::registry::InstalledPackage>{{"so.kavo.photos", "/pkg/photos.json"},
                                                               {"so.kavo.broken", "/pkg/broken.json"},
                                                               {"so.kavo.daemon", "/pkg/daemon.json"}}));

  auto photos = launcher::manifest::read_manifest("/pkg/photos.json");
  ASSERT_TRUE(photos) << photos.error();
  EXPECT_EQ(photos->package_id, "so.kavo.photos");
  EXPECT_EQ(photos->kind, "app");
  EXPECT_EQ(photos->app_id, "so.kavo.Photos");
  EXPECT_EQ(photos->display_name, "Photos");
  EXPECT_EQ(photos->entrypoint.gui_bin(), "/usr/bin/kavo-photos");
  EXPECT_EQ(photos->file_extensions, (std::vector<std::string>{"png", "jpg"}));
  EXPECT_EQ(photos->mime_types, (std::vector<std::string>{"image/png"}));

  auto daemon = launcher::manifest::read_manifest("/pkg/daemon.json");
  ASSERT_TRUE(daemon);
  EXPECT_EQ(daemon->kind, "service");
  // Missing optional fields come back as nullopt instead of failing the read.
  EXPECT_EQ(daemon->entrypoint.gui_bin(), std::nullopt);
  EXPECT_EQ(daemon->display_name, std::nullopt);
}

TEST_F(Launcher, UnknownOrUnreadableManifestsAndScriptedFaultsAreErrors) {
  load(two_packages);
  EXPECT_FALSE(launcher::manifest::read_manifest("/pkg/nowhere.json"));
  auto broken = launcher::manifest::read_manifest("/pkg/broken.json");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "the manifest at /pkg/broken.json cannot be read");

  // The same packages now carry faults, so a path that read well before must fail with the
  // scripted text. This works only because the device file is consulted again after it changes.
  load(two_packages, {{"launcher.list_installed", "registry locked"}, {"launcher.read_manifest", "disk error"}});
  EXPECT_EQ(launcher::registry::list_installed().error(), "registry locked");
  EXPECT_EQ(launcher::manifest::read_manifest("/pkg/photos.json").error(), "disk error");
}

TEST_F(Launcher, DisplayNameFallsBackToThePackageId) {
  load(two_packages);
  EXPECT_EQ(launcher::registry::display_name_for_package_id("so.kavo.photos"), "Photos");
  // The fallback covers three causes: a manifest without a display name, one that cannot be read,
  // and a package that is not in the registry.
  EXPECT_EQ(launcher::registry::display_name_for_package_id("so.kavo.daemon"), "so.kavo.daemon");
  EXPECT_EQ(launcher::registry::display_name_for_package_id("so.kavo.broken"), "so.kavo.broken");
  EXPECT_EQ(launcher::registry::display_name_for_package_id("so.kavo.absent"), "so.kavo.absent");
}

TEST_F(Launcher, TheDefaultDeviceInstallsTheKeyboardServiceWithAGraphicalProgram) {
  // Only the launcher section of the default device is copied, so the test depends on nothing else
  // in it.
  kavo_test::write_file(sandbox.state / "kavo" / "device.json",
                        Json{{"launcher", sim::default_document()["launcher"]}}.dump());
  auto installed = launcher::registry::list_installed();
  ASSERT_TRUE(installed);
  auto osk = std::ranges::find(*installed, "so.kavo.osk", &launcher::registry::InstalledPackage::package_id);
  ASSERT_NE(osk, installed->end());
  auto manifest = launcher::manifest::read_manifest(osk->manifest_location);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->kind, "service");
  // A service may have a graphical program: kind and gui_bin are independent.
  EXPECT_TRUE(manifest->entrypoint.gui_bin());
}
