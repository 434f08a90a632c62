// A line shows where one looks. The line a control's use brings shows in
// the card of that control, and no other card shows it; and the cards whose
// lines come and go keep no empty row for them: the line takes room the card
// already has (its title line, the row of its buttons). The window runs on
// the simulated device with the driver's clock.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"

#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/text.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace settings {
namespace {

// The titles of the cards that show a text for which `line` holds.
std::vector<std::string> cards_showing(kavo_ui::Widget& page, const std::function<bool(std::string_view)>& line) {
  std::vector<std::string> titles;
  for (auto* card : kavo_test::find_all<kavo_ui::Card>(page)) {
    const auto texts = kavo_test::page_texts(*card, kavo_test::without_buttons);
    // A card's title is its first text; the line is one of the others.
    if (card->title() &&
        std::any_of(std::next(texts.begin()), texts.end(), [&](const auto& text) { return line(text); })) {
      titles.push_back(*card->title());
    }
  }
  return titles;
}

struct LineCase {
  const char* name;
  SettingsSection section;
  // The controls pressed in turn, each once the page shows it.
  std::vector<std::string_view> pressed;
  // Typed into the field with the first id before the presses.
  std::optional<std::pair<std::string_view, std::string_view>> typed;
  // The line the last press brings.
  std::function<bool(std::string_view)> line;
  std::string card;
};

bool starts_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  return std::ranges::any_of(prefixes, [&](std::string_view prefix) { return text.starts_with(prefix); });
}

const std::vector<LineCase> line_cases = {
    {"a Continuity switch's save and apply in Continuity privacy",
     SettingsSection::devices_sync,
     {"device_mesh.continuity.clipboard"},
     std::nullopt,
     [](std::string_view text) {
       return text == "Saved" || starts_any(text, {"Saving", "Not saved"});
     },
     "Continuity privacy"},
    {"the microphone test in Input",
     SettingsSection::sound,
     {"settings.audio.mic_test"},
     std::nullopt,
     [](std::string_view text) { return text == "Microphone level test started for eight seconds."; },
     "Input"},
    {"the speaker test in Output",
     SettingsSection::sound,
     {"settings.audio.advanced", "settings.audio.test.left"},
     std::nullopt,
     [](std::string_view text) { return text == "Playing a short left-channel tone…"; },
     "Output"},
    {"sharing a saved network in Connection profiles",
     SettingsSection::network,
     {"settings.network.profile.share.6f1c2a8e-4b7d-4e19-9a3c-2d5f8e1b7c40"},
     std::nullopt,
     [](std::string_view text) {
       return starts_any(text, {"Sealing Harbour Lane", "Harbour Lane is sealed"});
     },
     "Connection profiles"},
    {"starting the hotspot in Wi-Fi hotspot",
     SettingsSection::network,
     {"settings.network.hotspot.apply"},
     std::pair{std::string_view("network.hotspot.password"), std::string_view("north-light-studio")},
     [](std::string_view text) { return text == "Hotspot is active."; },
     "Wi-Fi hotspot"},
    {"a hotspot password too short in Wi-Fi hotspot",
     SettingsSection::network,
     {"settings.network.hotspot.qr"},
     std::pair{std::string_view("network.hotspot.password"), std::string_view("short")},
     [](std::string_view text) { return text.starts_with("the hotspot password must be"); },
     "Wi-Fi hotspot"},
};

class CardLines : public kavo_test::SectionWindow {
protected:
  kavo_ui::Widget& content() { return *app().shell()->content(); }
  bool until(const std::function<bool()>& done) { return kavo_test::run_until(*driver, done); }

  kavo_test::XdgSandbox sandbox;
  kavo_test::TempDir identity;
  kavo_test::ScopedEnv identity_env{"KAVO_IDENTITY_ROOT", identity.path().string()};
};

TEST_F(CardLines, TheLineOfAControlShowsInThatControlsCardAlone) {
  for (const auto& c : line_cases) {
    SCOPED_TRACE(c.name);
    open_section(c.section);
    driver->run_frame();
    driver->pump();
    if (c.typed) {
      const auto* field = wheel_into_view(c.typed->first);
      ASSERT_NE(field, nullptr) << c.typed->first;
      click_on(*field);
      driver->type_text(std::string(c.typed->second));
      driver->run_frame();
    }
    for (const auto id : c.pressed) {
      const auto* pressed = wheel_into_view(id);
      ASSERT_NE(pressed, nullptr) << id;
      click_on(*pressed);
    }
    ASSERT_TRUE(until([&] { return !cards_showing(content(), c.line).empty(); }));
    EXPECT_EQ(cards_showing(content(), c.line), std::vector<std::string>{c.card});
    driver.reset();
  }
}

// The pages whose cards tell of their controls' outcomes keep no empty row
// for a line that is not there.
TEST_F(CardLines, NoCardKeepsAnEmptyRowForALine) {
  for (const SettingsSection section : {SettingsSection::sound,
                                        SettingsSection::devices_sync,
                                        SettingsSection::bluetooth,
                                        SettingsSection::network,
                                        SettingsSection::external_accounts,
                                        SettingsSection::about,
                                        SettingsSection::permissions,
                                        SettingsSection::mouse_keyboard}) {
    SCOPED_TRACE(std::string(section.id()));
    open_section(section);
    driver->run_frame();
    driver->pump();
    ASSERT_TRUE(until([&] { return !kavo_test::card_titles(content()).empty(); }));
    run_frames(3);
    for (const auto* row : kavo_test::find_all<kavo_ui::Widget>(content())) {
      EXPECT_FALSE(row->type_name() == "StatusLineRow" && row->children().empty())
          << "an empty line's row in a card of " << section.id();
    }
    driver.reset();
  }
}

} // namespace
} // namespace settings
