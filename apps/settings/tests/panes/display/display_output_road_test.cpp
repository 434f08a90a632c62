// The output cards and the transaction card in the window: a person's
// choice and an agent's request for the same output take the same road and
// stage the same change, and the card's buttons apply, keep and revert it.

#include "display_fixture.hpp"

#include "actions/state_values.hpp"
#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/display/display_labels.hpp"
#include "section_nodes/displays_resource.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;
using testing::DisplayDevice;
using testing::Json;

// Tall enough for both output cards.
constexpr kavo_ui::SurfaceSize tall_window{1280, 2600, 1.0};

// The device clock the compositor's deadline runs on, where each test starts
// it: it moves only when a test moves it.
constexpr double device_start = 1796998500.0;

class DisplayOutputRoad : public kavo_test::SectionWindow {
protected:
  void SetUp() override {
    set_device_clock(device_start);
    open_section(SettingsSection::displays, kavo_test::window_of(tall_window));
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] {
      const auto* pane = kavo_test::find_widget<DisplayPane>(driver->root());
      return pane != nullptr && !pane->probing();
    }));
    driver->pump();
  }

  const kavo_ui::Dropdown* dropdown(std::string_view key) {
    driver->pump();
    return kavo_test::find_control<kavo_ui::Dropdown>(driver->root(), key);
  }
  // Chooses the option as a click on it would.
  std::optional<RoadOutcome> choose(std::string_view key, std::string_view option) {
    auto* control = kavo_test::find_widget<kavo_ui::Dropdown>(driver->root(), key);
    EXPECT_NE(control, nullptr) << key;
    const auto& options = control->options();
    const auto index = std::find(options.begin(), options.end(), option) - options.begin();
    control->choose(static_cast<std::size_t>(index));
    driver->loop().request_frame();
    driver->pump();
    return road->last_notice();
  }
  std::string invoke(std::string_view resource, std::string_view action, const Json& args) {
    auto outcome = kavo_test::invoke_on_road(*driver, *road, resource, action, kavo_actions::ActionArgs{args});
    if (!outcome) {
      return "error: " + outcome.error();
    }
    return outcome->message;
  }

  // Clicks the button where it is drawn and lets the operation it starts
  // run to its end.
  void click(std::string_view id) {
    // A deliberate press: the page has stood still for a second, so a
    // button that just took another's place takes it, and so does a
    // confirmation that waits to be read.
    driver->advance(std::chrono::seconds(1));
    driver->pump();
    const auto* button = kavo_test::find_control<kavo_ui::Button>(driver->root(), id);
    ASSERT_NE(button, nullptr) << id;
    const auto at = button->get_rect();
    driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return road->in_flight() == 0; }));
    driver->pump();
  }
  // How the last click's operation ended, as the window told it.
  std::string outcome() {
    const auto& notice = road->last_notice();
    if (!notice) {
      return "<no notice>";
    }
    return std::string(kavo_ui::outcome_kind_name(notice->kind)) + ": " + notice->message;
  }
  std::vector<std::string> texts() { return kavo_test::page_texts(driver->root(), kavo_test::without_buttons); }
  bool shows(std::string_view text) { return kavo_test::shows(texts(), text); }
  // The device clock the compositor's deadline runs on.
  void set_device_clock(double seconds) {
    auto changed = device.document();
    changed["time"]["now"] = seconds;
    kavo_test::write_device(device.sandbox, changed.dump(2));
  }
  Json current_mode(std::string_view connector) const {
    const Json displays = device.displays();
    for (const auto& output : displays["outputs"]) {
      if (output["connector"] == connector) {
        return output["current_mode"];
      }
    }
    return nullptr;
  }

  DisplayDevice device;
};

TEST_F(DisplayOutputRoad, TheCardsShowEachOutputsRows) {
  const auto texts = kavo_test::page_texts(driver->root(), kavo_test::without_buttons);
  auto at = [&](std::string_view text) { return std::find(texts.begin(), texts.end(), text) - texts.begin(); };
  EXPECT_LT(at("Built-in display"), at("DELL U2723QE"));
  EXPECT_LT(at("The built-in panel does not support HDR."), at("The monitor does not report adaptive sync."));
  EXPECT_LT(at("The monitor does not report adaptive sync."), at("Brightness"));
  EXPECT_EQ(dropdown("display.output.eDP-1.mode")->placeholder().value_or(""), "2560 × 1600 @ 60 Hz");
  EXPECT_EQ(dropdown("display.output.DP-1.mode")->placeholder().value_or(""), "3840 × 2160 @ 60 Hz");
  EXPECT_EQ(dropdown("display.output.DP-1.position")->options().size(), 5u);
  EXPECT_EQ(dropdown("display.output.DP-1.scale")->action()->action_id, "scale");
}

TEST_F(DisplayOutputRoad, AChoiceInTheWindowStagesLikeTheAgentsRequest) {
  const Json committed = device.displays()["config"];
  auto chosen = choose("display.output.DP-1.scale", "125%");
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->message, "Display change staged. Apply it to preview the new configuration.");
  EXPECT_EQ(chosen->operation, R"(settings.display-operation:{"SetOutputScale":{"connector":"DP-1","label":"125%"}})");
  EXPECT_EQ(dropdown("display.output.DP-1.scale")->selected().value_or(""), "125%");
  EXPECT_EQ(device.displays()["config"], committed);
  if (const char* shot = std::getenv("KAVO_DISPLAYS_OUTPUTS_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
  }

  chosen = choose("display.output.DP-1.position", "Left of Built-in display");
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->message, "Display change staged. Apply it to preview the new configuration.");
  const auto* pane = kavo_test::find_widget<DisplayPane>(driver->root());
  EXPECT_EQ(pane->staged_configuration()->outputs.at("DP-1").x, -3840);

  EXPECT_EQ(invoke("settings.display-output:eDP-1", "scale", Json{{"choice", "100%"}}),
            "The display configuration already has this setting.");
  EXPECT_EQ(invoke("settings.display-output:DP-1", "transform", Json{{"choice", "Portrait left"}}),
            "Display change staged. Apply it to preview the new configuration.");
  EXPECT_EQ(dropdown("display.output.DP-1.transform")->selected().value_or(""), "Portrait left");
}

TEST(DisplayOutputCard, AnOutputTheCompositorKnowsLittleAbout) {
  DisplayDevice device;
  device.edit_displays([](Json& d) {
    d["outputs"] = Json::array({{{"connector", "HDMI-A-1"},
                                 {"name", "Projector"},
                                 {"hdr", {{"available", false}, {"detected", true}}},
                                 {"vrr", {{"available", false}, {"detected", false}}}}});
  });
  testing::AttachedPane attached;
  attached.settle_probe();
  const auto texts = kavo_test::page_texts(*attached.pane.fresh_page());
  for (const auto* text : {"Projector",
                           "Compositor capability data unavailable",
                           "Display support detected; compositor output support unavailable",
                           "Not supported by this display",
                           "System default · no valid ICC profiles detected"}) {
    EXPECT_TRUE(kavo_test::shows(texts, text)) << text;
  }
}

const std::string keep_prompt_caption =
    "Every display should be visible. Restoring the previous layout in 15 seconds unless you keep this one.";
const Json full_hd_mode = {{"width", 1920}, {"height", 1080}, {"refresh_mhz", 60000}};
const Json uhd_mode = {{"width", 3840}, {"height", 2160}, {"refresh_mhz", 60000}};

TEST_F(DisplayOutputRoad, TheTransactionCardsButtonsApplyKeepAndRevert) {
  constexpr double start = 1796998500.0;
  set_device_clock(start);
  ASSERT_TRUE(choose("display.output.DP-1.scale", "125%"));
  EXPECT_TRUE(shows("Apply display changes"));

  click("settings.display.apply");
  EXPECT_EQ(outcome(), "succeeded: Display changes applied. Keep or revert them before the safety test ends.");
  EXPECT_TRUE(shows("Keep this display configuration?"));
  EXPECT_TRUE(shows(keep_prompt_caption));
  if (const char* shot = std::getenv("KAVO_DISPLAYS_TRANSACTION_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
  }
  // The countdown follows the device clock without input; only its line
  // changes, so an open list on the page stays open.
  const auto* keep = kavo_test::find_control<kavo_ui::Button>(driver->root(), "settings.display.keep");
  set_device_clock(start + 4.5);
  driver->advance(std::chrono::seconds(1));
  EXPECT_TRUE(shows("Every display should be visible. Restoring the previous layout in 11 seconds unless you keep "
                    "this one."));
  EXPECT_EQ(kavo_test::find_control<kavo_ui::Button>(driver->root(), "settings.display.keep"), keep)
      << "the page was not built again";

  click("settings.display.keep");
  EXPECT_EQ(outcome(), "succeeded: Display changes kept.");
  EXPECT_EQ(device.displays()["config"]["DP-1"]["scale"], 1.25);
  EXPECT_TRUE(shows("Display configuration"));
  EXPECT_TRUE(shows("No unapplied display changes."));

  ASSERT_TRUE(choose("display.output.DP-1.mode", "1920 × 1080 @ 60 Hz"));
  click("settings.display.apply");
  EXPECT_EQ(current_mode("DP-1"), full_hd_mode);
  click("settings.display.revert");
  EXPECT_EQ(outcome(), "succeeded: Display changes reverted.");
  EXPECT_EQ(current_mode("DP-1"), uhd_mode);
  EXPECT_EQ(device.displays()["config"]["DP-1"]["scale"], 1.25);
  EXPECT_TRUE(shows("No unapplied display changes."));
}

// What is staged stays staged while another section shows, until the person
// applies or reverts it: a new page of the section shows it, and Apply
// applies it. A safety test that ends while another section shows drops the
// tested layout, and what was picked beyond it stays staged.
TEST_F(DisplayOutputRoad, AStagedChangeOutlivesItsPageUntilItIsAppliedOrReverted) {
  const auto pane = [&] { return kavo_test::find_widget<DisplayPane>(driver->root()); };
  const auto away_and_back = [&] {
    app().section_request_cell().publish(SettingsSection::region_formats);
    run_frames(2);
    ASSERT_EQ(pane(), nullptr);
    app().section_request_cell().publish(SettingsSection::displays);
    run_frames(2);
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return pane() != nullptr && !pane()->probing(); }));
    driver->pump();
  };
  ASSERT_TRUE(choose("display.output.DP-1.scale", "125%"));
  ASSERT_NO_FATAL_FAILURE(away_and_back());
  EXPECT_TRUE(shows("Apply display changes"));
  EXPECT_EQ(state_text_at(pane()->own_document(), "display.output.DP-1.scale"), "125%") << "the control shows it";
  EXPECT_EQ(invoke("settings.section:displays", "apply", Json::object()),
            "Display changes applied. Keep or revert them before the safety test ends.");
  EXPECT_EQ(device.displays()["transaction"]["plan"]["DP-1"]["scale"], 1.25);

  // A rotation picked while the scale is on test; nobody keeps the test.
  ASSERT_TRUE(choose("display.output.DP-1.transform", "Portrait right"));
  app().section_request_cell().publish(SettingsSection::region_formats);
  run_frames(2);
  set_device_clock(device_start + 16);
  driver->advance(std::chrono::seconds(2));
  ASSERT_NO_FATAL_FAILURE(away_and_back());
  EXPECT_EQ(device.displays()["transaction"]["state"], 5);
  EXPECT_EQ(device.displays()["config"]["DP-1"]["scale"], 1.0);
  const auto& staged = pane()->staged_configuration();
  ASSERT_TRUE(staged.has_value()) << "the rotation is still asked for";
  EXPECT_EQ(staged->outputs.at("DP-1").transform, settings_store::hardware::OutputTransform::rotate90);
  EXPECT_EQ(staged->outputs.at("DP-1").scale, 1.0) << "the tested scale went with its test";
  EXPECT_TRUE(shows("Apply display changes"));
}

// eDP-1 mirrors HDMI-1, which is gone; DP-1 keeps a profile it no longer
// offers.
class LostValuesRoad : public DisplayOutputRoad {
protected:
  void SetUp() override {
    device.edit_displays([](Json& d) {
      d["config"]["eDP-1"]["mirror"] = "HDMI-1";
      d["config"]["DP-1"]["color_profile"] = "retired.icc";
    });
    DisplayOutputRoad::SetUp();
  }
};

TEST_F(LostValuesRoad, AChangeAppliesWithoutThemAndExtendingClearsTheMirror) {
  EXPECT_EQ(dropdown("display.output.eDP-1.mirror")->placeholder().value_or(""), "Extend workspace");
  EXPECT_EQ(dropdown("display.output.DP-1.color_profile")->placeholder().value_or(""), "System default");

  EXPECT_EQ(invoke("settings.display-output:eDP-1", "mirror", Json{{"choice", "Extend workspace"}}),
            "Display change staged. Apply it to preview the new configuration.");
  auto chosen = choose("display.output.DP-1.scale", "125%");
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->message, "Display change staged. Apply it to preview the new configuration.");
  if (const char* shot = std::getenv("KAVO_DISPLAYS_LOST_PNG")) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
  }
  click("settings.display.apply");
  click("settings.display.keep");
  EXPECT_EQ(outcome(), "succeeded: Display changes kept.");
  const Json committed = device.displays()["config"];
  EXPECT_EQ(committed["eDP-1"]["mirror"], nullptr);
  EXPECT_EQ(committed["DP-1"]["color_profile"], nullptr);
  EXPECT_EQ(committed["DP-1"]["scale"], 1.25);
}

TEST_F(DisplayOutputRoad, TheOldLayoutComesBackAfterTheDeadlineWithoutInput) {
  constexpr double start = 1796998500.0;
  set_device_clock(start);
  const Json committed = device.displays()["config"];
  ASSERT_TRUE(choose("display.output.DP-1.mode", "1920 × 1080 @ 60 Hz"));
  click("settings.display.apply");
  ASSERT_TRUE(shows("Keep this display configuration?"));
  EXPECT_EQ(current_mode("DP-1"), full_hd_mode);

  set_device_clock(start + 16);
  driver->advance(std::chrono::seconds(2));
  EXPECT_TRUE(shows("Display configuration"));
  EXPECT_TRUE(shows("No unapplied display changes."));
  EXPECT_EQ(current_mode("DP-1"), uhd_mode);
  EXPECT_EQ(device.displays()["config"], committed);
}

// For a while after a step of the transaction, the page used to be built
// again every second for a countdown nobody saw: an output's list closed
// under the pointer, or dropped the pick. A person picks at leisure after
// Keep or Revert now, as at any other time, while both clocks run on.
TEST_F(DisplayOutputRoad, AnOutputsListTakesAPickAtOnceAfterAStepOfTheTransaction) {
  using std::chrono::milliseconds;
  struct Case {
    std::string name;
    std::string answer;
    std::string outcome;
    // When the person opens the list after the step, and how long they
    // take to pick: the pick comes two seconds after the step.
    milliseconds opens;
    milliseconds picks;
  };
  const std::vector<Case> cases = {
      {"after Keep",
       "settings.display.keep",
       "succeeded: Display changes kept.",
       milliseconds(1500),
       milliseconds(500)},
      {"after Revert now",
       "settings.display.revert",
       "succeeded: Display changes reverted.",
       milliseconds(1500),
       milliseconds(500)},
      {"at once after Revert now, while the restored modes show",
       "settings.display.revert",
       "succeeded: Display changes reverted.",
       milliseconds(200),
       milliseconds(1800)},
  };
  double device_now = device_start;
  const auto pass = [&](std::chrono::milliseconds by) {
    device_now += static_cast<double>(by.count()) / 1000.0;
    set_device_clock(device_now);
    driver->advance(by);
  };
  const std::string rotation = "display.output.DP-1.transform";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A change of mode, so the step changes what the outputs show too.
    const auto* mode = dropdown("display.output.DP-1.mode");
    const std::string full_hd = "1920 × 1080 @ 60 Hz";
    ASSERT_TRUE(choose("display.output.DP-1.mode",
                       mode->selected().value_or(mode->placeholder().value_or("")) == full_hd ? "3840 × 2160 @ 60 Hz"
                                                                                              : full_hd));
    click("settings.display.apply");
    ASSERT_TRUE(shows("Keep this display configuration?"));
    click(c.answer);
    ASSERT_EQ(outcome(), c.outcome);

    // The person opens Rotation, and picks an option a moment later, the
    // pointer moving to it.
    pass(c.opens);
    const auto* list = dropdown(rotation);
    ASSERT_NE(list, nullptr);
    const std::string picked = list->selected().value_or("") == "Upside down" ? "Landscape" : "Upside down";
    const auto at = list->get_rect();
    driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
    ASSERT_TRUE(dropdown(rotation)->is_open()) << "the list opens";
    pass(c.picks);
    const auto& options = dropdown(rotation)->options();
    const auto index = static_cast<std::size_t>(std::find(options.begin(), options.end(), picked) - options.begin());
    const auto row = dropdown(rotation)->option_rect(index);
    ASSERT_TRUE(row);
    const kavo_ui::Point on_option{(row->x0 + row->x1) / 2, (row->y0 + row->y1) / 2};
    driver->move_pointer(on_option);
    ASSERT_TRUE(dropdown(rotation)->is_open()) << "the list stays open while a second passes";
    driver->click(on_option);
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return road->in_flight() == 0; }));
    driver->pump();

    EXPECT_EQ(dropdown(rotation)->selected().value_or(""), picked);
    const auto* pane = kavo_test::find_widget<DisplayPane>(driver->root());
    ASSERT_TRUE(pane->staged_configuration()) << "the pick is staged";
    EXPECT_EQ(transform_label(pane->staged_configuration()->outputs.at("DP-1").transform), picked);
    // The next case starts from a layout with nothing staged.
    click("settings.display.apply");
    click("settings.display.keep");
  }
}

} // namespace
} // namespace settings::panes
