#include <desktop_entry/cache.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

namespace {

using desktop_entry::DesktopEntry;

std::string entry_text(std::string_view keys) {
  return "# a comment\n[Desktop Entry]\n" + std::string(keys) + "\n[Desktop Action new]\nName=New window\n";
}

TEST(DesktopEntry, ParsesOnlyShownApplicationsWithAName) {
  struct Case {
    std::string name;
    std::string text;
    std::optional<DesktopEntry> expected;
  };
  const std::vector<Case> cases = {
      {"an application", entry_text("Type=Application\nName=Editor"), DesktopEntry{"ed", std::nullopt, "Editor"}},
      {"the untranslated name; the first of two keys",
       entry_text("Name[de]=Bearbeiter\nType = Application\nName = Editor \nName=Other"),
       DesktopEntry{"ed", std::nullopt, "Editor"}},
      {"the Flatpak id is the alternate id",
       entry_text("Type=Application\nName=Editor\nX-Flatpak=org.desk.Editor"),
       DesktopEntry{"ed", "org.desk.Editor", "Editor"}},
      {"hidden", entry_text("Type=Application\nName=Editor\nHidden=true"), std::nullopt},
      {"not shown", entry_text("Type=Application\nName=Editor\nNoDisplay=true"), std::nullopt},
      {"NoDisplay=false is shown",
       entry_text("Type=Application\nName=Editor\nNoDisplay=false"),
       DesktopEntry{"ed", std::nullopt, "Editor"}},
      {"a link", entry_text("Type=Link\nName=Editor"), std::nullopt},
      {"no type", entry_text("Name=Editor"), std::nullopt},
      {"no name", entry_text("Type=Application"), std::nullopt},
      {"an empty name", entry_text("Type=Application\nName="), std::nullopt},
      {"keys of another group only", "[Desktop Action x]\nType=Application\nName=Editor\n", std::nullopt},
      {"not a desktop entry", "\x01\x02 garbage", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktop_entry::read_entry("ed", c.text), c.expected) << c.name;
  }
}

TEST(DesktopEntry, ScanNamesEntriesByPathAndEarlierFoldersHideLaterOnes) {
  kavo_test::TempDir dir;
  const auto home = dir / "home";
  const auto system = dir / "system";
  kavo_test::write_file(home / "desk.notes.desktop", entry_text("Type=Application\nName=Notes (mine)"));
  // Hidden in the personal folder: the system's entry is not shown either.
  kavo_test::write_file(home / "desk.mail.desktop", entry_text("Type=Application\nName=Mail\nHidden=true"));
  kavo_test::write_file(system / "desk.notes.desktop", entry_text("Type=Application\nName=Notes"));
  kavo_test::write_file(system / "desk.mail.desktop", entry_text("Type=Application\nName=Mail"));
  kavo_test::write_file(system / "kde" / "konsole.desktop", entry_text("Type=Application\nName=Konsole"));
  kavo_test::write_file(system / "readme.txt", entry_text("Type=Application\nName=Readme"));

  const std::vector<DesktopEntry> expected = {
      {"desk.notes", std::nullopt, "Notes (mine)"},
      {"kde-konsole", std::nullopt, "Konsole"},
  };
  EXPECT_EQ(desktop_entry::scan({home, system, dir / "missing"}), expected);
}

TEST(DesktopEntry, CachedScanReadsTheXdgFoldersAndScansAgainAfterAChange) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_file(sandbox.data_dirs / "applications" / "desk.editor.desktop",
                        entry_text("Type=Application\nName=Editor"));
  const auto first = desktop_entry::cache::cached_scan();
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ(first->front().id, "desk.editor");
  EXPECT_EQ(desktop_entry::cache::cached_scan(), first) << "unchanged folders give the same scan";

  kavo_test::write_file(sandbox.data / "applications" / "desk.notes.desktop",
                        entry_text("Type=Application\nName=Notes"));
  const auto second = desktop_entry::cache::cached_scan();
  ASSERT_EQ(second->size(), 2u);
  EXPECT_EQ(second->front().id, "desk.notes");
}

} // namespace
