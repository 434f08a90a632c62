// The Bluetooth page in the running window on the simulated device: the
// person's clicks (which act with the status idle and never touch it) and
// the published Bluetooth actions taken through the action road.

#include "bluetooth_fixture.hpp"

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/bluetooth/bluetooth_keys.hpp"
#include "panes/bluetooth/bluetooth_pane.hpp"
#include "state/local_state.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace settings::panes {
namespace {

using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;
using testing::BluetoothDeviceFixture;

// Tall enough for the whole page, so every control is clicked where it is.
constexpr kavo_ui::SurfaceSize tall_window{1280, 2000, 1.0};

// The helpers read the live widget tree of the window, so a check sees what the last pumped frame
// left there. `click` takes the way a person does and `invoke` the way an agent does; both return
// only when the work they started has ended or the waiting has failed.
class BluetoothRoad : public kavo_test::SectionWindow {
protected:
  void SetUp() override {
    open_section(SettingsSection::bluetooth, kavo_test::window_of(tall_window));
    driver->pump();
  }

  std::vector<std::string> page() { return kavo_test::page_texts(driver->root()); }
  bool shows(std::string_view text) { return kavo_test::shows(page(), text); }
  std::string label(std::string_view id) {
    const auto* button = kavo_test::find_control<kavo_ui::Button>(driver->root(), id);
    return button ? button->label() : "<none>";
  }
  // Clicks the middle of the widget: a rectangle from x 100 to 180 is hit at 140. The function
  // returns void because the ASSERT macros need that, and a failed one leaves only this helper,
  // not the test that called it.
  template <class W> void click(std::string_view id) {
    const auto* widget = kavo_test::find_control<W>(driver->root(), id);
    ASSERT_NE(widget, nullptr) << id;
    const auto at = widget->get_rect();
    driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
    // What the click started ends on its worker.
    ASSERT_TRUE(kavo_test::run_until(*driver, [this] {
      // The pane is looked up anew on each turn, so no pointer is kept while the loop runs and may
      // change the tree. If there is no pane, nothing is left to wait for.
      const auto* pane = kavo_test::find_widget<BluetoothPane>(driver->root());
      return pane == nullptr || !pane->is_changing();
    }));
  }
  // Finds a switch by its presence key, where the other helpers search by control id. Gives null
  // when none matches.
  const kavo_ui::Toggle* toggle_named(const std::string& name) {
    for (const auto* toggle : kavo_test::find_all<kavo_ui::Toggle>(driver->root())) {
      if (toggle->presence_key() == name) {
        return toggle;
      }
    }
    return nullptr;
  }
  // An agent's invocation, run until it ends; the pairing worker wakes the loop.
  RoadOutcome invoke(std::string_view resource, std::string_view action, kavo_actions::ActionArgs args = {}) {
    // A refused invocation has no ticket to poll, so it is reported and answered with an empty
    // outcome at once.
    auto ticket = road->invoke(driver->loop(), resource, action, std::move(args));
    EXPECT_TRUE(ticket) << (ticket ? "" : ticket.error().display());
    if (!ticket) {
      return {};
    }
    std::optional<RoadOutcome> outcome;
    EXPECT_TRUE(kavo_test::run_until(*driver, [&] {
      // A poll has three results: an error, which becomes a failed outcome with the error as its
      // message and ends the loop; an empty optional, which means the operation still runs; and an
      // outcome. Without the first conversion, a failing poll would be repeated until the wait
      // gave up.
      auto polled = road->poll(driver->loop(), *ticket, false);
      outcome = polled ? *polled : std::optional(RoadOutcome{RoadOutcome::Kind::failed, polled.error(), {}, {}});
      return outcome.has_value();
    }));
    // One more pump, so that the widgets the test looks at next show the state after the
    // operation.
    driver->pump();
    return outcome.value_or(RoadOutcome{});
  }

  // As a member it is built before `SetUp` runs, so the simulated device is already written when
  // the window opens and reads it.
  BluetoothDeviceFixture device;
};

// These are the last parts of the fixture's device paths and must change together with them. The
// rows' control ids end in them, while the action road's resources take the whole path.
const std::string mouse_segment = "dev_F4_73_35_8D_11_02";
const std::string headphones_segment = "dev_38_18_4C_1A_2B_3C";
const std::string phone_segment = "dev_5C_F9_38_A4_07_E1";

TEST_F(BluetoothRoad, TheRowsShowEachDevicesStateAndAction) {
  EXPECT_EQ(label("settings.bluetooth.disconnect." + headphones_segment), "Disconnect");
  EXPECT_TRUE(shows("Connected · Battery 70%"));
  EXPECT_EQ(label("settings.bluetooth.connect." + mouse_segment), "Connect");
  EXPECT_TRUE(shows("Paired · Battery 55%"));
  EXPECT_EQ(label("settings.bluetooth.pair." + phone_segment), "Pair");
  EXPECT_TRUE(shows("Nearby"));
}

TEST_F(BluetoothRoad, ClicksActWithTheStatusIdleAndLeaveItSo) {
  click<kavo_ui::Button>("settings.bluetooth.scan");
  EXPECT_TRUE(shows("Discovery started. Use Refresh as devices wake up."));
  EXPECT_EQ(label("settings.bluetooth.scan"), "Stop discovery");
  EXPECT_EQ(device.bluetooth()["scanning"], true);

  click<kavo_ui::Button>("settings.bluetooth.details." + headphones_segment);
  for (const auto* text : {"Address",
                           "Rename",
                           "Forget…",
                           "Sound exposes profiles and codecs only when PipeWire reports selectable capabilities."}) {
    EXPECT_TRUE(shows(text)) << text;
  }
  EXPECT_NE(toggle_named("settings.bluetooth.trusted." + headphones_segment), nullptr);
  EXPECT_NE(kavo_test::find_control<kavo_ui::TextInput>(driver->root(), "bluetooth.alias." + headphones_segment),
            nullptr);

  // The click gives the field the focus; the typed text goes there.
  click<kavo_ui::TextInput>("bluetooth.alias." + headphones_segment);
  driver->type_text("  Desk  ");
  driver->pump();
  click<kavo_ui::Button>("settings.bluetooth.rename." + headphones_segment);
  EXPECT_TRUE(shows("Renamed device to Desk."));
  // The spaces show the difference between the two texts: the device gets the name with two on
  // each side, while the message above names it without them.
  EXPECT_EQ(device.device(testing::headphones)["alias"], "  Desk  ") << "sent as typed";
  // The program's own status line stays empty: a click reports on the page and publishes no
  // operation.
  EXPECT_EQ(app().held().status_line(), "");
}

TEST_F(BluetoothRoad, ANameLongerThanAPersonWouldTypeIsNeverSent) {
  click<kavo_ui::Button>("settings.bluetooth.details." + headphones_segment);
  const std::string alias_id = "bluetooth.alias." + headphones_segment;
  click<kavo_ui::TextInput>(alias_id);
  // Of the 300 characters the field keeps the first 256 and drops 44, and the rename then sends
  // those 256.
  driver->type_text(std::string(300, 'd'));
  driver->pump();
  EXPECT_EQ(kavo_test::find_control<kavo_ui::TextInput>(driver->root(), alias_id)->text(), std::string(256, 'd'))
      << "the field takes no more than a name's bound";
  click<kavo_ui::Button>("settings.bluetooth.rename." + headphones_segment);
  EXPECT_EQ(device.device(testing::headphones)["alias"], std::string(256, 'd'));

  // A longer name that reached the page another way is refused with a
  // sentence, and the device keeps its name.
  auto* pane = kavo_test::find_widget<BluetoothPane>(driver->root());
  ASSERT_NE(pane, nullptr);
  // Puts the name straight into the pane's document, past the field and its limit. At 257
  // characters it is one over, the shortest name the pane has to refuse. The pump that follows
  // lets the page take it in before the click.
  put_text_object(
      pane->own_document(), bluetooth_device_key(testing::headphones, bluetooth_keys::alias), std::string(257, 'd'));
  driver->pump();
  click<kavo_ui::Button>("settings.bluetooth.rename." + headphones_segment);
  EXPECT_EQ(device.device(testing::headphones)["alias"], std::string(256, 'd'));
  // Only the two ends of the sentence are compared, which leaves open how the device is named in
  // between.
  EXPECT_TRUE(std::ranges::any_of(page(), [](const std::string& text) {
    return text.starts_with("Could not rename ") && text.ends_with(": the name is longer than 256 characters.");
  }));
}

TEST_F(BluetoothRoad, ForgetAsksFirstThenForgets) {
  click<kavo_ui::Button>("settings.bluetooth.details." + mouse_segment);
  const std::string forget = "settings.bluetooth.forget." + mouse_segment;
  // The first press only asks. It changes the button's label and shows the question, and the
  // device is left untouched.
  click<kavo_ui::Button>(forget);
  EXPECT_TRUE(shows("Forget MX Master 3? This removes its bond and keys."));
  EXPECT_EQ(label(forget), "Confirm forget");
  EXPECT_TRUE(device.device(testing::mouse).is_object()) << "nothing is forgotten yet";

  // The bond and keys go: the confirmation is read before it takes a press.
  click<kavo_ui::Button>(forget);
  EXPECT_EQ(label(forget), "Confirm forget");
  EXPECT_TRUE(device.device(testing::mouse).is_object()) << "a press at once is not taken";
  // Moves the driver's clock on by the wait the button asks for; the same press that was ignored
  // just before is then taken.
  driver->advance(kavo_ui::Button::confirmation_wait);
  click<kavo_ui::Button>(forget);
  EXPECT_TRUE(shows("Forgot MX Master 3. Pair it again to reconnect."));
  // `device` answers null for a path that has no entry, so this means the entry itself is gone and
  // not merely marked unpaired.
  EXPECT_TRUE(device.device(testing::mouse).is_null());
  // The sentence found above contains this name, so `shows` has to compare whole texts. What is
  // ruled out here is the row's title.
  EXPECT_FALSE(shows("MX Master 3"));
  EXPECT_EQ(app().held().status_line(), "");
}

TEST_F(BluetoothRoad, AForgottenDeviceIsFoundAgainByDiscoveryAndPairsAgain) {
  click<kavo_ui::Button>("settings.bluetooth.details." + mouse_segment);
  click<kavo_ui::Button>("settings.bluetooth.forget." + mouse_segment);
  driver->advance(kavo_ui::Button::confirmation_wait);
  click<kavo_ui::Button>("settings.bluetooth.forget." + mouse_segment);
  ASSERT_TRUE(shows("Forgot MX Master 3. Pair it again to reconnect."));
  ASSERT_FALSE(shows("MX Master 3"));

  click<kavo_ui::Button>("settings.bluetooth.scan");
  EXPECT_TRUE(shows("MX Master 3"));
  EXPECT_EQ(label("settings.bluetooth.pair." + mouse_segment), "Pair");
  // The entry is back but has no "paired" field. Reading a missing field of the returned copy
  // gives null, which is different from a stored false.
  EXPECT_EQ(device.device(testing::mouse)["paired"], nullptr) << "found as a new device";

  const auto outcome = invoke("settings.bluetooth-device:" + std::string(testing::mouse), "pair");
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::succeeded) << outcome.message;
  EXPECT_EQ(outcome.message, "MX Master 3 is paired and connected.");
  EXPECT_EQ(device.device(testing::mouse)["paired"], true);
  EXPECT_EQ(label("settings.bluetooth.disconnect." + mouse_segment), "Disconnect");
}

// The confirmation belongs to the button, so an invocation forgets in one step. Its message is
// also the shorter one, without the advice to pair again that a click leaves on the page.
TEST_F(BluetoothRoad, AnAgentsForgetNeedsNoConfirmation) {
  const auto outcome = invoke("settings.bluetooth-device:" + std::string(testing::headphones), "forget");
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::succeeded) << outcome.message;
  EXPECT_EQ(outcome.message, "Forgot WH-1000XM4.");
  EXPECT_TRUE(device.device(testing::headphones).is_null());
}

TEST_F(BluetoothRoad, AnAgentPairsThePhone) {
  const auto outcome = invoke("settings.bluetooth-device:" + std::string(testing::phone), "pair");
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::succeeded) << outcome.message;
  EXPECT_EQ(outcome.message, "Pixel 8 is paired and connected.");
  EXPECT_EQ(device.device(testing::phone)["paired"], true);
  EXPECT_EQ(device.device(testing::phone)["connected"], true);
  EXPECT_EQ(label("settings.bluetooth.disconnect." + phone_segment), "Disconnect");
  auto texts = page();
  // Counts whole texts, so the headphones' "Connected · Battery 70%" does not match. The phone
  // reports no battery, and its caption is the bare word.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Connected"), 1) << "the phone's row";
}

TEST_F(BluetoothRoad, AnAgentSwitchesBluetoothOff) {
  const auto outcome = invoke(
      "settings.section:bluetooth", "bluetooth", kavo_actions::ActionArgs{nlohmann::ordered_json{{"value", false}}});
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::succeeded) << outcome.message;
  EXPECT_EQ(outcome.message, "Bluetooth disabled.");
  EXPECT_EQ(device.bluetooth()["powered"], false);
  const auto* toggle = kavo_test::find_control<kavo_ui::Toggle>(driver->root(), "bluetooth.toggle");
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->is_on());
  EXPECT_TRUE(shows("Bluetooth is off."));
  // The headphones' caption read "Connected · Battery 70%" before. The 70% tells their row from
  // the mouse's, which has 55%.
  EXPECT_TRUE(shows("Paired · Battery 70%")) << "the headphones were disconnected with the adapter";
}

} // namespace
} // namespace settings::panes
