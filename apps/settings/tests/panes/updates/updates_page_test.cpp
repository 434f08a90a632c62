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

TEST(UpdatesPage, TheDefaultDeviceShowsTheCardsInOrder) {
  kavo_test::XdgSandbox sandbox;
  auto driver = kavo_ui::testing::Driver::open(settings_launch_description());
  ASSERT_TRUE(driver) << driver.error();
  dynamic_cast<SettingsApp&>((*driver)->root()).select_section(SettingsSection::updates);
  (*driver)->pump();
  ASSERT_TRUE(kavo_test::run_until(**driver, [&] {
    const auto* pane = kavo_test::find_widget<panes::UpdatesPane>((*driver)->root());
    return pane != nullptr && !pane->reading_status();
  }));

  const auto texts = kavo_test::page_texts((*driver)->root());
  const std::vector<std::string> cards = {
      "Update overview",
      "Software updates",
      "Device firmware",
      "Details",
      "History & recovery health",
      "Go back to the previous image",
      "How updates work",
  };
  std::vector<std::string> shown;
  for (const auto& text : texts) {
    if (std::find(cards.begin(), cards.end(), text) != cards.end()) {
      shown.push_back(text);
    }
  }
  EXPECT_EQ(shown, cards);
  for (const std::string expected : {"No staged update",
                                     "Firmware inventory could not be queried",
                                     "Try again",
                                     "Previous image: ghcr.io/kavo-os/kavo:stable",
                                     "Roll back…",
                                     "Check for updates",
                                     "That did not work"}) {
    bool present = std::find(texts.begin(), texts.end(), expected) != texts.end();
    EXPECT_EQ(present, expected != "That did not work") << expected;
  }
  if (const char* shot = std::getenv("KAVO_UPDATES_PAGE_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot((*driver)->loop(), shot));
  }
}

} // namespace
} // namespace settings
