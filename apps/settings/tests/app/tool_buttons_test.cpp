// A button that opens another tool says that it did: a click ends with the
// tool's "Opened …" text, which the window shows and its state reports, and
// an agent's invocation of the button ends completed with the same text.
// The window's notice stands over the content, clear of the navigation and
// of the button just pressed.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/about/about_page.hpp"
#include "panes/default_apps/default_apps_pane.hpp"
#include "panes/privacy/privacy_page.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/widgets/button.hpp>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace settings {
namespace {

struct ToolButton {
  SettingsSection section;
  std::string_view button;
  std::string_view said;
};

const std::vector<ToolButton> tool_buttons = {
    {SettingsSection::about, panes::identity_backup_button, panes::backup_opened},
    {SettingsSection::permissions, panes::open_workspace_access_button, panes::workspace_access_opened},
    {SettingsSection::default_apps, "open-workspace-app-defaults", panes::app_rules_opened},
    {SettingsSection::storage, "storage.disks", "Opened Disks."},
    {SettingsSection::storage, "storage.backups", "Opened Backups."},
};

class ToolButtons : public kavo_test::SectionWindow {
protected:
  kavo_test::XdgSandbox sandbox;
};

TEST_F(ToolButtons, AClickAndAnAgentAreToldTheToolOpened) {
  for (const auto& c : tool_buttons) {
    SCOPED_TRACE(std::string(c.button));
    open_section(c.section);
    driver->run_frame();
    driver->pump();
    const auto* button = wheel_into_view(c.button);
    ASSERT_NE(button, nullptr);
    click_on(*button);
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return road->in_flight() == 0 && road->last_notice(); }));
    EXPECT_EQ(road->last_notice()->kind, kavo_ui::RoadOutcome::Kind::completed);
    EXPECT_EQ(road->last_notice()->message, c.said);
    ASSERT_TRUE(road->shown_notice()) << "the window says it";
    driver->pump();
    const kavo_ui::Rect box = road->shown_notice()->box;
    const auto* pressed = kavo_test::find_control<kavo_ui::Button>(*app().shell()->content(), c.button);
    ASSERT_NE(pressed, nullptr);
    EXPECT_GT(box.area(), 0.0);
    EXPECT_EQ(box.intersect(app().shell()->content_rect()), box) << "over the content, clear of the navigation";
    EXPECT_EQ(box.intersect(pressed->get_rect()).area(), 0.0) << "the button just pressed stays in sight";

    const auto invoked = kavo_test::invoke_on_road(*driver, *road, "kavo.control:" + std::string(c.button), "invoke");
    ASSERT_TRUE(invoked) << invoked.error();
    EXPECT_EQ(invoked->kind, kavo_ui::RoadOutcome::Kind::completed);
    EXPECT_EQ(invoked->message, c.said);
    driver.reset();
  }
}

} // namespace
} // namespace settings
