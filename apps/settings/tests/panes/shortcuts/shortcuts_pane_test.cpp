// The Keyboard Shortcuts pane driven sync by sync on a state document: the
// seed, a person's recorded chord and navigation switch, another writer's
// committed values, and the stores refusing a save.

#include "panes/shortcuts/shortcuts_pane.hpp"

#include "actions/settings_action_encoding.hpp"
#include "actions/state_values.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/setting_failure.hpp>
#include <kavo_ui/widgets/shortcut_recorder.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::ObjId;
using settings_store::DesktopControlsConfig;
using settings_store::KeyChord;
using settings_store::ShortcutConfig;
using Texts = std::vector<std::string>;

// Each test makes a pane over the fixture's document, syncs once to seed it from the store, writes
// one value, syncs again and reads back document, store and last dispatched action. A setting has
// two places in the document: its own key holds the committed value and edit_control_id(key) holds
// what its control shows. Writing the second plays a person, writing the first plays another
// writer, and the pane answers the two differently. The first sync has to come before the write,
// because it fills both places.
constexpr std::string_view lock = "shortcuts.lock";
// The key of action 9, as lock is the key of action 2. Tests change the store by number and read
// the document by key, so the pairs have to stay in step with shortcut_table.
constexpr std::string_view strip = "shortcuts.previous_strip";

class ShortcutPaneTest : public ::testing::Test {
protected:
  void sync(ShortcutPane& pane, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      // A new context for each frame. Callers ask for several frames to show that a settled
      // document stays as it is.
      kavo_ui::SyncContext context;
      pane.sync(document, context);
    }
  }
  // What a recorder or the switch records.
  void edit(std::string_view key, kavo_ui::ScalarValue value) {
    // A failed ASSERT_ in a helper leaves only the helper, so the test body goes on after it.
    ASSERT_TRUE(document.put(ObjId::root(), edit_control_id(key), std::move(value)));
  }
  // Another writer's committed value, written straight into the document.
  void commit(std::string_view key, kavo_ui::ScalarValue value) {
    ASSERT_TRUE(document.put(ObjId::root(), key, std::move(value)));
  }
  // An absent key reads as nullopt and a cleared chord as the empty text; the tests tell the two
  // apart.
  std::optional<std::string> text(std::string_view key) const { return state_text_at(document, key); }
  std::optional<bool> flag(std::string_view key) const { return state_bool_at(document, key); }
  std::optional<bool> error(std::string_view key) const { return flag(shortcut_error_key(key)); }
  std::string stored_chord(std::uint8_t action) const {
    // Loaded anew on each call, so the answer is what was saved and not what the pane holds. An
    // action without a chord gives "", the same text the document uses for it.
    const ShortcutConfig stored = ShortcutConfig::load();
    const auto* chord = stored.chord(action);
    return chord != nullptr ? chord->display() : "";
  }
  // The store's folder becomes a file: every save fails, nothing is read.
  std::optional<kavo_test::ScopedEnv> block_store() {
    kavo_test::write_file(sandbox.dir / "blocked", "not a folder");
    // The caller has to keep the returned object in a variable, since the changed folder lasts as
    // long as it does. Being optional, it can also stand for "not blocked" in a table of cases.
    return std::make_optional<kavo_test::ScopedEnv>("XDG_CONFIG_HOME", (sandbox.dir / "blocked").string());
  }

  // GoogleTest builds a new fixture for each test, so stores and document start fresh, and the
  // sandbox is in place before a test body makes its pane.
  kavo_test::XdgSandbox sandbox;
  kavo_ui::StateDocument document;
};

std::string recorder_chord(const ShortcutPane& pane, std::string_view id) {
  // Reads the built page rather than the document, so it shows what a person would see. A missing
  // recorder gives a text no chord has, and the expectation fails with that text instead of a null
  // access.
  auto page = pane.fresh_page();
  const auto* recorder = kavo_test::find_widget<kavo_ui::ShortcutRecorder>(*page, id);
  return recorder != nullptr ? recorder->chord() : "(no recorder)";
}

TEST_F(ShortcutPaneTest, TheFirstSyncSeedsEveryKeyButNoErrorKey) {
  ShortcutConfig stored = ShortcutConfig::defaults();
  // Action 9 covers a missing binding and action 2 a chord other than the default, so a seed taken
  // from the defaults would fail.
  stored.bindings.erase(9);
  ASSERT_TRUE(stored.set(2, *KeyChord::parse("Super+Alt+L")));
  ASSERT_TRUE(stored.save());
  ASSERT_TRUE((DesktopControlsConfig{.vim_navigation = true}).save());

  ShortcutPane pane;
  sync(pane);
  for (const auto& entry : shortcut_table) {
    // Action 9 is tested first because its chord pointer is null here and must not be followed.
    const std::string expected = entry.action == 9 ? "" : stored.chord(entry.action)->display();
    EXPECT_EQ(text(entry.key), expected) << entry.key;
    EXPECT_EQ(text(edit_control_id(entry.key)), expected) << entry.key;
    EXPECT_EQ(error(entry.key), std::nullopt) << entry.key;
  }
  EXPECT_EQ(text(lock), "Super+Alt+L");
  EXPECT_EQ(flag(vim_mode_key), true);
  EXPECT_EQ(flag(edit_control_id(vim_mode_key)), true);
  EXPECT_FALSE(pane.actions().last_action) << "the seed dispatches nothing";

  const auto heads = document.get_heads();
  sync(pane, 3);
  EXPECT_EQ(document.get_heads(), heads) << "later frames write nothing";
  EXPECT_EQ(ShortcutConfig::load(), stored);
}

TEST_F(ShortcutPaneTest, ARecordedChordIsSavedAndCommitted) {
  ShortcutPane pane;
  sync(pane);
  edit(lock, "Super+Shift+L");
  sync(pane);
  EXPECT_EQ(stored_chord(2), "Super+Shift+L");
  EXPECT_EQ(text(lock), "Super+Shift+L");
  // False and not nullopt: a value that was handled writes the error key even when it is accepted.
  EXPECT_EQ(error(lock), false);
  ASSERT_TRUE(pane.actions().last_action);
  EXPECT_EQ(*pane.actions().last_action, encode_settings_action(settings_action::set_text(lock, "Super+Shift+L")));
  // The pane's own commit must not be taken for a new change in the frames that follow.
  sync(pane, 3);
  EXPECT_EQ(text(lock), "Super+Shift+L");
  EXPECT_EQ(text(edit_control_id(lock)), "Super+Shift+L");
  EXPECT_EQ(recorder_chord(pane, lock), "Super+Shift+L");
}

TEST_F(ShortcutPaneTest, ARecordedChordThatCannotBeTakenIsPutBack) {
  // The three ways to refuse: a text that does not parse, a chord the defaults already give to
  // search, and a good chord whose save fails. Only the last blocks the store.
  const struct {
    std::string name;
    std::string recorded;
    bool blocked;
  } cases[] = {
      {"not a chord", "Hyper+Q", false},
      {"the chord of search", "Super+Space", false},
      {"a save the store refuses", "Super+Shift+L", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::XdgSandbox fresh;
    // Without a new document the next case would start with the error flag and texts the previous
    // one left.
    document = kavo_ui::StateDocument();
    ShortcutPane pane;
    sync(pane);
    {
      // Blocked only after the seed, so the pane has read its stored chords, and unblocked at the
      // end of this scope, before the checks.
      auto blocked = c.blocked ? block_store() : std::nullopt;
      edit(lock, kavo_ui::ScalarValue(c.recorded));
      sync(pane);
    }
    EXPECT_EQ(text(lock), "Super+L");
    EXPECT_EQ(text(edit_control_id(lock)), "Super+L");
    EXPECT_EQ(error(lock), true);
    EXPECT_FALSE(pane.actions().last_action);
    EXPECT_FALSE(std::filesystem::exists(fresh.config / "kavo" / "settings-store.json"));
    EXPECT_EQ(recorder_chord(pane, lock), "Super+L") << "the page shows the stored chord";
    EXPECT_EQ(kavo_ui::take_setting_failure(document).has_value(), c.blocked)
        << "a person's refused chord answers no set-setting; a failed save is reported";
    // One more frame shows that the text put back is not handled as another edit.
    sync(pane);
    EXPECT_EQ(text(lock), "Super+L");
  }
}

TEST_F(ShortcutPaneTest, AnotherWritersValidChordIsSavedWithoutADispatch) {
  ShortcutPane pane;
  sync(pane);
  // Only the committed key is written; the recorder's key still holds Super+L until the sync
  // brings it along.
  commit(lock, "Super+Shift+L");
  sync(pane);
  EXPECT_EQ(stored_chord(2), "Super+Shift+L");
  EXPECT_EQ(text(edit_control_id(lock)), "Super+Shift+L") << "the recorder follows the committed text";
  EXPECT_EQ(error(lock), false);
  EXPECT_FALSE(pane.actions().last_action);
  sync(pane, 3);
  EXPECT_EQ(text(lock), "Super+Shift+L") << "the old chord does not come back";
  EXPECT_EQ(stored_chord(2), "Super+Shift+L");
  EXPECT_FALSE(pane.actions().last_action);
}

TEST_F(ShortcutPaneTest, AnotherWritersChordThatCannotBeTakenIsDispatchedBack) {
  ShortcutPane pane;
  sync(pane);
  // Super+Space belongs to search by default. Unlike a person's refused chord, this one is
  // answered with a dispatch carrying the old text and with a setting failure.
  commit(lock, "Super+Space");
  sync(pane);
  EXPECT_EQ(text(lock), "Super+L");
  EXPECT_EQ(text(edit_control_id(lock)), "Super+L");
  EXPECT_EQ(error(lock), true);
  ASSERT_TRUE(pane.actions().last_action);
  EXPECT_EQ(*pane.actions().last_action, encode_settings_action(settings_action::set_text(lock, "Super+L")));
  EXPECT_EQ(ShortcutConfig::load(), ShortcutConfig::defaults());
  EXPECT_EQ(kavo_ui::take_setting_failure(document),
            "The shortcut \"Super+Space\" cannot be used: it is already the shortcut of Open search.")
      << "the writer is answered failed with the reason";
}

TEST_F(ShortcutPaneTest, AnUnparsableTextForAnActionWithoutAChordIsReplacedByTheEmptyText) {
  ShortcutConfig stored = ShortcutConfig::defaults();
  // With no binding there is no earlier chord to put back, which is why the empty text is expected
  // below.
  stored.bindings.erase(9);
  ASSERT_TRUE(stored.save());
  ShortcutPane pane;
  sync(pane);

  // Capturing starts after the seed, so the log checked at the end belongs to the refused text
  // alone.
  logging::Capture capture;
  commit(strip, "Hyper+Q");
  sync(pane);
  EXPECT_EQ(text(strip), "");
  EXPECT_EQ(text(edit_control_id(strip)), "");
  EXPECT_EQ(error(strip), true);
  EXPECT_FALSE(pane.actions().last_action) << "no dispatch";
  const auto heads = document.get_heads();
  sync(pane, 3);
  EXPECT_EQ(document.get_heads(), heads) << "later frames repeat nothing";
  EXPECT_TRUE(capture.with_message("action dispatch failed").empty());
  EXPECT_EQ(ShortcutConfig::load(), stored);
}

TEST_F(ShortcutPaneTest, TheNavigationSwitchIsSavedAndCommittedOrPutBack) {
  {
    ShortcutPane pane;
    sync(pane);
    edit(vim_mode_key, true);
    sync(pane);
    EXPECT_TRUE(DesktopControlsConfig::load().vim_navigation);
    EXPECT_EQ(flag(vim_mode_key), true);
    ASSERT_TRUE(pane.actions().last_action);
    EXPECT_EQ(*pane.actions().last_action, encode_settings_action(settings_action::set_bool(vim_mode_key, true)));
  }
  // The first block saved true. The second pane has to seed from off, or switching on would change
  // nothing.
  ASSERT_TRUE((DesktopControlsConfig{.vim_navigation = false}).save());
  {
    document = kavo_ui::StateDocument();
    ShortcutPane pane;
    sync(pane);
    // Stays blocked to the end of this block, so the person's edit and the other writer's value
    // both meet a failing save.
    auto blocked = block_store();
    edit(vim_mode_key, true);
    sync(pane);
    EXPECT_EQ(flag(edit_control_id(vim_mode_key)), false) << "the switch returns to off";
    EXPECT_EQ(flag(vim_mode_key), false);

    commit(vim_mode_key, true);
    sync(pane);
    EXPECT_EQ(flag(vim_mode_key), false) << "another writer's value is put back";
    EXPECT_EQ(flag(edit_control_id(vim_mode_key)), false);
    sync(pane, 2);
    EXPECT_EQ(flag(vim_mode_key), false);
  }
  // The block has ended, so this reads the real store again and shows that neither attempt reached
  // it.
  EXPECT_FALSE(DesktopControlsConfig::load().vim_navigation);
}

TEST_F(ShortcutPaneTest, ThePageListsTheSystemShortcutsThenNavigation) {
  ShortcutPane pane;
  sync(pane);
  // Compared whole and in order, so a row added, renamed or moved fails here. The chords are not
  // among these texts and are read from their recorders below.
  const Texts texts = kavo_test::page_texts(*pane.fresh_page());
  const Texts expected = {"System",
                          "Open search",
                          "Workspace overview",
                          "Lock the screen",
                          "Quick Settings",
                          "Desktop help",
                          "Desktop navigation",
                          "Vim navigation (H J K L)",
                          "Focus previous window",
                          "Focus next window",
                          "Previous tab",
                          "Next tab",
                          "Previous strip",
                          "Next strip",
                          "Previous workspace",
                          "Next workspace",
                          "Move group left",
                          "Move group right",
                          "Make window narrower",
                          "Make window wider"};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(recorder_chord(pane, "shortcuts.search"), "Super+Space");
  EXPECT_EQ(recorder_chord(pane, "shortcuts.help"), "Super+Shift+/");
  // The first call may still report the change made by the seed; the second must then be false.
  // The expectation fails only when both are true.
  EXPECT_FALSE(pane.take_structure_dirty() && pane.take_structure_dirty()) << "an idle pane reports no change";
}

} // namespace
} // namespace settings::panes
