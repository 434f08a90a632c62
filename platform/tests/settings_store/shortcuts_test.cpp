/*
 * Covers key chords and the settings that hold them: parsing a chord to one display form, binding
 * chords to numbered actions, and loading and saving both shortcuts and the navigation switch
 * through the settings store. A chord belongs to one action at a time, and that rule is applied
 * when a binding is set and again when stored entries are read. The store tests use a sandboxed
 * configuration folder, write raw JSON into it and check what loads and what a save leaves behind.
 */
#include <settings_store/shortcuts.hpp>

#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/widgets/shortcut_recorder.hpp>
#include <logging/log.hpp>
#include <settings_store/sections.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>

namespace {

using settings_store::DesktopControlsConfig;
using settings_store::KeyChord;
using settings_store::ShortcutConfig;

TEST(KeyChord, ParsesChordsToTheirDisplayText) {
  // The display form puts modifiers in the order Super, Ctrl, Alt, Shift whatever the input order,
  // and letters in upper case: shift+super+l becomes Super+Shift+L. A plus sign is a key when it
  // stands after the last separator, as in Ctrl++.
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Super+Space", "Super+Space"},
      {"Super+Shift+/", "Super+Shift+/"},
      {"shift+super+l", "Super+Shift+L"},
      {"Alt+Ctrl+pageup", "Ctrl+Alt+PageUp"},
      {"Ctrl++", "Ctrl++"},
      {"Super+Shift++", "Super+Shift++"},
      {"Super+é", "Super+é"},
      {"Super+Ctrl+Alt+Shift+Escape", "Super+Ctrl+Alt+Shift+Escape"},
  };
  for (const auto& c : cases) {
    auto chord = KeyChord::parse(c.text);
    ASSERT_TRUE(chord) << c.text << ": " << chord.error();
    EXPECT_EQ(chord->display(), c.shown) << c.text;
    EXPECT_EQ(KeyChord::parse(chord->display()), chord) << c.text;
  }
}

TEST(KeyChord, RefusesTextsThatNameNoChord) {
  // A chord takes exactly one key and at least one of Super, Ctrl and Alt. Super++K fails since
  // its middle part is empty, and Super+Ctrl+super+K since modifiers match without regard to case.
  const struct {
    std::string name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"modifiers without a key", "Super+Shift"},
      {"a trailing separator", "Super+"},
      {"an empty part", "Super++K"},
      {"an unknown modifier", "Hyper+Q"},
      {"an unknown key name", "Super+Banana"},
      {"a repeated modifier", "Super+Ctrl+super+K"},
      {"two keys", "Super+K+L"},
      {"no Super, Ctrl or Alt", "Shift+K"},
      {"a bare key", "K"},
      {"a space as the key", "Super+ "},
      {"invalid UTF-8", "Super+\xff"},
  };
  for (const auto& c : cases) {
    auto chord = KeyChord::parse(c.text);
    // The message after << is evaluated only when the check fails, which is when chord holds a
    // value to display.
    EXPECT_FALSE(chord) << c.name << ": " << chord->display();
    if (!chord) {
      EXPECT_FALSE(chord.error().empty()) << c.name;
    }
  }
}

TEST(KeyChord, EveryChordTheRecorderWritesParsesBackToTheSameText) {
  using kavo_ui::KeyCode;
  const auto press = [](KeyCode key, kavo_ui::Modifiers modifiers, std::string text = {}) {
    kavo_ui::Event::KeyPress event;
    event.key = key;
    event.modifiers = modifiers;
    event.text = std::move(text);
    return event;
  };
  const kavo_ui::Modifiers super{.super = true};
  const kavo_ui::Modifiers all{.shift = true, .control = true, .alt = true, .super = true};
  const kavo_ui::Event::KeyPress presses[] = {
      press(KeyCode::Character, super, "k"),
      press(KeyCode::Character, all, "/"),
      press(KeyCode::Character, {.control = true}, "+"),
      press(KeyCode::Character, {.alt = true}, "ß"),
      press(KeyCode::Space, super),
      press(KeyCode::ArrowLeft, {.shift = true, .super = true}),
      press(KeyCode::PageDown, {.control = true, .super = true}),
      press(KeyCode::Backspace, {.control = true, .alt = true}),
      press(KeyCode::Escape, super),
      press(KeyCode::Insert, super),
  };
  for (const auto& key : presses) {
    const auto text = kavo_ui::chord_text(key);
    ASSERT_TRUE(text);
    auto chord = KeyChord::parse(*text);
    ASSERT_TRUE(chord) << *text << ": " << chord.error();
    // Equality with the recorder's own text ties the two modules together: a key name changed on
    // one side alone fails here.
    EXPECT_EQ(chord->display(), *text);
  }
}

class ShortcutStore : public ::testing::Test {
protected:
  std::filesystem::path store() const { return sandbox.config / "kavo" / "settings-store.json"; }
  nlohmann::ordered_json stored() const { return nlohmann::ordered_json::parse(kavo_test::read_file(store())); }

  kavo_test::XdgSandbox sandbox;
};

// The text must be a valid chord, because the result is dereferenced without a check.
KeyChord chord_of(std::string_view text) {
  return *KeyChord::parse(text);
}

TEST_F(ShortcutStore, TheDefaultsGiveEveryActionItsOwnChord) {
  const ShortcutConfig defaults = ShortcutConfig::defaults();
  ASSERT_EQ(defaults.bindings.size(), 17U);
  // A set drops equal texts, so 17 entries at the end prove that no two actions share a chord.
  std::set<std::string> texts;
  for (const auto& [action, chord] : defaults.bindings) {
    EXPECT_LT(action, 17);
    texts.insert(chord.display());
  }
  EXPECT_EQ(texts.size(), 17U);
  EXPECT_EQ(defaults.chord(0)->display(), "Super+Space");
  EXPECT_EQ(defaults.chord(4)->display(), "Super+Shift+/");

  EXPECT_EQ(ShortcutConfig::load(), defaults) << "no store";
  // Text cut short, bindings of the wrong type and a root that is no object all fall back to the
  // defaults as a whole.
  for (std::string text : {R"({"shortcuts": {"bindings": fal)", R"({"shortcuts": {"bindings": []}})", "[]"}) {
    kavo_test::write_file(store(), text);
    EXPECT_EQ(ShortcutConfig::load(), defaults) << text;
  }
}

TEST_F(ShortcutStore, AChordHeldByAnotherActionIsRefused) {
  ShortcutConfig config = ShortcutConfig::defaults();
  const ShortcutConfig before = config;
  EXPECT_FALSE(config.set(2, chord_of("Super+Space")));
  // Actions run from 0 to 16, so 17 is out of range even with a free chord.
  EXPECT_FALSE(config.set(17, chord_of("Super+Shift+L")));
  EXPECT_EQ(config, before);
  EXPECT_TRUE(config.set(0, chord_of("super+space"))) << "its own chord again";
  ASSERT_TRUE(config.set(2, chord_of("Super+Shift+L")));
  EXPECT_EQ(config.chord(2)->display(), "Super+Shift+L");
  EXPECT_EQ(config.holder(chord_of("Super+L")), std::nullopt);
  // Chords are compared by meaning: the same modifiers in another order find action 2.
  EXPECT_EQ(config.holder(chord_of("Shift+Super+L")), 2);
}

TEST_F(ShortcutStore, ASavedConfigurationLoadsBackAndKeepsTheOtherSections) {
  kavo_test::write_file(store(), R"({"text_assistance": {"check_spelling": true}})");
  ShortcutConfig config = ShortcutConfig::defaults();
  ASSERT_TRUE(config.set(2, chord_of("Super+Shift+L")));
  // An action without a chord must stay without one after loading and not get its default back.
  config.bindings.erase(9);
  ASSERT_TRUE(config.save());
  EXPECT_EQ(ShortcutConfig::load(), config);
  EXPECT_EQ(stored()["shortcuts"]["bindings"]["2"], "Super+Shift+L");
  EXPECT_FALSE(stored()["shortcuts"]["bindings"].contains("9"));
  EXPECT_EQ(stored()["text_assistance"]["check_spelling"], true);
}

TEST_F(ShortcutStore, StoredEntriesThatCannotBeTakenAreLeftOut) {
  kavo_test::write_file(store(),
                        R"({"shortcuts": {"bindings": {"0": "Super+K", "1": "Hyper+Q", "2": "super+k",
                            "3": 7, "17": "Super+J", "x": "Super+M", "4": "Alt+F"}}})");
  // Entries 0 and 4 remain. Action 1 has an unknown modifier, 2 repeats the chord already given to
  // 0, 3 is a number, 17 is past the last action and x is no action number.
  const ShortcutConfig config = ShortcutConfig::load();
  ASSERT_EQ(config.bindings.size(), 2U);
  EXPECT_EQ(config.chord(0)->display(), "Super+K");
  EXPECT_EQ(config.chord(4)->display(), "Alt+F");
}

TEST_F(ShortcutStore, ASaveKeepsTheEntriesOfLaterActionsAndKeepsAsideWhatDidNotReadBack) {
  const std::string before = R"({"shortcuts": {"bindings": {"17": "Super+J", "0": "Super+K", "1": "Hyper+Q",)"
                             R"( "2": "super+k", "x": 5}, "layout": 2}})";
  kavo_test::write_file(store(), before);
  ShortcutConfig config = ShortcutConfig::load();
  ASSERT_TRUE(config.set(3, chord_of("Super+Shift+Q")));
  logging::Capture capture;
  ASSERT_TRUE(config.save());

  // Entries 17 and x are foreign to this configuration and keep their places, 0 is stored again,
  // and the new 3 goes last. Entries 1 and 2 belong to known actions but did not load, so they
  // leave the store and the warning names them.
  EXPECT_EQ(stored()["shortcuts"].dump(),
            R"({"bindings":{"17":"Super+J","0":"Super+K","x":5,"3":"Super+Shift+Q"},"layout":2})");
  const auto warnings = capture.with_message(settings_store::unread_members_kept_warning);
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_EQ(*warnings[0].field("members"), "shortcuts.bindings.1, shortcuts.bindings.2");
  EXPECT_EQ(kavo_test::read_file(*warnings[0].field("kept")), before);
}

TEST_F(ShortcutStore, AnUnwritableStoreFailsTheSaveAndKeepsWhatIsStored) {
  ShortcutConfig config = ShortcutConfig::defaults();
  ASSERT_TRUE(config.set(2, chord_of("Super+Shift+L")));
  ASSERT_TRUE(config.save());
  const std::string before = kavo_test::read_file(store());

  kavo_test::write_file(sandbox.dir / "file", "not a folder");
  {
    // The variable points at a plain file inside this block only, so that the saved store can be
    // compared once it ends.
    kavo_test::ScopedEnv blocked("XDG_CONFIG_HOME", (sandbox.dir / "file").string());
    ASSERT_TRUE(config.set(2, chord_of("Super+Alt+L")));
    EXPECT_FALSE(config.save());
    DesktopControlsConfig controls{.vim_navigation = true};
    EXPECT_FALSE(controls.save());
    EXPECT_EQ(DesktopControlsConfig::load(), DesktopControlsConfig{});
  }
  EXPECT_EQ(kavo_test::read_file(store()), before);
}

TEST_F(ShortcutStore, TheNavigationSwitchIsOffUntilSaved) {
  EXPECT_FALSE(DesktopControlsConfig::load().vim_navigation);
  ASSERT_TRUE((DesktopControlsConfig{.vim_navigation = true}).save());
  EXPECT_TRUE(DesktopControlsConfig::load().vim_navigation);
  EXPECT_EQ(stored()["desktop_controls"]["vim_navigation"], true);
  // A value of the wrong type reads as the default, off.
  kavo_test::write_file(store(), R"({"desktop_controls": {"vim_navigation": "yes"}})");
  EXPECT_FALSE(DesktopControlsConfig::load().vim_navigation);
}

} // namespace
