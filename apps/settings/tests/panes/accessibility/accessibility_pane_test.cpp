// The Accessibility pane driven sync by sync on a state document: the seed of
// the keys the document lacks, the values it adopts, the records it writes,
// and the rows that depend on what is installed.

#include "panes/accessibility/accessibility_pane.hpp"

#include "actions/state_values.hpp"
#include "panes/frame/save_failure.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace settings::panes::accessibility_pane_test {
namespace {

using kavo_ui::ObjId;
using nlohmann::ordered_json;
using Texts = std::vector<std::string>;

// Each key here must seed as a bool of false. The first test looks them up one by one, so their
// order has no effect.
const Texts switch_keys = {"a11y.high_contrast",
                           "a11y.reduce_motion",
                           "a11y.large_cursor",
                           "a11y.sticky_keys",
                           "a11y.slow_keys",
                           "a11y.on_screen_keyboard",
                           "a11y.visual_alerts",
                           "a11y.screen_reader",
                           "a11y.cursor_crosshair",
                           "a11y.thick_text_caret",
                           "a11y.switch_control"};
// Order matters here: the first test collects the labels in this order and compares them with a
// fixed list, so a new key needs its default label at the same position there.
const Texts text_keys = {"a11y.text_size",
                         "a11y.cursor_size",
                         "a11y.color_filter",
                         "a11y.magnifier",
                         "a11y.switch_keys",
                         "a11y.switch_scan",
                         "a11y.reader_rate",
                         "a11y.reader_voice"};

// The tests compare these texts whole with what the row shows, so a changed word or dash in the
// pane must be changed here too.
constexpr std::string_view keyboard_not_installed = "Not installed — add the signed so.kavo.osk system package";
constexpr std::string_view screen_reader_unavailable = "Unavailable — install Speech Dispatcher or eSpeak NG";

class AccessibilityPaneTest : public ::testing::Test {
protected:
  // The device starts with an empty package list, so the on-screen keyboard counts as not
  // installed until a test writes another device. The sandbox is a member and is therefore built
  // before this body uses it.
  AccessibilityPaneTest() { kavo_test::write_device(sandbox, R"({"launcher": {"packages": []}})"); }

  // The context is new for each call while the document is kept, so one sync reads what the sync
  // before it seeded or put back.
  void sync(AccessibilityPane& pane) {
    kavo_ui::SyncContext context;
    pane.sync(document, context);
  }
  // An agent's set-setting, as its executor records it.
  void record(std::string_view key, std::string_view text) {
    // A failed ASSERT in a helper leaves the helper alone; the calling test is marked failed but
    // runs on.
    ASSERT_TRUE(document.put(ObjId::root(), key, kavo_ui::ScalarValue(std::string(text))));
  }
  void record_flag(std::string_view key, bool on) { ASSERT_TRUE(document.put(ObjId::root(), key, on)); }
  std::filesystem::path settings_json() const { return sandbox.config / "kavo" / "settings.json"; }
  // Takes the members that follow the version, without outer braces: "accessibility": {...}
  // becomes {"version": 1, "accessibility": {...}}. It stands for the whole file, not for a merge
  // into what is there.
  void store(const std::string& sections) {
    kavo_test::write_file(settings_json(), R"({"version": 1, )" + sections + "}");
  }
  // Reads the file again at each call, so a value taken from an earlier call does not follow later
  // writes. The parse throws on text that is not JSON, which is why the test that expects no file
  // asks for its existence instead.
  ordered_json stored() const { return ordered_json::parse(kavo_test::read_file(settings_json())); }
  // The inode changes with every atomic write.
  ino_t stored_inode() const {
    // A missing file gives 0, so two missing files would compare as unchanged. A test that expects
    // equal inodes must first make sure that the file exists.
    struct stat info {};
    return ::stat(settings_json().c_str(), &info) == 0 ? info.st_ino : 0;
  }

  kavo_test::XdgSandbox sandbox;
  kavo_ui::StateDocument document;
};

// The text shown after `label` on the page.
std::string row_value(const AccessibilityPane& pane, std::string_view label) {
  // The page is a temporary that is gone after this line; the texts are strings of their own and
  // outlive it. Since each call asks for a fresh page, the answer reflects the pane as it is now.
  const Texts texts = kavo_test::page_texts(*pane.fresh_page());
  // Finds the first text equal to the label and takes the one after it, so a label that appears
  // twice gives the value of its first place. A label that is missing or comes last gives an empty
  // string.
  auto at = std::find(texts.begin(), texts.end(), label);
  return at != texts.end() && at + 1 != texts.end() ? *(at + 1) : "";
}

TEST_F(AccessibilityPaneTest, ItsFirstSyncSeedsEveryKeyFromTheDefaultsAndWritesNothing) {
  AccessibilityPane pane;
  sync(pane);
  // The flag is compared with an optional, so a key that was never seeded fails here just as a
  // true one does.
  for (const auto& key : switch_keys) {
    EXPECT_EQ(state_bool_at(document, key), false) << key;
  }
  Texts labels;
  // A missing key becomes "(none)", so the list keeps its length and the failure message shows
  // which position lacks a label.
  for (const auto& key : text_keys) {
    labels.push_back(state_text_at(document, key).value_or("(none)"));
  }
  EXPECT_EQ(labels, (Texts{"Default", "Default", "Off", "Off", "F6 / F7", "Manual", "Default", "System voice"}));
  // The second sync meets the labels that the first one seeded. If it took them for someone's
  // changes, it would save them and the settings file would appear.
  sync(pane);
  EXPECT_FALSE(std::filesystem::exists(settings_json()));
}

TEST_F(AccessibilityPaneTest, StoredValuesBetweenEntriesMoveOntoTheTablesOnceAndLaterValuesAreAdopted) {
  // Two of the three values lie between entries: 30 goes down to 24 and 120 goes up to 140. The
  // 2000 is an entry already and must stay as it is.
  store(R"("accessibility": {"cursor_size": 30, "screen_reader_rate": 120, "switch_scan_ms": 2000})");
  AccessibilityPane pane;
  sync(pane);
  auto a11y = stored().at("accessibility");
  EXPECT_EQ(a11y.at("cursor_size"), 24);
  EXPECT_EQ(a11y.at("screen_reader_rate"), 140);
  EXPECT_EQ(a11y.at("switch_scan_ms"), 2000);
  // Taken after the move has been saved, so an equal inode after the next sync shows that the
  // moved values are not moved or saved again.
  const ino_t first = stored_inode();
  sync(pane);
  EXPECT_EQ(stored_inode(), first) << "rewritten without a change";

  // From here on the document changes after it was seeded, so the pane has to adopt the label and
  // save its number: "Manual" is stored as 0 and, below, the reader rate "Default" as 100.
  record("a11y.switch_scan", "Manual");
  sync(pane);
  EXPECT_EQ(stored().at("accessibility").at("switch_scan_ms"), 0);

  record("a11y.reader_rate", "Default");
  sync(pane);
  EXPECT_EQ(stored().at("accessibility").at("screen_reader_rate"), 100);

  // "Sepia" is not a label the pane accepts, so the sync must not write at all. The filter still
  // reads "none" although this test never stored one: an earlier save wrote it along with the
  // values that changed.
  const ino_t before = stored_inode();
  record("a11y.color_filter", "Sepia");
  sync(pane);
  EXPECT_EQ(stored_inode(), before);
  EXPECT_EQ(stored().at("accessibility").at("color_filter"), "none");

  // Three changes in one sync land in two sections: contrast and text size under "appearance",
  // sticky keys under "accessibility". "Larger" is stored as the factor 1.3.
  record_flag("a11y.high_contrast", true);
  record_flag("a11y.sticky_keys", true);
  record("a11y.text_size", "Larger");
  sync(pane);
  EXPECT_EQ(stored().at("appearance").at("high_contrast"), true);
  EXPECT_EQ(stored().at("appearance").at("text_scale"), 1.3);
  EXPECT_EQ(stored().at("accessibility").at("sticky_keys"), true);
}

// Stored values between entries that cannot be moved onto the tables
// because the store cannot be written are tried once, not at every frame;
// the same label again changes nothing, and a change is tried once more.
TEST_F(AccessibilityPaneTest, ValuesBetweenEntriesThatCannotBeSavedAreTriedOnce) {
  // Both values lie between entries, so the first sync has something to save without any change
  // from the document.
  store(R"("accessibility": {"cursor_size": 30, "screen_reader_rate": 120})");
  // The pane is built while the file can still be read, so it already holds 30 and 120 when the
  // path becomes a folder. Built later, it would have nothing to move and no save would fail.
  AccessibilityPane pane;
  // A folder where the document belongs: no one can write over it.
  std::filesystem::remove(settings_json());
  // The file has to be removed first, since a directory cannot be created over it.
  std::filesystem::create_directories(settings_json());
  logging::Capture capture;
  // Counts anew at each call over everything captured so far. The numbers below are therefore
  // running totals: 2 means one more warning since the 1.
  const auto warnings = [&] { return capture.with_message("failed to persist accessibility prefs").size(); };
  // A save retried at each frame would leave ten warnings here instead of one.
  for (int frame = 0; frame < 10; ++frame) {
    sync(pane);
  }
  EXPECT_EQ(warnings(), 1U);
  ASSERT_TRUE(pane.shown_status());
  EXPECT_TRUE(pane.shown_status()->starts_with(setting_not_saved_prefix)) << *pane.shown_status();

  // The label is read back rather than spelled out, so the test records exactly what is shown,
  // whichever entry 30 was moved to.
  const auto shown_size = state_text_at(document, "a11y.cursor_size");
  ASSERT_TRUE(shown_size);
  record("a11y.cursor_size", *shown_size);
  sync(pane);
  EXPECT_EQ(warnings(), 1U) << "the label already shown is no change";

  // This is a real change, so it earns one new attempt, which fails as well. The pane then puts
  // the stored false back into the document, and the nine frames after it find nothing left to
  // save.
  record_flag("a11y.sticky_keys", true);
  for (int frame = 0; frame < 10; ++frame) {
    sync(pane);
  }
  EXPECT_EQ(warnings(), 2U);
  EXPECT_EQ(state_bool_at(document, "a11y.sticky_keys"), false) << "the switch shows the stored value";
}

TEST_F(AccessibilityPaneTest, KeysTheDocumentHoldsAreNotSeededOverAndMistypedOnesChangeNothing) {
  store(R"("accessibility": {"large_cursor": true, "magnifier_zoom": 2})");
  // Both keys get the wrong type before the first sync: text under a switch and a flag under a
  // dropdown.
  record("a11y.large_cursor", "yes");
  record_flag("a11y.magnifier", true);
  // Taken before the pane exists, so a write by its constructor would be noticed as well as one by
  // the sync.
  const ino_t before = stored_inode();
  AccessibilityPane pane;
  sync(pane);
  EXPECT_EQ(state_text_at(document, "a11y.large_cursor"), "yes");
  EXPECT_EQ(state_bool_at(document, "a11y.magnifier"), true);
  // A key that the document lacks is still seeded beside the mistyped ones, so one bad key does
  // not stop the rest.
  EXPECT_EQ(state_text_at(document, "a11y.cursor_size"), "Default");
  EXPECT_EQ(stored_inode(), before);
  auto a11y = stored().at("accessibility");
  EXPECT_EQ(a11y.at("large_cursor"), true);
  EXPECT_EQ(a11y.at("magnifier_zoom"), 2);
}

TEST_F(AccessibilityPaneTest, TheSpeechRowsFollowTheSearchPath) {
  kavo_test::TempDir root;
  // The files are empty because an engine is found by its name and by being a file; nothing here
  // is run. The folder named speech-dispatcher checks the second condition.
  kavo_test::write_file(root / "espeak" / "espeak-ng", "");
  kavo_test::write_file(root / "both" / "espeak-ng", "");
  kavo_test::write_file(root / "both" / "speech-dispatcher", "");
  std::filesystem::create_directories(root / "dir" / "speech-dispatcher");
  const struct {
    std::string name;
    // nullopt stands for having no search path at all, which must end like a path that holds no
    // engine. With both engines present, Speech Dispatcher is the one named.
    std::optional<std::string> path;
    std::string engine;
  } cases[] = {
      {"only espeak-ng", (root / "espeak").string(), "eSpeak NG"},
      {"both engines", (root / "both").string(), "Speech Dispatcher"},
      {"a directory is no engine", (root / "dir").string(), ""},
      {"no search path", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AccessibilityPane pane;
    // The path is set before the page is built, because the page decides from it whether to show
    // the controls or the text.
    pane.use_search_path(c.path);
    // The page is kept in a variable because the widgets found below are raw pointers into it.
    auto page = pane.fresh_page();
    if (c.engine.empty()) {
      EXPECT_EQ(row_value(pane, "Screen reader"), screen_reader_unavailable);
      EXPECT_EQ(kavo_test::find_widget<kavo_ui::Toggle>(*page, "a11y.screen_reader"), nullptr);
      EXPECT_EQ(kavo_test::find_widget<kavo_ui::Dropdown>(*page, "a11y.reader_rate"), nullptr);
    } else {
      EXPECT_EQ(row_value(pane, "Speech engine"), c.engine);
      auto* reader = kavo_test::find_widget<kavo_ui::Toggle>(*page, "a11y.screen_reader");
      ASSERT_NE(reader, nullptr);
      ASSERT_NE(reader->action(), nullptr);
      EXPECT_EQ(reader->action()->spec.id, "screen-reader");
      EXPECT_NE(kavo_test::find_widget<kavo_ui::Dropdown>(*page, "a11y.reader_voice"), nullptr);
    }
  }
}

// The kind is pasted between quotes, but the entrypoint goes in as raw JSON and must be an object
// itself: "app" and "{}" give "kind": "app", "entrypoint": {}.
std::string keyboard_device(const std::string& kind, const std::string& entrypoint) {
  return R"({"launcher": {"packages": [{"package_id": "so.kavo.osk", "manifest_location": "/osk",
      "manifest": {"kind": ")" +
         kind + R"(", "entrypoint": )" + entrypoint + "}}]}}";
}

TEST_F(AccessibilityPaneTest, TheKeyboardSwitchNeedsTheInstalledServiceWithAGraphicalProgram) {
  // The second and third cases each differ from the first in one property, the kind or the
  // program, so a wrong result points at the condition that was not checked.
  const struct {
    std::string name;
    std::string device;
    bool shown;
  } cases[] = {
      {"the service", keyboard_device("service", R"({"gui_bin": "/usr/libexec/kavo-osk"})"), true},
      {"an app of that id", keyboard_device("app", R"({"gui_bin": "/usr/libexec/kavo-osk"})"), false},
      {"no graphical program", keyboard_device("service", "{}"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the empty device from the fixture's constructor. It comes before the pane is made,
    // so the pane meets the new package list from the start.
    kavo_test::write_device(sandbox, c.device);
    AccessibilityPane pane;
    auto page = pane.fresh_page();
    auto* keyboard = kavo_test::find_widget<kavo_ui::Toggle>(*page, "a11y.on_screen_keyboard");
    EXPECT_EQ(keyboard != nullptr, c.shown);
    if (!c.shown) {
      EXPECT_EQ(row_value(pane, "On-screen keyboard"), keyboard_not_installed);
    }
  }
}

TEST_F(AccessibilityPaneTest, TheControlsAreBoundToTheSectionsActionsAndShowTheStoredLabels) {
  // Three labels come from stored values: 1.2 and 42 both show "Large", each from its own table,
  // and "inverted" shows "Inverted". The other three dropdowns have nothing stored and show their
  // defaults.
  store(R"("appearance": {"theme": "Dark", "high_contrast": false, "reduce_motion": false, "text_scale": 1.2,
           "ui_scale": 1.0}, "accessibility": {"color_filter": "inverted", "cursor_size": 42})");
  AccessibilityPane pane;
  auto page = pane.fresh_page();
  // The action's name need not follow the key: a11y.color_filter is bound to "colour-filter".
  // Changing one spelling to match the other would break the binding checked here.
  const struct {
    const char* id;
    const char* action;
    const char* placeholder;
  } dropdowns[] = {
      {"a11y.text_size", "text-size", "Large"},
      {"a11y.color_filter", "colour-filter", "Inverted"},
      {"a11y.cursor_size", "cursor-size", "Large"},
      {"a11y.magnifier", "magnifier", "Off"},
      {"a11y.switch_keys", "switch-keys", "F6 / F7"},
      {"a11y.switch_scan", "switch-scan", "Manual"},
  };
  for (const auto& d : dropdowns) {
    auto* dropdown = kavo_test::find_widget<kavo_ui::Dropdown>(*page, d.id);
    ASSERT_NE(dropdown, nullptr) << d.id;
    EXPECT_EQ(dropdown->placeholder(), d.placeholder) << d.id;
    ASSERT_NE(dropdown->action(), nullptr) << d.id;
    EXPECT_EQ(dropdown->action()->spec.id, d.action);
  }
  auto* sticky = kavo_test::find_widget<kavo_ui::Toggle>(*page, "a11y.sticky_keys");
  ASSERT_NE(sticky, nullptr);
  ASSERT_NE(sticky->action(), nullptr);
  EXPECT_EQ(sticky->action()->spec.id, "sticky-keys");
}

} // namespace
} // namespace settings::panes::accessibility_pane_test
