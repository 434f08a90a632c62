// The Power pane's battery side: the charge cap taken from the choice or a
// request, what the hardware confirmed, and the battery and power-device
// cards drawn from the facts the page opened with.

#include "power_fixture.hpp"

#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/sparkline.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace settings::panes {
namespace {

using namespace power_operation;
using os_actions::battery::ChargeCapability;
using os_actions::battery::PowerDeviceKind;
using testing::AttachedPane;
using testing::Json;
using testing::PowerDevice;

using testing::page;

// The state file is parsed anew on each call, so the value is what the simulated hardware holds at
// that moment. When charge_control has been erased, the lookups on the temporary JSON give null
// instead of throwing.
Json stored_cap(const PowerDevice& device) {
  return device.document()["power"]["battery"]["charge_control"]["current"];
}

TEST(PowerChargeCap, AChosenCapIsSetAndTheConfirmedCapIsShown) {
  PowerDevice device;
  AttachedPane attached;
  attached.sync();
  // The built-in device starts with a cap of 100, so the later 80 can only come from the request.
  EXPECT_EQ(attached.text("power.charge_limit"), "100%");
  (void)attached.pane.take_structure_dirty();

  attached.request(SetChargeLimit{80});
  EXPECT_EQ(attached.outcome(), "succeeded: hardware confirmed a 80% charge cap");
  EXPECT_EQ(stored_cap(device), 80);
  const auto shown = page(attached.pane);
  EXPECT_TRUE(kavo_test::shows(shown, "Hardware confirmed a 80% charge cap."));
  EXPECT_TRUE(kavo_test::shows(shown, "Discharging · charging stops at 80%"));
  // The flag was already taken once before the request, so a true here belongs to the cap change
  // and not to the first sync.
  EXPECT_TRUE(attached.pane.take_structure_dirty());

  // The cap in force asked for again ends with the same confirmation and sets nothing.
  device.fault("set_charge_limit_checked", "must not be called");
  attached.request(SetChargeLimit{80});
  // The fault armed above would turn a call to the device into a failure, so a success here shows
  // that the call was skipped.
  EXPECT_EQ(attached.outcome(), "succeeded: hardware confirmed a 80% charge cap");
}

// Each row records a text that the pane must neither carry out nor report on. The running
// operation names the same number as the text, for example 70 with "70%", so a mismatch between
// the two can't be what stops it.
TEST(PowerChargeCap, WhatTheHandlerLeavesAlone) {
  const struct {
    std::string name;
    std::string recorded;
    std::uint32_t running;
    bool capability = true;
  } cases[] = {
      {"no percent sign", "80", 80},
      {"a space before the sign", "80 %", 80},
      {"two signs", "80%%", 80},
      {"a cap the hardware does not offer", "70%", 70},
      {"no charge control", "80%", 80, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PowerDevice device;
    if (!c.capability) {
      // Without this section the device reports no charge control, although the text "80%" is well
      // formed and would be accepted elsewhere.
      device.edit_power([](Json& power) { power["battery"].erase("charge_control"); });
    }
    AttachedPane attached;
    attached.sync();
    // The running status has to be there before the text is recorded, because an edit with no
    // running operation is simply put back and would never reach the checks this test is about.
    attached.status.publish(OperationStatus::running(power_operation_text(SetChargeLimit{c.running})));
    attached.put("power.charge_limit", c.recorded);
    attached.sync();
    EXPECT_EQ(attached.outcome(), "running");
    // A cap left alone is still the starting 100. In the row without charge control there is no
    // cap to read, so the expected value is null.
    EXPECT_EQ(stored_cap(device), c.capability ? Json(100) : Json());
  }
}

TEST(PowerChargeCap, TheHardwaresAnswerIsWhatThePageAndTheOperationReport) {
  PowerDevice device;
  // The device is told to answer a request for 80 with 60. The outcome, the page and the control
  // must then all say 60, which shows that they follow the hardware's answer and not the number
  // asked for.
  device.edit_power([](Json& power) { power["battery"]["charge_control"]["confirms"] = {{"80", 60}}; });
  AttachedPane attached;
  attached.sync();
  attached.request(SetChargeLimit{80});
  EXPECT_EQ(attached.outcome(), "succeeded: hardware confirmed a 60% charge cap");
  const auto shown = page(attached.pane);
  EXPECT_TRUE(kavo_test::shows(shown, "Hardware confirmed a 60% charge cap."));
  EXPECT_TRUE(kavo_test::shows(shown, "Discharging · charging stops at 60%"));
  // Once the status is idle, the control settles on the confirmed 60%, a value that was never
  // chosen.
  attached.status.publish(OperationStatus::idle());
  attached.sync();
  EXPECT_EQ(attached.text("power.charge_limit"), "60%");
}

TEST(PowerChargeCap, AFailedCapIsReportedAndTheCapInForceStays) {
  PowerDevice device;
  // The same text "E" is followed through the outcome, the page and the log field, so none of the
  // three may drop or replace the device's error.
  device.fault("set_charge_limit_checked", "E");
  AttachedPane attached;
  attached.sync();
  // Capturing starts after the first sync, so the count below covers the request alone.
  logging::Capture events;
  attached.request(SetChargeLimit{80});
  EXPECT_EQ(attached.outcome(), "failed: Charge cap was not applied: E");
  EXPECT_TRUE(kavo_test::shows(page(attached.pane), "Charge cap was not applied: E"));
  auto warnings = events.with_message("battery cap failed");
  // The fatal form is needed because the next lines index the first warning.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(*warnings[0].field("op"), "set_charge_limit");
  EXPECT_EQ(*warnings[0].field("error"), "E");
  attached.status.publish(OperationStatus::idle());
  attached.sync();
  EXPECT_EQ(attached.text("power.charge_limit"), "100%");
  // A page built after the failure must also offer the cap in force. Its placeholder is read from
  // the applied value, 100%, and not from the refused 80%.
  auto fresh = attached.pane.fresh_page();
  const auto* choice = kavo_test::find_control<kavo_ui::Dropdown>(*fresh, "power.charge_limit");
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->placeholder(), "100%");
}

// The first cards of a page over hand-made battery facts.
struct Layout {
  std::string name;
  PowerHardware hardware;
  // The first entry must also be the first text of the page. The others must follow in this order,
  // but other texts may stand between them.
  std::vector<std::string> in_order;
  std::vector<std::string> absent;
  std::size_t sparklines = 0;
};

// The base facts for the layout rows: one battery device, two history samples and no charge
// capability. Each row changes only what it is about, so a change here shifts the expectations of
// several rows.
PowerHardware laptop() {
  PowerHardware hardware;
  hardware.battery.present = true;
  hardware.battery.percent = 40;
  hardware.battery.state = "charging";
  hardware.devices = {{"BAT0", "Charging", std::nullopt, 40, PowerDeviceKind::battery}};
  hardware.history = {{0, 30}, {900, 40}};
  return hardware;
}

TEST(PowerBatteryView, TheFirstCardsFollowTheBatteryFacts) {
  auto desktop = laptop();
  // Only the battery facts are cleared. The device, the history and a charge capability stay, so
  // the row shows that the missing battery alone hides all of their cards.
  desktop.battery = {};
  desktop.charge_capability = ChargeCapability{{60, 100}, 100};
  auto with_ups = laptop();
  with_ups.devices.push_back({"ups0", "On mains", "Back-UPS 700", 100, PowerDeviceKind::ups});
  auto one_sample = laptop();
  // One sample makes no line to draw, so both the sparkline and its caption must be gone, while
  // two samples are enough for both.
  one_sample.history.resize(1);
  auto capped = laptop();
  capped.charge_capability =
      ChargeCapability{{50, 80}, 80, false, os_actions::battery::ChargeControlMode::conservation};
  const std::string history_caption = "Charge history · last 30 days · sampled at most every 15 minutes. Device names "
                                      "and serial numbers are never stored.";
  const Layout cases[] = {
      {"no battery but a capability",
       desktop,
       {"Power source",
        "Source",
        "AC power",
        "This device has no battery — it runs on mains power, so charge and battery-saver settings don't apply.",
        "Power profile"},
       {"Charge cap", "Battery", "Power devices", history_caption}},
      {"one power device",
       laptop(),
       {"Battery",
        "Charge",
        "40%",
        "Status",
        "Charging",
        "Battery health",
        "Not reported by this device",
        history_caption,
        "Charge cap",
        "Not supported by this hardware",
        "Power profile"},
       {"Power devices", "Charge cycles"},
       1},
      {"two power devices",
       with_ups,
       {"Battery",
        "Power devices",
        "BAT0",
        "Battery · 40% · Charging",
        "Back-UPS 700",
        "UPS · 100% · On mains",
        "Power profile"},
       {},
       1},
      {"one sample", one_sample, {"Battery", "Charge cap"}, {history_caption}, 0},
      {"a conservation mode",
       capped,
       {"Battery",
        "Charge cap",
        "This laptop exposes a discrete conservation mode, so only its real hardware choices are offered.",
        "Power profile"},
       {"Not supported by this hardware"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PowerDevice device;
    // The pane is built straight from the row's facts, so the cards under test don't depend on the
    // battery of the simulated device.
    PowerPane pane(c.hardware);
    auto fresh = pane.fresh_page();
    const auto shown = kavo_test::page_texts(*fresh, kavo_test::without_buttons);
    // Reading the front of an empty list would be undefined, so the row stops here if the page has
    // no texts.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), c.in_order.front());
    auto at = shown.begin();
    for (const auto& text : c.in_order) {
      // The search goes on from the last match and never back, which is what turns a list of texts
      // into a check of their order.
      at = std::find(at, shown.end(), text);
      ASSERT_NE(at, shown.end()) << text;
    }
    for (const auto& text : c.absent) {
      EXPECT_FALSE(kavo_test::shows(shown, text)) << text;
    }
    EXPECT_EQ(kavo_test::find_all<kavo_ui::Sparkline>(*fresh).size(), c.sparklines);
  }
}

TEST(PowerBatteryView, TheChargeCapOffersTheHardwaresChoices) {
  PowerDevice device;
  auto hardware = laptop();
  hardware.charge_capability = ChargeCapability{{50, 80}, 80};
  PowerPane pane(hardware);
  auto fresh = pane.fresh_page();
  const auto* choice = kavo_test::find_control<kavo_ui::Dropdown>(*fresh, "power.charge_limit");
  ASSERT_NE(choice, nullptr);
  // The labels come from the capability's own list, 50 and 80, with no fixed steps added, and the
  // current cap of 80 becomes the placeholder.
  EXPECT_EQ(choice->options(), (std::vector<std::string>{"50%", "80%"}));
  EXPECT_EQ(choice->placeholder(), "80%");
  ASSERT_NE(choice->action(), nullptr);
  EXPECT_EQ(choice->action()->action_id, "set-charge-cap");
  const auto sparkline = kavo_test::find_all<kavo_ui::Sparkline>(*fresh);
  ASSERT_EQ(sparkline.size(), 1u);
  // Only the percentages of the history pairs are drawn: {0, 30} and {900, 40} give 30 and 40.
  EXPECT_EQ(sparkline[0]->values(), (std::vector<float>{30.0F, 40.0F}));
}

} // namespace
} // namespace settings::panes
