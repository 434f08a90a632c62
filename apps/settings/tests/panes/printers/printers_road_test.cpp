// The Printers page in the running window on the simulated device: the
// section's actions invoked as an agent invokes them, and what the page
// shows before and after.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/printers/printer_ids.hpp"
#include "panes/printers/printers_pane.hpp"

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/badge.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;

constexpr std::string_view printers_id = "settings.section:printers";
constexpr kavo_ui::SurfaceSize tall_window{1280, 2000, 1.0};

class PrintersRoad : public ::testing::Test {
protected:
  // The built-in device, with the faults given.
  void open(const sim::Json& faults = sim::Json::object()) {
    auto document = sim::default_document();
    document["faults"] = faults;
    kavo_test::write_device(sandbox, document.dump());
    kavo_ui::testing::DriverOptions options;
    options.size = tall_window;
    driver = std::move(Driver::open(settings_launch_description(), options).value());
    road = &kavo_test::install_action_road(*driver);
    dynamic_cast<SettingsApp&>(driver->root()).select_section(SettingsSection::printers);
    driver->run_frame();
    ASSERT_TRUE(kavo_test::run_until(*driver, [this] { return !pane().is_refreshing(); }));
  }

  PrintersPane& pane() { return *kavo_test::find_widget<PrintersPane>(driver->root()); }
  std::vector<std::string> page() { return kavo_test::page_texts(driver->root()); }
  bool shows(std::string_view text) { return kavo_test::shows(page(), text); }
  std::vector<std::string> card_titles() {
    std::vector<std::string> titles;
    for (const auto* card : kavo_test::find_all<kavo_ui::Card>(pane())) {
      titles.push_back(card->title().value_or(""));
    }
    return titles;
  }

  RoadOutcome invoke(std::string_view action) {
    auto ticket = road->invoke(driver->loop(), printers_id, action, {});
    if (!ticket) {
      ADD_FAILURE() << ticket.error().display();
      return {};
    }
    auto outcome = kavo_test::await_road_outcome(*driver, *road, *ticket);
    if (!outcome) {
      ADD_FAILURE() << "no outcome";
      return {};
    }
    return *outcome;
  }

  kavo_test::XdgSandbox sandbox;
  std::unique_ptr<Driver> driver;
  kavo_ui::ActionRoad* road = nullptr;
};

TEST_F(PrintersRoad, TheDefaultDeviceShowsItsQueuesJobsAndScanner) {
  open();
  for (const auto* text : {"Printers",
                           "Office_Laser",
                           "Pause",
                           "Remove…",
                           "Default · accepting jobs",
                           "Supplies: Black toner 64%",
                           "Home_Inkjet",
                           "Make default",
                           "Resume",
                           "Configured · Paused by the user",
                           "Supplies: Black ink 22% · Colour ink 47%",
                           "Nearby",
                           "Current activity",
                           "42 → Office_Laser",
                           "quarterly-report.pdf · 471 KB · alex",
                           "Printing · 3 of 12 impressions · 25% · job-printing",
                           "43 → Home_Inkjet",
                           "boarding-pass.pdf · 90 KB · alex",
                           "Held · Page progress not reported · job-hold-until-specified",
                           "Scanners",
                           "Lobby Colour MFP (eSCL)"}) {
    EXPECT_TRUE(shows(text)) << text;
  }
  EXPECT_FALSE(shows("Lobby Colour MFP")) << "nothing is searched for before Find printers";
  std::vector<std::string> badges;
  for (const auto* badge : kavo_test::find_all<kavo_ui::Badge>(pane())) {
    badges.push_back(badge->text());
  }
  EXPECT_EQ(badges, (std::vector<std::string>{"Ready", "Paused"}));
}

TEST_F(PrintersRoad, RefreshEndsWithItsPollsAnswer) {
  open();
  auto outcome = invoke("refresh");
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome.message, printer_text::refreshed);
  EXPECT_EQ(card_titles().front(), "Printers");
}

TEST_F(PrintersRoad, ARefreshWhoseJobsCannotBeReadFailsAndThePageSaysWhy) {
  open({{"printers.jobs", "cups: forbidden"}});
  auto outcome = invoke("refresh");
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(outcome.message, "Jobs: cups: forbidden");
  EXPECT_EQ(card_titles().front(), "Printer needs attention");
  EXPECT_TRUE(shows("Jobs: cups: forbidden"));
}

TEST_F(PrintersRoad, DiscoverListsTheNearbyPrinterWithItsAddButton) {
  open();
  auto outcome = invoke("discover");
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome.message, printer_text::discovery_finished);
  EXPECT_TRUE(shows("Lobby Colour MFP"));
  EXPECT_TRUE(shows("IPP Everywhere · colour, duplex"));
  EXPECT_TRUE(shows("Add"));
}

TEST_F(PrintersRoad, FindPrintersClickedInTheWindowSearchesWithoutAnOperation) {
  open();
  auto* button = kavo_test::find_widget<kavo_ui::Button>(driver->root(), discover_printers_id);
  ASSERT_NE(button, nullptr);
  const auto rect = button->get_rect();
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  ASSERT_TRUE(kavo_test::run_until(*driver, [this] { return shows("Lobby Colour MFP"); }));
  EXPECT_TRUE(shows("Find printers"));
  EXPECT_EQ(dynamic_cast<SettingsApp&>(driver->root()).operation_status_cell().snapshot(), OperationStatus::idle());
}

} // namespace
} // namespace settings::panes
