/*
 * Checks which apps the notification settings list and under what name and id. Installed packages
 * come from a simulated device file, desktop entries from sandboxed data folders and stored rules
 * from the preferences; the collector merges them into one sorted list. The sandbox has to exist
 * before the files are written, and the files before the collector runs. The last test follows a
 * rule with an invalid id through load and save.
 */
#include "pane_lists/notification_apps.hpp"

#include "model/notifications/app_id.hpp"
#include "prefs/settings_document.hpp"

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

namespace settings {
namespace {

using sim::Json;

// The length is counted in bytes, with 160 accepted and 161 refused. The accented letter is two
// bytes outside ASCII, so it fails the character rule.
TEST(NotificationApps, AnAppIdIsOneTo160BytesOfLettersDigitsDashDotAndUnderscore) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"desk.editor", true},
      {"org.Desk_Editor-2", true},
      {std::string(160, 'a'), true},
      {std::string(161, 'a'), false},
      {"", false},
      {"desk editor", false},
      {"a/b", false},
      {"caf\xc3\xa9", false},
      {"desk:editor", false},
  };
  for (const auto& [id, valid] : cases) {
    EXPECT_EQ(is_valid_app_id(id), valid) << id;
  }
}

// The manifest can be any JSON value, which lets a test list a package whose manifest is a plain
// string instead of an object.
Json listed_package(const std::string& id, Json manifest) {
  return {{"package_id", id}, {"manifest_location", "/pkg/" + id}, {"manifest", std::move(manifest)}};
}

Json listed_gui_app(const std::string& app_id, std::optional<std::string> name) {
  Json manifest = {{"kind", "app"}, {"app_id", app_id}, {"entrypoint", {{"gui_bin", "/usr/bin/app"}}}};
  if (name) {
    manifest["display_name"] = *name;
  }
  return manifest;
}

void write_desktop_entry(const std::filesystem::path& folder, const std::string& file, const std::string& keys) {
  kavo_test::write_file(folder / "applications" / file, "[Desktop Entry]\nType=Application\n" + keys + "\n");
}

// Names sort by bytes, so "Zed" comes before "atom", and the two "Mail" entries are ordered by id.
// The registry's "Editor" wins over the desktop entry's name for the same id, X-Flatpak replaces
// the id taken from the file name, and a package with an empty app_id is listed under its package
// id. The service, the invalid id and the string manifest drop out.
TEST(NotificationApps, ListsRegistryAppsThenDesktopEntriesThenStoredRulesByNameThenId) {
  kavo_test::XdgSandbox sandbox;
  const Json packages = Json::array({
      listed_package("pkg.anon", listed_gui_app("", std::nullopt)),
      listed_package("pkg.daemon", {{"kind", "service"}, {"app_id", "so.Daemon"}, {"entrypoint", Json::object()}}),
      listed_package("pkg.editor", listed_gui_app("desk.editor", "Editor")),
      listed_package("pkg.bad", listed_gui_app("bad id", "Bad")),
      listed_package("pkg.zed", listed_gui_app("dev.zed", "Zed")),
      listed_package("pkg.broken", "unreadable"),
  });
  kavo_test::write_device(sandbox, Json{{"launcher", {{"packages", packages}}}}.dump());
  write_desktop_entry(sandbox.data_dirs, "desk.editor.desktop", "Name=Text Editor (system)");
  write_desktop_entry(sandbox.data_dirs, "atom.desktop", "Name=atom");
  write_desktop_entry(sandbox.data_dirs, "org.flat.Chat.desktop", "Name=Chat\nX-Flatpak=org.flat.Chat2");
  write_desktop_entry(sandbox.data, "mail.b.desktop", "Name=Mail");
  write_desktop_entry(sandbox.data, "mail.a.desktop", "Name=Mail");

  NotificationPrefs prefs;
  // The first key is not a valid id and is left out, the second has no app and is listed by its
  // id, and the third must not add a second "atom".
  prefs.per_app["a/b"] = {};
  prefs.per_app["gone.app"] = {};
  prefs.per_app["atom"] = {};

  const std::vector<NotificationAppEntry> expected = {
      {"org.flat.Chat2", "Chat"},
      {"desk.editor", "Editor"},
      {"mail.a", "Mail"},
      {"mail.b", "Mail"},
      {"dev.zed", "Zed"},
      {"atom", "atom"},
      {"gone.app", "gone.app"},
      {"pkg.anon", "pkg.anon"},
  };
  EXPECT_EQ(collect_notification_apps(prefs), expected);
}

TEST(NotificationApps, AnInvalidStoredRuleIsNotListedButStaysInTheFile) {
  kavo_test::XdgSandbox sandbox;
  // With the registry failing and no desktop entries written, the stored rule is the one possible
  // source of an entry.
  kavo_test::write_device(sandbox, R"({"faults": {"launcher.list_installed": "registry gone"}})");
  SettingsPrefs prefs;
  prefs.notifications.per_app["a/b"].banners = false;
  ASSERT_TRUE(prefs.save());

  const auto loaded = SettingsPrefs::load();
  EXPECT_TRUE(collect_notification_apps(loaded.notifications).empty());
  // Changing another setting and saving again shows that the rule survives a full load and save,
  // not just the first write.
  auto saved = loaded;
  saved.notifications.show_banners = false;
  ASSERT_TRUE(saved.save());
  EXPECT_EQ(SettingsPrefs::load().notifications.per_app.at("a/b").banners, false);
}

} // namespace
} // namespace settings
