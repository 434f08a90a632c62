// The page the pane builds from its fields: the cards and their controls,
// the source rows with their buttons, and the values the controls start on.

#include "panes/mouse_keyboard/mouse_keyboard_pane.hpp"

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "input_sources/xkb_layouts.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/slider.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_test::find_control;
using kavo_test::page_texts;
using kavo_test::shows;
using kavo_ui::Button;
using kavo_ui::Dropdown;
using kavo_ui::Slider;
using kavo_ui::Toggle;

// Each test sets up input preferences, in code or through the settings file, builds the pane from
// them and asks it for a fresh page. That page is a widget tree, searched by control id or
// flattened into its texts in page order. The controls found are pointers into the tree, so the
// page has to stay alive while they are read. Actions are compared by their ids and nothing is
// clicked. Only the last test opens the whole application through a driver.
constexpr std::string_view full_caption =
    "Up to four input sources can be active at once, matching the interoperable XKB group limit.";

class MouseKeyboardPage : public ::testing::Test {
protected:
  // The built-in layouts: "us", "gb", "us:colemak", "us:dvorak", "de", …
  MouseKeyboardPane pane_with(InputPrefs prefs,
                              std::vector<KeyboardLayoutOption> layouts = built_in_keyboard_layouts()) {
    // The layout list handed in decides which codes have a label and which layouts can still be
    // added, so a test controls both by passing its own list.
    return MouseKeyboardPane(std::move(prefs), std::move(layouts));
  }

  // Made before each test body and removed after it, so it covers each pane and settings file the
  // body creates.
  kavo_test::XdgSandbox sandbox;
};

// The active code is not checked against the list, and tests use that to set up an active layout
// that is no source. The other preferences keep their defaults.
InputPrefs sources(std::vector<std::string> codes, std::string active) {
  InputPrefs prefs;
  prefs.keyboard_layouts = std::move(codes);
  prefs.keyboard_layout = std::move(active);
  return prefs;
}

struct ButtonState {
  bool enabled;
  // The resource id and the action id joined by a space, or none when the button has no action.
  std::optional<std::string> bound_to;
};

ButtonState button_state(const kavo_ui::Widget& page, const std::string& id) {
  const auto* button = find_control<Button>(page, id);
  // An ASSERT cannot be used in a function that returns a value, so a missing button is recorded
  // as a failure and then handled by hand. The empty state returned reads as disabled and unbound,
  // which a row may well expect; the failure recorded here is what keeps such a row from passing.
  EXPECT_NE(button, nullptr) << id;
  if (button == nullptr) {
    return {};
  }
  // Enabled and bound are read separately, so a disabled button that still carried an action would
  // be noticed.
  ButtonState state{button->enabled_flag(), std::nullopt};
  if (const auto* action = button->action()) {
    state.bound_to = action->resource_id + " " + action->action_id;
  }
  return state;
}

TEST_F(MouseKeyboardPage, SourceRowsEnableAndBindOnlyTheMovesThatExist) {
  // Three sources with the active one in the middle. The first has no move up, the last has no
  // move down, and the middle one has both. Being active does not restrict the moves.
  auto pane = pane_with(sources({"us", "de", "fr"}, "de"));
  const auto page = pane.fresh_page();
  const struct {
    std::string id;
    bool enabled;
    std::optional<std::string> bound_to;
  } cases[] = {
      {"input.source.us.up", false, std::nullopt},
      {"input.source.us.down", true, "settings.input-source:us move-down"},
      {"input.source.us.remove", true, "settings.input-source:us remove"},
      {"input.source.de.up", true, "settings.input-source:de move-up"},
      {"input.source.de.down", true, "settings.input-source:de move-down"},
      {"input.source.fr.up", true, "settings.input-source:fr move-up"},
      {"input.source.fr.down", false, std::nullopt},
      {"input.source.fr.remove", true, "settings.input-source:fr remove"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto state = button_state(*page, c.id);
    EXPECT_EQ(state.enabled, c.enabled);
    EXPECT_EQ(state.bound_to, c.bound_to);
  }
  const auto* up = find_control<Button>(*page, "input.source.de.up");
  EXPECT_EQ(up->label(), "↑");
  // The label is only an arrow, so the words are in the accessible name.
  EXPECT_EQ(up->accessibility()->name, "Move input source up");
  EXPECT_EQ(find_control<Button>(*page, "input.source.de.down")->accessibility()->name, "Move input source down");
  EXPECT_EQ(up->state_key(), "input.source.de.up");

  const auto texts = page_texts(*page);
  // Texts come in page order, so "Active" directly after "German" means the mark is in that
  // source's row. The count below rules out a second mark elsewhere.
  const auto german = std::find(texts.begin(), texts.end(), "German");
  ASSERT_NE(german, texts.end());
  EXPECT_EQ(*std::next(german), "Active");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Active"), 1);

  // Three sources: the add row offers the rest in the layout list's order.
  const auto* picker = find_control<Dropdown>(*page, "input.source.add_picker");
  ASSERT_NE(picker, nullptr);
  // The built-in list without the three sources in use: English (US), German and French are
  // missing, while the variants of English (US) stay. The comparison is exact in content and
  // order, so a change to the built-in list has to be repeated here.
  const std::vector<std::string> addable = {"English (UK)",
                                            "English (US) — Colemak",
                                            "English (US) — Dvorak",
                                            "Dutch",
                                            "Spanish",
                                            "Italian",
                                            "Portuguese",
                                            "Portuguese (Brazil)",
                                            "Polish",
                                            "Russian",
                                            "Swedish",
                                            "Norwegian",
                                            "Danish"};
  EXPECT_EQ(picker->options(), addable);
  EXPECT_EQ(picker->selected(), std::nullopt) << "nothing is chosen before the person chooses";
  EXPECT_EQ(picker->placeholder(), "Choose a source");
  EXPECT_EQ(picker->action()->action_id, "add-source");
  EXPECT_TRUE(shows(texts, "Add a language or layout"));
  // Three of four places are taken, so the add row is shown and the caption about the limit is
  // not.
  EXPECT_FALSE(shows(texts, full_caption));
}

TEST_F(MouseKeyboardPage, OneSourceCanNeitherMoveNorBeRemoved) {
  // The only source is both first and last, so neither move exists, and removing it would leave no
  // source at all.
  auto pane = pane_with(sources({"us"}, "us"));
  const auto page = pane.fresh_page();
  for (const std::string id : {"input.source.us.up", "input.source.us.down", "input.source.us.remove"}) {
    SCOPED_TRACE(id);
    const auto state = button_state(*page, id);
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(state.bound_to, std::nullopt);
  }
  // The disabled button keeps its label.
  EXPECT_EQ(find_control<Button>(*page, "input.source.us.remove")->label(), "Remove");
}

TEST_F(MouseKeyboardPage, TheClosingRowFollowsTheRoomLeft) {
  const struct {
    std::string name;
    InputPrefs prefs;
    std::vector<KeyboardLayoutOption> layouts;
    // True when the caption closes the card, false when the add row does.
    bool caption;
  } cases[] = {
      {"four sources", sources({"us", "de", "fr", "gb"}, "us"), built_in_keyboard_layouts(), true},
      {"every installed layout active", sources({"us", "de"}, "us"), {{"us", "English (US)"}, {"de", "German"}}, true},
      {"room and an addable layout", sources({"us", "de"}, "us"), built_in_keyboard_layouts(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first two rows reach the caption in different ways: four sources fill the limit, while
    // two sources use up a list of only two layouts. The third row has the same two sources with a
    // longer list, and can still add one.
    auto pane = pane_with(c.prefs, c.layouts);
    const auto page = pane.fresh_page();
    EXPECT_EQ(shows(page_texts(*page), full_caption), c.caption);
    // The picker must be missing exactly when the caption is shown, so one of the two is there in
    // each case and never both.
    EXPECT_EQ(find_control<Dropdown>(*page, "input.source.add_picker") == nullptr, c.caption);
  }
}

TEST_F(MouseKeyboardPage, SourcesAreShownByLabelOrByTheirCode) {
  // "keyboard_layout" is not listed: no row is active.
  auto pane = pane_with(sources({"us", "xx"}, "de"));
  const auto page = pane.fresh_page();
  const auto texts = page_texts(*page);
  EXPECT_FALSE(shows(texts, "Active"));
  EXPECT_TRUE(shows(texts, "xx"));
  const auto* active = find_control<Dropdown>(*page, "input.layout");
  ASSERT_NE(active, nullptr);
  // A code with no entry in the layout list is shown as the code itself.
  EXPECT_EQ(active->options(), (std::vector<std::string>{"English (US)", "xx"}));
  // The stored active layout is "de", which is no source here. The control still shows its label,
  // although that label is not among the options.
  EXPECT_EQ(active->selected(), "German");
  EXPECT_EQ(active->placeholder(), "German");
}

TEST_F(MouseKeyboardPage, ASourceNoneOfWhichIsInstalledLeavesTheActiveChoiceUnbound) {
  auto pane = pane_with(sources({"xx"}, "xx"));
  const auto page = pane.fresh_page();
  const auto* active = find_control<Dropdown>(*page, "input.layout");
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->options(), (std::vector<std::string>{"xx"}));
  // The control stays on the page and lists the code, but has no action, so choosing in it does
  // nothing. The code "xx" is in no layout list, and it is the only source.
  EXPECT_EQ(active->action(), nullptr);
}

TEST_F(MouseKeyboardPage, TheKeyRepeatSliderFollowsRateAndDelay) {
  const struct {
    std::string name;
    std::optional<std::uint32_t> delay;
    std::optional<std::uint32_t> rate;
    double key_repeat;
    double position;
    std::string description;
  } cases[] = {
      {"rate and delay", 600, 30, 0.2, 0.5, "30 keys per second · starts after 600 ms"},
      {"repeat off", 600, 0, 0.2, 0.0, "Repeat is off — move the slider to turn it on"},
      {"slow rate", 250, 8, 0.2, 0.0, "8 keys per second · starts after 250 ms"},
      {"fast rate", 250, 70, 0.2, 1.0, "70 keys per second · starts after 250 ms"},
      {"delay only", 600, std::nullopt, 0.2, 0.2, "Faster repeat starts sooner"},
      {"rate only", std::nullopt, 30, 0.7, 0.7, "Faster repeat starts sooner"},
  };
  // The rate sets the position only when rate and delay are both stored: 30 gives 0.5, 8 gives 0.0
  // and 70 gives 1.0. With either one missing the older key_repeat value is the position, 0.2 or
  // 0.7 here, and the description names no numbers. A rate of 0 puts the slider where a rate of 8
  // does, so only the description tells that repeat is off.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputPrefs prefs;
    prefs.key_repeat_delay_ms = c.delay;
    prefs.key_repeat_rate_hz = c.rate;
    prefs.key_repeat = c.key_repeat;
    auto pane = pane_with(prefs);
    const auto page = pane.fresh_page();
    const auto* slider = find_control<Slider>(*page, "input.key_repeat");
    ASSERT_NE(slider, nullptr);
    EXPECT_DOUBLE_EQ(slider->value(), c.position);
    EXPECT_EQ(slider->action()->action_id, "key-repeat");
    EXPECT_TRUE(shows(page_texts(*page), c.description));
  }
}

TEST_F(MouseKeyboardPage, ChoicesShowTheLabelOfTheStoredValue) {
  const struct {
    std::string name;
    std::optional<std::string> compose;
    std::string accel;
    std::string compose_label;
    std::string accel_label;
  } cases[] = {
      {"unknown compose key", "rctrl", "adaptive", "Disabled", "Adaptive"},
      {"no compose key", std::nullopt, "flat", "Disabled", "Flat"},
      {"caps", "caps", "Flat", "Caps Lock", "Adaptive"},
      {"left super", "lwin", "", "Left Super", "Adaptive"},
  };
  // Values that are not recognized fall back to the first choice shown: "rctrl" reads as Disabled
  // and an empty profile as Adaptive. Case counts, so "flat" is Flat but "Flat" is Adaptive.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputPrefs prefs;
    prefs.compose_key = c.compose;
    prefs.accel_profile = c.accel;
    auto pane = pane_with(prefs);
    const auto page = pane.fresh_page();
    const auto* compose = find_control<Dropdown>(*page, "input.compose_key");
    const auto* accel = find_control<Dropdown>(*page, "input.accel_profile");
    ASSERT_NE(compose, nullptr);
    ASSERT_NE(accel, nullptr);
    EXPECT_EQ(compose->selected(), c.compose_label);
    EXPECT_EQ(compose->placeholder(), c.compose_label);
    // The number of options is the same for each row, so an unknown stored key is not added to the
    // list as a choice of its own.
    EXPECT_EQ(compose->options().size(), 6U);
    EXPECT_EQ(accel->selected(), c.accel_label);
    EXPECT_EQ(accel->options(), (std::vector<std::string>{"Adaptive", "Flat"}));
  }
}

TEST_F(MouseKeyboardPage, PointerControlsStartOnTheStoredValues) {
  // Written before the pane is made, because the constructor used below takes no preferences and
  // the pane starts on what the file says. The file has one natural_scroll entry and none for each
  // device, and both scroll switches are expected to follow it. Switches with no entry in the
  // file, such as tap_drag, are expected on.
  kavo_test::write_file(*settings_json_path(),
                        R"({"version": 1, "input": {"natural_scroll": true, "tap_to_click": false,
                            "pointer_speed": 0.3, "mouse_pointer_speed": 0.9, "left_handed": true}})");
  MouseKeyboardPane pane(built_in_keyboard_layouts());
  const auto page = pane.fresh_page();
  const struct {
    std::string id;
    std::string action;
    bool on;
  } switches[] = {
      {"input.touchpad_natural_scroll", "touchpad-natural-scroll", true},
      {"input.mouse_natural_scroll", "mouse-natural-scroll", true},
      {"input.tap_click", "tap-to-click", false},
      {"input.tap_drag", "tap-drag", true},
      {"input.disable_while_typing", "disable-while-typing", true},
      {"input.touchpad_gestures", "touchpad-gestures", true},
      {"input.left_handed", "left-handed", true},
      {"input.middle_emulation", "middle-emulation", true},
      {"text.check_spelling", "spell-checking", true},
      {"text.auto_correct", "auto-correct", true},
  };
  for (const auto& s : switches) {
    SCOPED_TRACE(s.id);
    const auto* toggle = find_control<Toggle>(*page, s.id);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->is_on(), s.on);
    // The switches share one resource, so the action id alone tells which of them was used.
    EXPECT_EQ(toggle->action()->resource_id, "settings.section:mouse_keyboard");
    EXPECT_EQ(toggle->action()->action_id, s.action);
  }
  // pointer_speed belongs to the touchpad slider and mouse_pointer_speed to the mouse slider. The
  // two values differ, so a mix-up would show.
  EXPECT_DOUBLE_EQ(find_control<Slider>(*page, "input.touchpad_pointer_speed")->value(), 0.3);
  EXPECT_DOUBLE_EQ(find_control<Slider>(*page, "input.mouse_pointer_speed")->value(), 0.9);
}

TEST_F(MouseKeyboardPage, AVariantLabelKeepsItsCharacterReferences) {
  kavo_test::TempDir dir;
  kavo_test::write_file(dir / "evdev.xml",
                        R"(<?xml version="1.0" encoding="UTF-8"?>
<xkbConfigRegistry><layoutList>
<layout><configItem><name>cz</name><description>Czech</description></configItem>
<variantList><variant><configItem><name>bksl</name><description>Czech (with &lt;\|&gt; key)</description></configItem></variant></variantList></layout>
</layoutList></xkbConfigRegistry>
)");
  // The code "cz:bksl" joins layout and variant with a colon, and its label joins their two
  // descriptions with a dash: "Czech", then "Czech (with <\|> key)". In the file the angle
  // brackets are character references, and they have to arrive as plain characters. The backslash
  // is doubled in the expected text below only because that is an ordinary string literal.
  MouseKeyboardPane pane(sources({"cz", "cz:bksl"}, "cz:bksl"), load_xkb_layouts({dir / "evdev.xml"}));
  // The page is gone after this statement; the texts are strings of their own and stay valid.
  const auto texts = page_texts(*pane.fresh_page());
  const auto row = std::find(texts.begin(), texts.end(), "Czech — Czech (with <\\|> key)");
  ASSERT_NE(row, texts.end());
  EXPECT_EQ(*std::next(row), "Active");
}

TEST_F(MouseKeyboardPage, TheWindowShowsTheSixCardsInOrder) {
  auto driver = kavo_ui::testing::Driver::open(settings_launch_description());
  ASSERT_TRUE(driver) << driver.error();
  // The section is selected first and the pump follows, so the window has shown the new page
  // before its texts are read. The cast throws if the root is not the application.
  dynamic_cast<SettingsApp&>((*driver)->root()).select_section(SettingsSection::mouse_keyboard);
  (*driver)->pump();
  const std::vector<std::string> cards = {
      "Keyboard", "Spell checker", "Input sources", "Pointer", "Buttons & acceleration", "Pen & tablet"};
  std::vector<std::string> shown;
  // These are the texts of the whole window, so all but the card titles are filtered out. A title
  // shown twice, missing or out of place makes the lists differ.
  for (const auto& text : page_texts((*driver)->root())) {
    if (shows(cards, text)) {
      shown.push_back(text);
    }
  }
  EXPECT_EQ(shown, cards);
  // The picture is written only when the variable is set, and its value is the path. The check
  // above does not stop the test when it fails, so a wrong page can still be looked at.
  if (const char* shot = std::getenv("KAVO_MOUSE_KEYBOARD_PAGE_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot((*driver)->loop(), shot));
  }
}

} // namespace
} // namespace settings::panes
