// The Updates page of the default device, as the window shows it.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/updates/updates_pane.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/text.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace settings {
namespace {

// Opens Settings without arranging any device values, waits until the Updates page has read its
// status, and compares the page with fixed titles and texts. The card titles must match exactly
// and in order, while the texts are looked for one by one, so an extra line does not fail the
// test.
TEST(UpdatesPage, TheDefaultDeviceShowsTheCardsInOrder) {
  // Declared before the driver, so it exists when Settings opens and is destroyed after it.
  kavo_test::XdgSandbox sandbox;
  auto driver = kavo_ui::testing::Driver::open(settings_launch_description());
  ASSERT_TRUE(driver) << driver.error();
  dynamic_cast<SettingsApp&>((*driver)->root()).select_section(SettingsSection::updates);
  (*driver)->pump();
  // Texts taken before the read is over could still be those of the loading page.
  ASSERT_TRUE(kavo_test::run_until(**driver, [&] {
    const auto* pane = kavo_test::find_widget<panes::UpdatesPane>((*driver)->root());
    return pane != nullptr && !pane->reading_status();
  }));

  const auto texts = kavo_test::page_texts((*driver)->root());
  EXPECT_EQ(kavo_test::card_titles((*driver)->root()),
            (std::vector<std::string>{"Update overview",
                                      "Software updates",
                                      "Device firmware",
                                      "Firmware history",
                                      "Details",
                                      "History & recovery health",
                                      "Go back to the previous image",
                                      "How updates work"}));
  for (const std::string expected :
       {"No staged update",
        "Updates available",
        "System Firmware",
        "0.1.12 → 0.1.14",
        "Fixes waking from suspend with the lid closed and improves fan control under load.",
        "Before installing: Connect the AC adapter",
        "Firmware is verified and installed by fwupd. Keep the device connected and do not suspend it while "
        "installation is active.",
        "Install firmware upgrades",
        "1.20 → 1.22 · success",
        "10.01.3 → 10.01.4 · failed",
        "fwupd error: the device was unplugged during the update",
        "Previous image: ghcr.io/kavo-os/kavo:stable",
        "Roll back…",
        "Check for updates"}) {
    EXPECT_TRUE(kavo_test::shows(texts, expected)) << expected;
  }
  // Finding the expected texts does not prove that no failure line stands beside them, so these
  // are ruled out by name.
  for (const std::string absent : {"That did not work", "Check firmware", "Firmware inventory could not be queried"}) {
    EXPECT_FALSE(kavo_test::shows(texts, absent)) << absent;
  }
  // The picture is written only when the variable is set, and then a failed write fails the test.
  if (const char* shot = std::getenv("KAVO_UPDATES_PAGE_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot((*driver)->loop(), shot));
  }
}

} // namespace
} // namespace settings
