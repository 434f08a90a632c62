// The Apps & Files page in the window of a fixture device: an agent's choice
// through the action road, and the button that opens the workspace's app
// rules, pressed by a click and by its published action.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/default_apps/default_apps_pane.hpp"

#include <desktop_policy/defaults.hpp>
#include <kavo_test/device.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <sim/device_store.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_ui::testing::Driver;
using sim::Json;

kavo_ui::Point centre(const kavo_ui::Rect& rect) {
  return {(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
}

Json package_of(const std::string& id, const std::string& name, Json extensions) {
  return {{"package_id", id},
          {"manifest_location", "/pkg/" + id},
          {"manifest",
           {{"kind", "app"},
            {"app_id", id},
            {"display_name", name},
            {"entrypoint", {{"gui_bin", "/usr/bin/" + id}}},
            {"file_extensions", std::move(extensions)},
            {"mime_types", Json::array()},
            {"url_schemes", Json::array()}}}};
}

class DefaultAppsPage : public kavo_test::SectionWindow {
protected:
  void SetUp() override {
    const Json packages = Json::array(
        {package_of("so.kavo.reader", "Reader", {"pdf"}), package_of("so.kavo.viewer", "Viewer", {"pdf", "png"})});
    kavo_test::write_device(
        sandbox, Json{{"launcher", {{"packages", packages}}}, {"default_apps", {{"defaults", Json::object()}}}}.dump());
    open_window();
  }

  std::optional<std::string> stored_pdf() const {
    return desktop_policy::defaults::PersonalDefaults::load().choice(
        desktop_policy::defaults::ResourceKind::from_key("ext:pdf").value());
  }
  std::string shown_pdf() {
    auto* dropdown = kavo_test::find_widget<kavo_ui::Dropdown>(driver->root(), "personal-default.ext:pdf");
    return dropdown == nullptr ? "" : kavo_test::shown_choice(*dropdown);
  }
  Json intents() const {
    return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)))["tools"]["intents"];
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(DefaultAppsPage, AnAgentsChoiceIsStoredAndShown) {
  auto& road = kavo_test::install_action_road(*driver);
  driver->pump();
  auto outcome =
      kavo_test::invoke_on_road(*driver,
                                road,
                                "settings.default-app:ext:pdf",
                                "set-handler",
                                kavo_actions::ActionArgs{Json::parse(R"({"choice": "Viewer — so.kavo.viewer"})")});
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->kind, kavo_ui::RoadOutcome::Kind::completed);
  EXPECT_EQ(app().current_section(), SettingsSection::default_apps);
  driver->pump();
  EXPECT_EQ(stored_pdf(), "so.kavo.viewer");
  EXPECT_EQ(shown_pdf(), "Viewer — so.kavo.viewer");
}

TEST_F(DefaultAppsPage, OpeningShowsTheResolvedChoiceAndBothApplicationsAndStoresNothing) {
  app().select_section(SettingsSection::default_apps);
  driver->pump();
  EXPECT_EQ(stored_pdf(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(*desktop_policy::defaults::PersonalDefaults::default_path()));
  auto* dropdown = kavo_test::find_widget<kavo_ui::Dropdown>(driver->root(), "personal-default.ext:pdf");
  ASSERT_NE(dropdown, nullptr);
  EXPECT_EQ(dropdown->options(), (std::vector<std::string>{"Reader — so.kavo.reader", "Viewer — so.kavo.viewer"}));
  EXPECT_EQ(shown_pdf(), "Reader — so.kavo.reader");
}

TEST_F(DefaultAppsPage, TheWorkspaceRulesOpenByAClickAndByTheControlsAction) {
  auto& road = kavo_test::install_action_road(*driver);
  app().select_section(SettingsSection::default_apps);
  driver->pump();
  auto* button = kavo_test::find_widget<kavo_ui::Button>(driver->root(), "open-workspace-app-defaults");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->label(), "Open current workspace app rules");
  driver->click(centre(button->get_rect()));
  driver->pump();
  const Json rules = {{"kind", 3}, {"argument", 3}, {"connection", nullptr}};
  EXPECT_EQ(intents(), Json::array({rules}));

  auto outcome = kavo_test::invoke_on_road(*driver, road, "kavo.control:open-workspace-app-defaults", "invoke");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(intents(), Json::array({rules, rules}));
}

} // namespace
} // namespace settings
