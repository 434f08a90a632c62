// The device firmware cards built from what the pane holds: every form of
// the card, the installation's rows and the history's first entries.

#include "panes/updates/updates_firmware_view.hpp"

#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/progress_bar.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace settings::panes {
namespace {

using os_actions::firmware::FirmwareHistoryEntry;
using os_actions::firmware::FirmwareUpdate;
using Updates = std::expected<std::vector<FirmwareUpdate>, std::string>;

// Builds the firmware cards directly, without a window, and reads them back as a list of texts, a
// button's label or a progress bar's fraction. What a card shows depends on the update list, which
// may be an error, empty or filled, together with the state of the installation and whether a
// refresh is running. The tests walk through these combinations in tables and name the row in
// their failure messages. This update, with both an installed and a new version, is the common
// input, copied where a test needs to add to it.
const FirmwareUpdate system_firmware{"System Firmware", {}, "0.1.12", "0.1.14", std::nullopt};

// The card is a temporary that lives until the full expression ends. That is long enough, because
// the texts come back as strings of their own.
std::vector<std::string> card_texts(const Updates& updates, const FirmwareInstallState& state, bool refreshing) {
  return kavo_test::page_texts(*firmware_card({updates, state, refreshing}));
}

std::string button_label(const Updates& updates, const FirmwareInstallState& state, bool refreshing) {
  // Kept in a variable because the button pointer leads into the card.
  auto card = firmware_card({updates, state, refreshing});
  const auto* button = kavo_test::find_control<kavo_ui::Button>(*card, "settings.updates.firmware.refresh");
  return button != nullptr ? button->label() : "<none>";
}

// Three forms of the version text: both versions give an arrow between them, a new version alone
// gives "Update to", and without a new version the row says only "Update available", even though
// the installed 1.0 is known.
TEST(FirmwareCard, UpdateRowsReadTheVersionsTheyHave) {
  const std::vector<FirmwareUpdate> updates = {
      system_firmware,
      {"Dock", {}, std::nullopt, "2.0", std::nullopt},
      {"Touchpad", {}, "1.0", std::nullopt, std::nullopt},
  };
  std::vector<std::string> texts;
  for (const auto& row : firmware_update_rows(updates)) {
    auto shown = kavo_test::page_texts(*row);
    // The rows' texts are joined into one list and compared as a whole, which also checks their
    // order and that no further text appears.
    texts.insert(texts.end(), shown.begin(), shown.end());
  }
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                "System Firmware", "0.1.12 → 0.1.14", "Dock", "Update to 2.0", "Touchpad", "Update available"}));
}

// The label depends on both the list and the refresh: an error offers another try, an empty list
// offers a check, and each has its own wording while refreshing. A filled list has no such button,
// even during a refresh.
TEST(FirmwareCard, TheRefreshButtonByForm) {
  const struct {
    std::string name;
    Updates updates;
    bool refreshing;
    std::string label;
  } cases[] = {
      {"an error, idle", std::unexpected("no daemon"), false, "Try again"},
      {"an error while refreshing", std::unexpected("no daemon"), true, "Refreshing…"},
      {"an empty list, idle", std::vector<FirmwareUpdate>{}, false, "Check firmware"},
      {"an empty list while refreshing", std::vector<FirmwareUpdate>{}, true, "Checking firmware…"},
      {"a list shows none", std::vector<FirmwareUpdate>{system_firmware}, true, "<none>"},
  };
  for (const auto& c : cases) {
    // The installation stays idle in each row, so only the list and the refresh can cause a
    // difference.
    EXPECT_EQ(button_label(c.updates, install_state::Idle{}, c.refreshing), c.label) << c.name;
  }
  // The error's own text is shown too, behind a prefix that names fwupd as its source.
  const auto error = card_texts(std::unexpected("no daemon"), install_state::Idle{}, false);
  EXPECT_TRUE(kavo_test::shows(error, "Firmware inventory could not be queried"));
  EXPECT_TRUE(kavo_test::shows(error, "fwupd reported: no daemon"));
}

// Each row lists texts that must appear and texts that must not, so that a button left over from
// another state is noticed as well.
TEST(FirmwareCard, TheInstallationShowsByItsState) {
  // A copy with a note and two prerequisites, which the card joins with a comma into one "Before
  // installing" line. The shared constant stays as it is for the other tests.
  FirmwareUpdate noted = system_firmware;
  noted.note = "Fixes waking from suspend.";
  noted.prerequisites = {"Connect the AC adapter", "Close other programs"};
  // Four rows use this same list, so what differs between their cards comes from the installation
  // state alone. The flag in Finished says whether a restart is required; an empty list still
  // offers the restart when it is set.
  const Updates listed = std::vector<FirmwareUpdate>{noted};
  const Updates none = std::vector<FirmwareUpdate>{};
  const struct {
    std::string name;
    Updates updates;
    FirmwareInstallState state;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  } cases[] = {
      {"a list before installing",
       listed,
       install_state::Idle{},
       {"Fixes waking from suspend.",
        "Before installing: Connect the AC adapter, Close other programs",
        "Firmware is verified and installed by fwupd. Keep the device connected and do not suspend it while "
        "installation is active.",
        "Install firmware upgrades"},
       {"Installing", "Check firmware"}},
      {"a list while installing",
       listed,
       install_state::Running{"Writing System Firmware…", 40},
       {"Installing", "Writing System Firmware…"},
       {"Install firmware upgrades"}},
      {"installed, restart required",
       listed,
       install_state::Finished{true},
       {"Installation", "Installed · restart required", "Restart now"},
       {"Install firmware upgrades"}},
      {"installed, nothing to restart",
       listed,
       install_state::Finished{false},
       {"Installation", "Installed successfully"},
       {"Restart now"}},
      {"up to date, restart required",
       none,
       install_state::Finished{true},
       {"Device firmware is up to date", "Activation", "Restart required", "Restart now"},
       {"Check firmware"}},
      {"up to date", none, install_state::Idle{}, {"Device firmware is up to date", "Check firmware"}, {"Restart now"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto texts = card_texts(c.updates, c.state, false);
    for (const auto& text : c.shown) {
      EXPECT_TRUE(kavo_test::shows(texts, text)) << text;
    }
    for (const auto& text : c.absent) {
      EXPECT_FALSE(kavo_test::shows(texts, text)) << text;
    }
  }
  // Progress is given in percent and the bar holds a fraction, so 40 becomes 0.4. The card stays
  // in a variable while the bar inside it is read.
  auto installing = firmware_card({listed, install_state::Running{"Writing…", 40}, false});
  const auto* bar = kavo_test::find_widget<kavo_ui::ProgressBar>(*installing);
  ASSERT_NE(bar, nullptr);
  EXPECT_FLOAT_EQ(bar->fraction(), 0.4F);
}

// The line of the last firmware work stands beside the card's button, where
// the person pressed it, or ends the title line of a card without one.
TEST(FirmwareCard, TheLineOfTheLastWorkStandsBesideTheButtonOrEndsTheTitleLine) {
  const Updates listed = std::vector<FirmwareUpdate>{system_firmware};
  const Updates none = std::vector<FirmwareUpdate>{};
  const std::string line = "Firmware installation failed: the device went to sleep";
  const struct {
    std::string name;
    Updates updates;
    FirmwareInstallState state;
    // The text the line follows.
    std::string after;
  } cases[] = {
      {"an error", std::unexpected("no daemon"), install_state::Idle{}, "Try again"},
      {"up to date", none, install_state::Idle{}, "Check firmware"},
      {"up to date, restart required", none, install_state::Finished{true}, "Restart now"},
      {"a list before installing", listed, install_state::Idle{}, "Install firmware upgrades"},
      {"installed, restart required", listed, install_state::Finished{true}, "Restart now"},
      {"installed, nothing to restart", listed, install_state::Finished{false}, "Device firmware"},
      {"a list while installing", listed, install_state::Running{"Writing…", 40}, "Device firmware"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The line is the last of five values; the refresh flag and the one after it stay false, so
    // the rows differ only in list and state.
    const auto texts = kavo_test::page_texts(*firmware_card({c.updates, c.state, false, false, line}));
    const auto shown = std::find(texts.begin(), texts.end(), line);
    ASSERT_NE(shown, texts.end());
    // A line in first place would have no text before it, and std::prev below must not step back
    // from the beginning.
    ASSERT_NE(shown, texts.begin());
    // Where the card has a button, its label comes directly before the line. A running or finished
    // installation without a restart has none, and there the title "Device firmware" does.
    EXPECT_EQ(*std::prev(shown), c.after);
    // The search above stops at the first match, so the count is needed to show that the line does
    // not appear in both places.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), line), 1);
  }
}

// Twelve entries go in: three written out and nine numbered 3 to 11. Eight are shown, namely the
// first three and Entry 3 to Entry 7, so Entry 8 is the first one left out.
TEST(FirmwareHistoryCard, ShowsTheFirstEightEntries) {
  std::vector<FirmwareHistoryEntry> entries = {
      {"Both versions", "success", "1.20", "1.22", std::nullopt},
      {"New version only", "success", std::nullopt, "3.1", std::nullopt},
      {"No versions", "failed", std::nullopt, std::nullopt, "the device was unplugged"},
  };
  // Counting starts at 3 so that each name matches the entry's position in the list, counted from
  // zero.
  for (int index = 3; index < 12; ++index) {
    entries.push_back({"Entry " + std::to_string(index), "success", std::nullopt, std::nullopt, std::nullopt});
  }
  // The inner star takes the card out of a result that may be empty, the outer one reaches the
  // widget. The list is not empty here, so there is a card to take.
  const auto texts = kavo_test::page_texts(**firmware_history_card(entries));
  for (const auto* text : {"Firmware history",
                           "1.20 → 1.22 · success",
                           "3.1 · success",
                           "No versions",
                           "failed",
                           "fwupd error: the device was unplugged",
                           "Entry 7"}) {
    EXPECT_TRUE(kavo_test::shows(texts, text)) << text;
  }
  EXPECT_FALSE(kavo_test::shows(texts, "Entry 8"));

  // An empty history and a failed query both give no card at all, so the error text is not shown
  // here.
  EXPECT_FALSE(firmware_history_card(std::vector<FirmwareHistoryEntry>{}));
  EXPECT_FALSE(firmware_history_card(std::unexpected("no daemon")));
}

} // namespace
} // namespace settings::panes
