// The pane's own work: the text-assistance switches seeded into the frame's
// document and stored in the settings store, and its commit context.

#include "panes/frame/save_failure.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_pane.hpp"

#include "input_sources/xkb_layouts.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/setting_failure.hpp>
#include <kavo_ui/state_document.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <logging/log.hpp>
#include <settings_store/sections.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace settings::panes {
namespace {

using kavo_ui::ObjId;
using nlohmann::ordered_json;

// Whether the page the pane builds shows the switch on.
bool switch_on(const MouseKeyboardPane& pane, std::string_view id) {
  // The page has to stay in a local while it is searched, because the toggle found points into it.
  // A switch that is missing reads as off here, just like one that is present and off.
  const auto page = pane.fresh_page();
  const auto* toggle = kavo_test::find_control<kavo_ui::Toggle>(*page, id);
  return toggle != nullptr && toggle->is_on();
}

// The frame's document outlives a pane, and the store lies in the sandbox's configuration folder.
// A test can therefore change either between syncs, or start a second pane on what the first one
// left behind.
class TextAssistance : public ::testing::Test {
protected:
  MouseKeyboardPane pane() { return MouseKeyboardPane(built_in_keyboard_layouts()); }

  void sync(MouseKeyboardPane& pane) {
    kavo_ui::SyncContext context;
    pane.sync(document, context);
  }
  void put(std::string_view key, bool value) { ASSERT_TRUE(document.put(ObjId::root(), key, value)); }
  // Nothing comes back when the lookup fails, the key is absent or the entry has no scalar. An
  // expectation of true or false then fails on a missing key instead of taking it for off.
  std::optional<bool> shown(std::string_view key) const {
    auto value = document.get(ObjId::root(), key);
    if (!value || !*value || (*value)->scalar() == nullptr) {
      return std::nullopt;
    }
    return (*value)->scalar()->as_bool();
  }
  std::filesystem::path store() const { return sandbox.config / "kavo" / "settings-store.json"; }
  ordered_json section() const { return settings_store::load_section(text_assistance_section); }

  kavo_test::XdgSandbox sandbox;
  kavo_ui::StateDocument document;
};

TEST_F(TextAssistance, WithNoSectionBothSwitchesShowOnAndTheFirstSyncWritesTrue) {
  // The false is in the document before the pane's first sync, so it must be overwritten by the
  // seed and not be taken for a click.
  put(check_spelling_key, false);
  auto mk = pane();
  EXPECT_TRUE(switch_on(mk, check_spelling_key));
  EXPECT_TRUE(switch_on(mk, auto_correct_key));
  sync(mk);
  EXPECT_EQ(shown(check_spelling_key), true);
  EXPECT_EQ(shown(auto_correct_key), true);
  // Seeding stores nothing.
  EXPECT_FALSE(std::filesystem::exists(store()));
}

TEST_F(TextAssistance, StoredValuesAreReadAndAnythingButABooleanReadsAsOn) {
  // The string "false" and the number 0 both read as on. A missing member and a section that is no
  // object do too, so only a real JSON false turns a switch off.
  const struct {
    std::string stored;
    bool check_spelling;
    bool auto_correct;
  } cases[] = {
      {R"({"text_assistance": {"check_spelling": false, "auto_correct": false}})", false, false},
      {R"({"text_assistance": {"check_spelling": "false", "auto_correct": 0}})", true, true},
      {R"({"text_assistance": {"auto_correct": false}})", true, false},
      {R"({"text_assistance": false})", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    kavo_test::write_file(store(), c.stored);
    // Each case needs a new pane, since the first sync is what seeds the document from the file.
    // The document carries over: the second case has to replace the false values left by the first
    // with true.
    auto mk = pane();
    sync(mk);
    EXPECT_EQ(shown(check_spelling_key), c.check_spelling);
    EXPECT_EQ(shown(auto_correct_key), c.auto_correct);
  }
}

TEST_F(TextAssistance, AChangedSwitchIsStoredAndTheOtherKeepsItsStoredValue) {
  // Neither the unknown member "later" nor the separate continuity section belongs to these
  // switches. Both must survive the save.
  kavo_test::write_file(
      store(), R"({"text_assistance": {"auto_correct": false, "later": [1]}, "continuity": {"enabled": true}})");
  auto mk = pane();
  // This sync seeds the document. A put made before it would be overwritten and never count as a
  // change.
  sync(mk);
  put(check_spelling_key, false);
  sync(mk);
  EXPECT_FALSE(switch_on(mk, check_spelling_key));
  // ordered_json compares members in order, so check_spelling must come after the members already
  // stored.
  EXPECT_EQ(section(), ordered_json::parse(R"({"auto_correct": false, "later": [1], "check_spelling": false})"));
  EXPECT_EQ(settings_store::load_section("continuity"), (ordered_json{{"enabled", true}}));

  // With no section stored, the other switch is stored as shown: on.
  std::filesystem::remove(store());
  auto fresh = pane();
  sync(fresh);
  put(auto_correct_key, false);
  sync(fresh);
  EXPECT_EQ(section(), (ordered_json{{"check_spelling", true}, {"auto_correct", false}}));
}

TEST_F(TextAssistance, TheValueAlreadySeenOrAnythingButABooleanStoresNothing) {
  auto mk = pane();
  sync(mk);
  // Three edits that must not write: the value already seeded, a text in place of a boolean, and a
  // removed key. Each gets its own sync, so none can hide behind the next.
  put(check_spelling_key, true);
  sync(mk);
  ASSERT_TRUE(document.put(ObjId::root(), auto_correct_key, "false"));
  sync(mk);
  ASSERT_TRUE(document.remove(ObjId::root(), check_spelling_key));
  sync(mk);
  EXPECT_FALSE(std::filesystem::exists(store()));
  EXPECT_TRUE(switch_on(mk, check_spelling_key));
  EXPECT_TRUE(switch_on(mk, auto_correct_key));
}

TEST_F(TextAssistance, AFailedWriteLogsOncePutsTheStoredValueBackAndSaysWhyAndTheNextClickWrites) {
  auto mk = pane();
  sync(mk);
  // The configuration folder cannot be made: a file stands in its place.
  kavo_test::write_file(sandbox.config / "kavo", "not a folder");
  // The capture stays open to the end of the test, so the count after the later successful save
  // still covers the first failure.
  logging::Capture capture;
  put(check_spelling_key, false);
  sync(mk);
  // The failed save has put true back into the document, so this second sync finds no change and
  // must not log again.
  sync(mk);
  const auto warnings = capture.with_message("failed to persist text-assistance prefs");
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_EQ(*warnings.front().field("op"), "text_assistance_save");
  ASSERT_NE(warnings.front().field("error"), nullptr);
  EXPECT_TRUE(switch_on(mk, check_spelling_key)) << "the switch shows the stored value";
  EXPECT_EQ(shown(check_spelling_key), true);
  const std::string line = std::string(setting_not_saved_prefix) + *warnings.front().field("error");
  EXPECT_EQ(mk.shown_status(), line);
  EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(*mk.fresh_page()), line));
  EXPECT_EQ(kavo_ui::take_setting_failure(document), line) << "an agent's set-setting is answered failed";

  // With the blocking file gone the folder can be made. Putting the same false again counts as a
  // new change only because the failure restored true.
  std::filesystem::remove(sandbox.config / "kavo");
  put(check_spelling_key, false);
  sync(mk);
  EXPECT_EQ(capture.with_message("failed to persist text-assistance prefs").size(), 1U);
  EXPECT_EQ(section(), (ordered_json{{"check_spelling", false}, {"auto_correct", true}}));
  EXPECT_EQ(mk.shown_status(), std::nullopt) << "the line goes after a save";
}

TEST_F(TextAssistance, TheLegacySharedSwitchFillsTheTouchpadSwitch) {
  kavo_test::write_file(*settings_json_path(), R"({"version": 1, "input": {"natural_scroll": true}})");
  // No sync follows: the pane must have the stored scroll values once it is built. The file holds
  // only the shared natural_scroll, and both device switches show it.
  auto mk = pane();
  EXPECT_TRUE(switch_on(mk, "input.touchpad_natural_scroll"));
  EXPECT_TRUE(switch_on(mk, "input.mouse_natural_scroll"));
}

} // namespace
} // namespace settings::panes
