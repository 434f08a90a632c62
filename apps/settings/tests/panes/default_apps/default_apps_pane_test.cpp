// The Apps & Files pane driven frame by frame on a state document: what its
// first sync publishes and stores, what it takes from its dropdowns and from
// agents, and what it writes to "default-apps.json".

#include "panes/default_apps/default_apps_pane.hpp"

#include "actions/settings_action_encoding.hpp"
#include "actions/state_values.hpp"
#include "pane_lists/default_app_candidates.hpp"
#include "panes/frame/save_failure.hpp"

#include <file_writer/file_writer.hpp>
#include <kavo_test/device.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/setting_failure.hpp>
#include <logging/log.hpp>
#include <sim/device_store.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using desktop_policy::defaults::AppCandidate;
using desktop_policy::defaults::PersonalDefaults;
using desktop_policy::defaults::ResourceKind;
using kavo_ui::ObjId;
using Texts = std::vector<std::string>;

// For keys known to be good: value() throws on one that does not parse, which fails the test at
// once.
ResourceKind kind(std::string_view key) {
  return ResourceKind::from_key(key).value();
}

// The place in the state document, spelled with dots. The same kind is "ext:pdf" in the stored
// file and "personal-default.ext:pdf" as a widget id.
constexpr std::string_view pdf_key = "default_apps.ext.pdf";
// The two applications share a name, so only the id after the dash tells these labels apart.
constexpr std::string_view first_viewer = "Viewer — so.a.Viewer";
constexpr std::string_view second_viewer = "Viewer — so.b.Viewer";

class DefaultAppsPaneTest : public ::testing::Test {
protected:
  // The sandbox member is already built when this body runs, so the device goes into it and is in
  // place before a test opens a pane.
  DefaultAppsPaneTest() {
    // The device names no defaults of its own: the first handler resolves.
    kavo_test::write_device(sandbox, R"({"default_apps": {"defaults": {}}})");
  }

  // An empty list stands for the two viewers, so a test of a page without kinds passes an
  // application that declares none. The stored defaults are read here, which means a test must
  // write its file before calling this.
  PersonalAppsPane open(std::vector<AppCandidate> list = {}) {
    if (list.empty()) {
      list = viewers;
    }
    return PersonalAppsPane(std::move(list), PersonalDefaults::load());
  }
  // Each frame gets a new context while the document stays the same, so what one frame leaves in
  // the document is what the next one finds.
  void sync(PersonalAppsPane& pane, int frames = 1) {
    for (int frame = 0; frame < frames; ++frame) {
      kavo_ui::SyncContext context;
      pane.sync(document, context);
    }
  }
  // Writes to the edit control as the dropdown does, not to the setting itself. The pane needs two
  // frames for it: one to dispatch the choice, one to store it.
  void choose(std::string_view key, std::string_view label) {
    ASSERT_TRUE(document.put(ObjId::root(), edit_control_id(key), label));
  }
  // Writes the setting's own key, the way an agent's value arrives. This skips the dispatch, so a
  // single frame is enough to store it.
  void record(std::string_view key, std::string_view text) { ASSERT_TRUE(document.put(ObjId::root(), key, text)); }
  std::filesystem::path file() const { return sandbox.config / "kavo" / "default-apps.json"; }
  void store(const std::string& defaults) { kavo_test::write_file(file(), R"({"defaults": )" + defaults + "}"); }
  // Reads the file's choice afresh. Tests compare it with the pane's own defaults to tell a choice
  // taken in memory from one that reached the disk.
  std::optional<std::string> stored(std::string_view key) const { return PersonalDefaults::load().choice(kind(key)); }
  // Zero when there is no file. Comparing the number before and after shows a file replaced by a
  // new one even if the content is equal.
  ino_t stored_inode() const {
    struct stat info {};
    return ::stat(file().c_str(), &info) == 0 ? info.st_ino : 0;
  }

  kavo_test::XdgSandbox sandbox;
  // Shared by the test and the pane: choices go in through it and the pane's published labels come
  // back out.
  kavo_ui::StateDocument document;
  // Declared out of order: the pane lists them by name, then id.
  const std::vector<AppCandidate> viewers = {
      {"so.b.Viewer", "Viewer", {kind("ext:pdf")}},
      {"so.a.Viewer", "Viewer", {kind("ext:pdf"), kind("ext:tar.gz")}},
  };
};

// Builds a new page from the pane's present state, so call it after the frames whose effect is to
// be seen.
Texts page_texts(const PersonalAppsPane& pane) {
  return kavo_test::page_texts(*pane.fresh_page(), {false, true});
}

TEST_F(DefaultAppsPaneTest, WithoutADeclaredKindThePageSaysSo) {
  auto pane = open({{"so.Terminal", "Terminal", {}}});
  const Texts texts = page_texts(pane);
  EXPECT_EQ(texts,
            (Texts{"Personal",
                   "Applies to",
                   "Your identity on every device",
                   "A workspace may set a shared choice. In Workspace Settings you can follow it, return to this "
                   "personal choice, or select a different app for that workspace.",
                   "Open files and links with",
                   "No installed application currently declares a supported file or link type. Defaults appear "
                   "here as apps are installed."}));
  // Three frames give a dispatch and a store time to happen, so the absent file is not just a save
  // still to come.
  sync(pane, 3);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(DefaultAppsPaneTest, ApplicationsOfOneNameAppearInIdOrderEachLabelledWithItsId) {
  auto pane = open();
  auto page = pane.fresh_page();
  auto* pdf = kavo_test::find_widget<kavo_ui::Dropdown>(*page, "personal-default.ext:pdf");
  ASSERT_NE(pdf, nullptr);
  // The viewer with id so.a comes first although it was declared second, because equal names fall
  // back to the id.
  EXPECT_EQ(pdf->options(), (Texts{std::string(first_viewer), std::string(second_viewer)}));
  EXPECT_EQ(kavo_test::shown_choice(*pdf), first_viewer);
  const Texts texts = page_texts(pane);
  EXPECT_TRUE(kavo_test::shows(texts, ".pdf files"));
  EXPECT_TRUE(kavo_test::shows(texts, ".tar.gz files"));
  // "tar.gz" is one kind of its own and gets its own list.
  EXPECT_NE(kavo_test::find_widget<kavo_ui::Dropdown>(*page, "personal-default.ext:tar.gz"), nullptr);
}

TEST_F(DefaultAppsPaneTest, OpeningShowsTheResolvedApplicationOfAKindWithoutAChoiceAndStoresNothing) {
  auto pane = open();
  sync(pane);
  EXPECT_EQ(state_text_at(document, pdf_key), first_viewer);
  sync(pane, 2);
  EXPECT_FALSE(std::filesystem::exists(file()));
  // The resolved application is only shown. It must not become a personal choice, or a later
  // change of the resolved default would no longer reach this person.
  EXPECT_EQ(pane.personal_defaults().choice(kind("ext:pdf")), std::nullopt);
  EXPECT_EQ(state_text_at(document, pdf_key), first_viewer);
  EXPECT_EQ(state_text_at(document, edit_control_id(pdf_key)), first_viewer) << "the dropdown shows it as its choice";

  choose(pdf_key, first_viewer);
  sync(pane, 2);
  EXPECT_FALSE(std::filesystem::exists(file())) << "choosing what is shown changes nothing";
}

TEST_F(DefaultAppsPaneTest, OpeningWithAListedChoiceOnlyCopiesItToTheDropdown) {
  store(R"({"ext:pdf": "so.b.Viewer", "ext:tar.gz": "so.a.Viewer"})");
  // Taken before the pane opens, so that a rewrite during the very first frame is noticed too.
  const ino_t before = stored_inode();
  auto pane = open();
  sync(pane, 3);
  EXPECT_EQ(state_text_at(document, pdf_key), second_viewer);
  EXPECT_EQ(state_text_at(document, edit_control_id(pdf_key)), second_viewer);
  EXPECT_EQ(stored_inode(), before);
}

TEST_F(DefaultAppsPaneTest, AChoiceIsDispatchedInOneFrameAndStoredInTheNext) {
  logging::Capture log;
  // A file that does not parse is kept beside the one that replaces it.
  kavo_test::write_file(file(), "{broken");
  auto pane = open();
  sync(pane, 3);
  ASSERT_EQ(kavo_test::read_file(file()), "{broken") << "opening the page writes nothing";

  choose(pdf_key, second_viewer);
  sync(pane);
  // After one frame the action is dispatched and the label published, but the pane's defaults
  // still hold no choice; the next frame stores it.
  EXPECT_EQ(*pane.actions().last_action, encode_settings_action(settings_action::set_text(pdf_key, second_viewer)));
  EXPECT_EQ(state_text_at(document, pdf_key), second_viewer);
  EXPECT_EQ(pane.personal_defaults().choice(kind("ext:pdf")), std::nullopt);
  sync(pane);
  EXPECT_EQ(pane.personal_defaults().choice(kind("ext:pdf")), "so.b.Viewer");
  EXPECT_EQ(stored("ext:pdf"), "so.b.Viewer");

  int kept = 0;
  // The kept file's name has a suffix the test does not know, so the folder is searched by prefix.
  for (const auto& entry : std::filesystem::directory_iterator(file().parent_path())) {
    if (entry.path().filename().string().starts_with("default-apps.json.invalid-")) {
      EXPECT_EQ(kavo_test::read_file(entry.path()), "{broken");
      ++kept;
    }
  }
  // Exactly one copy: storing the choice keeps the broken file once.
  EXPECT_EQ(kept, 1);
}

TEST_F(DefaultAppsPaneTest, AnAgentsLabelIsTakenAndAStrayOneDoesNotLockTheDropdown) {
  auto pane = open();
  sync(pane, 3);
  record(pdf_key, second_viewer);
  sync(pane);
  EXPECT_EQ(stored("ext:pdf"), "so.b.Viewer");
  EXPECT_EQ(state_text_at(document, edit_control_id(pdf_key)), second_viewer);

  // No installed application has this label. The pane must put the stored choice back in both
  // places, the setting and the edit control.
  record(pdf_key, "Nothing — so.none");
  sync(pane);
  EXPECT_EQ(state_text_at(document, pdf_key), second_viewer);
  EXPECT_EQ(state_text_at(document, edit_control_id(pdf_key)), second_viewer);
  EXPECT_EQ(stored("ext:pdf"), "so.b.Viewer");

  // A person's choice right after the stray label still goes through in the usual two frames.
  choose(pdf_key, first_viewer);
  sync(pane, 2);
  EXPECT_EQ(stored("ext:pdf"), "so.a.Viewer");
}

// The line stands in the description of the row whose choice failed, under
// the list the person used; the list shows the resolved application again
// as its choice.
TEST_F(DefaultAppsPaneTest, AFailedSaveIsLoggedOnceShownInTheChosenRowAndTheNextChangeSavesAgain) {
  // A folder at the file's own path makes every save fail until it is removed further down.
  std::filesystem::create_directories(file());
  logging::Capture log;
  auto pane = open();
  sync(pane, 3);
  EXPECT_TRUE(log.with_message("failed to persist default apps").empty()) << "opening the page writes nothing";
  EXPECT_EQ(pane.shown_status(), std::nullopt);

  choose(pdf_key, second_viewer);
  sync(pane, 2);
  const auto warnings = log.with_message("failed to persist default apps");
  ASSERT_EQ(warnings.size(), 1u);
  // Needed before the error text is dereferenced to build the expected line.
  ASSERT_NE(warnings[0].field("error"), nullptr);
  EXPECT_EQ(pane.personal_defaults().choice(kind("ext:pdf")), std::nullopt) << "nothing is stored";
  // Nothing was stored, so the list goes back to the first handler, so.a.Viewer.
  EXPECT_EQ(state_text_at(document, pdf_key), first_viewer);
  EXPECT_EQ(state_text_at(document, edit_control_id(pdf_key)), first_viewer)
      << "the dropdown shows the resolved application as its choice, not a placeholder";
  const std::string line = std::string(setting_not_saved_prefix) + *warnings[0].field("error");
  EXPECT_EQ(pane.shown_status(), line);
  // The same line is also left in the document, where it can be taken without looking at the page.
  EXPECT_EQ(kavo_ui::take_setting_failure(document), line);
  const Texts texts = page_texts(pane);
  const auto row = std::ranges::find(texts, ".pdf files");
  // The row's label, its list's choice, then what stands under them.
  ASSERT_GT(std::distance(row, texts.end()), 2);
  // If ".pdf files" is text 5, its choice is 6 and the line is 7. The distance check above keeps
  // this step inside the vector.
  EXPECT_EQ(*std::next(row, 2), line) << "the line stands under the chosen list";
  EXPECT_EQ(std::ranges::count(texts, line), 1);
  const auto other = std::ranges::find(texts, ".tar.gz files");
  ASSERT_GT(std::distance(other, texts.end()), 2);
  // The other row keeps its usual description, so the failure is tied to the list that was used.
  EXPECT_EQ(*std::next(other, 2), "Your choice follows you unless this workspace chooses another app.");

  std::filesystem::remove(file());
  // The edit control was set back to the first viewer, so the same choice counts as a change again
  // and is tried anew.
  choose(pdf_key, second_viewer);
  sync(pane, 2);
  EXPECT_EQ(log.with_message("failed to persist default apps").size(), 1u);
  EXPECT_EQ(stored("ext:pdf"), "so.b.Viewer");
  EXPECT_EQ(stored("ext:tar.gz"), std::nullopt);
  EXPECT_EQ(pane.shown_status(), std::nullopt) << "the line goes after a save";
  EXPECT_FALSE(kavo_test::shows(page_texts(pane), line));
}

TEST_F(DefaultAppsPaneTest, AWriteThatFailsAfterTheChoiceWasTakenPutsTheStoredChoiceBack) {
  store(R"({"ext:pdf": "so.a.Viewer"})");
  auto pane = open();
  sync(pane, 3);
  ASSERT_EQ(state_text_at(document, pdf_key), first_viewer);
  // Held in an optional so the test can take the failing disk away halfway and save normally
  // afterwards.
  std::optional<kavo_test::SlowDisk> disk(std::in_place);
  disk->fail_with("the disk is full");

  choose(pdf_key, second_viewer);
  sync(pane, 2);
  // The write has started but is held, which fixes the moment between taking the choice and
  // learning that it failed.
  ASSERT_TRUE(disk->reached(1)) << "the choice is being written";
  EXPECT_EQ(pane.personal_defaults().choice(kind("ext:pdf")), "so.b.Viewer") << "the pane took the choice";
  EXPECT_EQ(pane.shown_status(), std::nullopt);

  // Order matters: release the held write, wait until it has failed, then run a frame, since the
  // pane reports the result only in a frame.
  disk->open();
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  sync(pane);
  const std::string line =
      std::string(setting_not_saved_prefix) + "could not write " + file().string() + ": the disk is full";
  EXPECT_EQ(pane.shown_status(), line) << "the page says why";
  EXPECT_TRUE(kavo_test::shows(page_texts(pane), line));
  // The pane had already taken so.b.Viewer, so the failure must undo that in memory as well as on
  // the page.
  EXPECT_EQ(pane.personal_defaults().choice(kind("ext:pdf")), "so.a.Viewer");
  EXPECT_EQ(state_text_at(document, pdf_key), first_viewer) << "the dropdown shows the stored choice again";
  EXPECT_EQ(state_text_at(document, edit_control_id(pdf_key)), first_viewer);
  EXPECT_EQ(stored("ext:pdf"), "so.a.Viewer");
  disk.reset();

  // The rejected label must not linger in the document, or these frames would pick it up as a new
  // choice.
  sync(pane, 2);
  EXPECT_EQ(stored("ext:pdf"), "so.a.Viewer") << "a later frame takes nothing again";
  choose(pdf_key, second_viewer);
  sync(pane, 2);
  ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  // One more frame after the write has ended, so the pane has seen its result before the status is
  // checked.
  sync(pane);
  EXPECT_EQ(stored("ext:pdf"), "so.b.Viewer") << "the same choice is stored once the disk takes it";
  EXPECT_EQ(pane.shown_status(), std::nullopt);
}

} // namespace
} // namespace settings::panes
