// The Network pane's request road through the application core's cells: the
// gated Wi-Fi and wired switches, the ungated radios, and what a request
// that is already satisfied does (one meant for another pane: tests/app/).

#include "network_fixture.hpp"

#include "operations/operation_text.hpp"
#include "panes/network/network_pane.hpp"

#include <logging/log.hpp>

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using namespace network_operation;
using testing::Json;
using testing::NetworkDevice;

using testing::text_of;

using testing::AttachedPane;

// Runs the Network pane against a test device whose state can be edited and whose calls can be
// made to fail, then compares the operation status, the device's state and what the pane shows. An
// agent's request takes two cells: the running status is published first, because the request is
// built from `status.last`, and the pane answers by publishing an end to the status. A person's
// change is instead written into the pane's own document and has no status. Device work may sit on
// held workers: `sync` leaves it waiting, while `settle` carries it through to its answer.
TEST(NetworkRequests, TheWifiSwitchActsOnlyForTheRunningOperation) {
  const std::string on = text_of(SetWifiEnabled{true});
  const struct {
    std::string name;
    OperationStatus status;
    // The error `set_wifi` is made to give; `nullopt` leaves the call working.
    std::optional<std::string> fault;
    bool device_wifi;
    OperationStatus outcome;
    // The switch value the pane's document ends with. It equals `device_wifi` in each row, so a
    // refused or failed request may not leave the switch showing what was asked.
    bool key_after;
    bool warned;
  } cases[] = {
      {"running the request switches Wi-Fi on",
       OperationStatus::running(on),
       std::nullopt,
       true,
       OperationStatus::succeeded(on, "Wi-Fi enabled."),
       true,
       false},
      {"idle: nothing is called and the switch goes back",
       OperationStatus::idle(),
       std::nullopt,
       false,
       OperationStatus::idle(),
       false,
       false},
      // The switch goes back, and the record's own ask holds already.
      {"a record asking the opposite: nothing is called",
       OperationStatus::running(text_of(SetWifiEnabled{false})),
       std::nullopt,
       false,
       OperationStatus::succeeded(text_of(SetWifiEnabled{false}), "Wi-Fi disabled."),
       false,
       false},
      {"a failing switch reports the error",
       OperationStatus::running(on),
       "Radio is blocked",
       false,
       OperationStatus::failed(on, "Could not change Wi-Fi power: Radio is blocked"),
       false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkDevice device;
    // Wi-Fi starts off so that the request to turn it on is a real change. Were it on already, the
    // request would be satisfied without a device call and the rows could not be told apart.
    device.edit_network([](Json& n) { n["wifi_enabled"] = false; });
    if (c.fault) {
      device.fault("set_wifi", *c.fault);
    }
    logging::Capture events;
    AttachedPane attached;
    attached.sync();
    attached.status.publish(c.status);
    attached.requests.publish(DeviceLocalRequest::of(NetworkOperation{SetWifiEnabled{true}}, attached.status.last));
    attached.settle();
    EXPECT_EQ(device.network()["wifi_enabled"], c.device_wifi);
    EXPECT_EQ(attached.status.snapshot(), c.outcome);
    EXPECT_EQ(attached.key("network.wifi_enabled"), c.key_after);
    // Compares two truths, so it checks both directions: the card must say "Wi-Fi is off" when the
    // device ends with Wi-Fi off, and must not say it in the first row, where Wi-Fi ends on.
    EXPECT_EQ(testing::value_after(attached.texts(), "Status") == "Wi-Fi is off", !c.device_wifi);
    auto warnings = events.with_message("network pane dispatch failed");
    // Stops the test on a wrong count, since `warnings[0]` below would otherwise read from an
    // empty list.
    ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(*warnings[0].field("op"), "set_wifi");
      EXPECT_EQ(*warnings[0].field("error"), "Radio is blocked");
      EXPECT_EQ(warnings[0].module, "settings::panes::network");
    }
    // The request cell must be emptied in each row, also when the request was refused, or the same
    // request would still be there on the next sync.
    EXPECT_EQ(attached.requests.snapshot(), DeviceLocalRequest::none());
  }
}

// Each operation asks for the state the unedited device is already in. The pane must still end the
// operation with the usual success message, or the one who asked would wait on a running status.
TEST(NetworkRequests, ARequestThatAlreadyHoldsEndsWithItsMessage) {
  const struct {
    NetworkOperation operation;
    std::string message;
  } cases[] = {
      {SetWifiEnabled{true}, "Wi-Fi enabled."},
      {SetWiredEnabled{true}, "Wired networking enabled."},
      {SetAirplaneMode{false}, "airplane disabled."},
      {SetHotspot{false}, "hotspot disabled."},
  };
  NetworkDevice device;
  // The faults act as tripwires: a needless device call would turn the expected success into a
  // failure that carries this text.
  device.fault("set_wifi", "must not be called");
  device.fault("set_wired", "must not be called");
  device.fault("set_airplane_mode", "must not be called");
  device.fault("set_hotspot", "must not be called");
  AttachedPane attached;
  attached.sync();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto text = text_of(c.operation);
    attached.status.publish(OperationStatus::running(text));
    attached.requests.publish(DeviceLocalRequest::of(c.operation, attached.status.last));
    // A plain sync is enough here, because a satisfied request has no device work to wait for and
    // is answered in the same pass.
    attached.sync();
    EXPECT_EQ(attached.status.snapshot(), OperationStatus::succeeded(text, c.message));
  }
}

TEST(NetworkRequests, WiredWithoutADeviceFailsInsteadOfHanging) {
  NetworkDevice device;
  // Removes the whole wired entry, which is how the device says it has no wired networking; this
  // differs from an entry whose `enabled` is false.
  device.edit_network([](Json& n) { n.erase("wired"); });
  AttachedPane attached;
  attached.sync();
  const auto text = text_of(SetWiredEnabled{true});
  attached.status.publish(OperationStatus::running(text));
  attached.requests.publish(DeviceLocalRequest::of(NetworkOperation{SetWiredEnabled{true}}, attached.status.last));
  attached.sync();
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::failed(
                text, "Could not change wired networking: wired networking is unavailable on this device"));
}

// Uses a bare pane with no status or request cells attached. With no record to compare against, a
// change to the switch in the document is enough to act on, unlike the idle row of the first test,
// where the same pane with cells refuses the request.
TEST(NetworkRequests, APaneWithoutBuilderStepsActsOnEveryChangeAndNeverPublishes) {
  NetworkDevice device;
  NetworkPane pane;
  auto workers = std::make_shared<HeldWorkers>();
  pane.use_workers(WorkerStarter::holding(workers));
  kavo_ui::StateDocument document;
  kavo_ui::SyncContext context;
  pane.sync(document, context);
  ASSERT_TRUE(document.put(kavo_ui::ObjId::root(), "network.wifi_enabled", false));
  pane.sync(document, context);
  // Held work runs only when told to. The sync before this line lets the pane react to the changed
  // key, and the syncs after it let the pane take in the result before the page is read.
  workers->run_all();
  pane.sync(document, context);
  pane.sync(document, context);
  EXPECT_EQ(device.network()["wifi_enabled"], false) << "no records gate the switch";
  EXPECT_EQ(testing::value_after(testing::page_texts(*pane.fresh_page()), "Status"), "Wi-Fi is off");
}

TEST(NetworkRequests, AUsersAirplaneToggleActsAtOnceAndLeavesTheStatusAlone) {
  NetworkDevice device;
  AttachedPane attached;
  attached.sync();
  // Writing the key into the pane's own document stands for a person's toggle. No request or
  // running status is published, so the status must still be idle at the end.
  ASSERT_TRUE(attached.pane.own_document().put(kavo_ui::ObjId::root(), "network.airplane_mode", true));
  attached.settle();
  EXPECT_EQ(device.network()["radio"]["airplane_mode"], true);
  EXPECT_EQ(attached.key("network.airplane_mode"), true);
  EXPECT_EQ(attached.status.snapshot(), OperationStatus::idle());
}

// Airplane mode blocks the Wi-Fi radio: the switch shows it off and cannot
// turn it on, a request to turn it on fails and changes nothing, and the card
// lists no network; also on a device that stored Wi-Fi on meanwhile.
TEST(NetworkRequests, InAirplaneModeWifiStaysOffAndItsCardListsNoNetwork) {
  // Covers both stored values, because the card must read the same in each: airplane mode outranks
  // what the device stored for Wi-Fi.
  for (const bool stored_wifi : {false, true}) {
    SCOPED_TRACE(stored_wifi ? "Wi-Fi stored on" : "Wi-Fi stored off");
    NetworkDevice device;
    device.edit_network([&](Json& n) {
      n["radio"]["airplane_mode"] = true;
      n["wifi_enabled"] = stored_wifi;
    });
    AttachedPane attached;
    attached.sync();
    auto page = attached.pane.fresh_page();
    const auto* wifi = kavo_test::find_control<kavo_ui::Toggle>(*page, "network.wifi");
    ASSERT_NE(wifi, nullptr);
    EXPECT_FALSE(wifi->is_on());
    EXPECT_FALSE(wifi->is_enabled());
    EXPECT_EQ(testing::value_after(attached.texts(), "Status"), "Wi-Fi is off");
    EXPECT_EQ(attached.listed_networks(), std::vector<std::string>{});

    const auto on = text_of(SetWifiEnabled{true});
    attached.status.publish(OperationStatus::running(on));
    attached.requests.publish(DeviceLocalRequest::of(NetworkOperation{SetWifiEnabled{true}}, attached.status.last));
    attached.settle();
    EXPECT_EQ(attached.status.snapshot(),
              OperationStatus::failed(
                  on, "Could not change Wi-Fi power: airplane mode is on; turn airplane mode off to use Wi-Fi"));
    // Compared with `stored_wifi` and not with false: the failed request must leave the stored
    // value as it was, so a device that stored Wi-Fi on still has it on.
    EXPECT_EQ(device.network()["wifi_enabled"], stored_wifi);
    EXPECT_EQ(device.network()["radio"]["airplane_mode"], true);
    // The new page replaces the one that `wifi` points into, so the switch has to be looked up
    // again and the old pointer must not be used from here on.
    page = attached.pane.fresh_page();
    EXPECT_FALSE(kavo_test::find_control<kavo_ui::Toggle>(*page, "network.wifi")->is_on());
  }
}

// The line of a network joined goes with the radio: airplane mode says
// nothing of a connection, and leaving it does not bring the line back.
TEST(NetworkRequests, AirplaneModeEndsTheLineOfAConnection) {
  // Matches on the start of the text so that it catches both forms: the Status value "Connected to
  // Cafe Vela Guest" and the message line, which ends in a full stop.
  const auto tells_of_connection = [](const std::vector<std::string>& texts) {
    return std::ranges::any_of(texts, [](const std::string& text) { return text.starts_with("Connected to Cafe"); });
  };
  NetworkDevice device;
  AttachedPane attached;
  attached.sync();
  ASSERT_TRUE(attached.pane.own_document().put(kavo_ui::ObjId::root(), "network.connect.Cafe Vela Guest", true));
  attached.settle();
  ASSERT_TRUE(testing::shows(attached.texts(), "Connected to Cafe Vela Guest."));

  ASSERT_TRUE(attached.pane.own_document().put(kavo_ui::ObjId::root(), "network.airplane_mode", true));
  attached.settle();
  EXPECT_EQ(testing::value_after(attached.texts(), "Status"), "Wi-Fi is off");
  EXPECT_FALSE(tells_of_connection(attached.texts()));

  ASSERT_TRUE(attached.pane.own_document().put(kavo_ui::ObjId::root(), "network.airplane_mode", false));
  attached.settle();
  // The final full stop tells the two texts apart. The Status value comes from the device's
  // current connection and returns with the radio; the message told the result of one join and
  // must stay gone.
  EXPECT_EQ(testing::value_after(attached.texts(), "Status"), "Connected to Cafe Vela Guest");
  EXPECT_FALSE(testing::shows(attached.texts(), "Connected to Cafe Vela Guest."));
}

// A request that comes while the person's own change of the same switch
// runs waits for it, then does what it asks: its answer is what the switch
// ends as, never what it was before that change landed.
TEST(NetworkRequests, ARequestWaitsForTheChangeOfItsSwitchThatRuns) {
  const struct {
    bool asked;
    std::string answer;
    // How many jobs the workers run in total. The hotspot starts off and the person turns it on,
    // which is one job. A request for off then needs a second, while a request for on finds its
    // wish already met and adds none.
    std::size_t changes;
  } cases[] = {
      {false, "hotspot disabled.", 2},
      {true, "hotspot enabled.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    NetworkDevice device;
    std::size_t changes = 0;
    AttachedPane attached;
    attached.sync();
    ASSERT_TRUE(attached.pane.own_document().put(kavo_ui::ObjId::root(), "network.hotspot", true));
    attached.sync();
    // Proves the person's change is still held on a worker when the request arrives; without that
    // the request would have nothing to wait for.
    ASSERT_EQ(attached.workers->waiting(), 1u);
    const auto text = text_of(SetHotspot{c.asked});
    attached.status.hand_over(attached.requests, text, NetworkOperation{SetHotspot{c.asked}});
    attached.sync();
    EXPECT_EQ(attached.status.snapshot(), OperationStatus::running(text)) << "it waits for the switch";
    // Finishing one job may start another, so this goes on until none is waiting. When off is
    // asked, the syncs after the first run must start the second change, or the loop ends with
    // `changes` at 1 and not 2.
    while (attached.workers->waiting() > 0) {
      changes += attached.workers->run_all();
      attached.sync();
      attached.sync();
    }
    EXPECT_EQ(attached.status.snapshot(), OperationStatus::succeeded(text, c.answer));
    EXPECT_EQ(device.network()["radio"]["hotspot"], c.asked);
    EXPECT_EQ(attached.key("network.hotspot"), c.asked);
    EXPECT_EQ(changes, c.changes);
  }
}

TEST(NetworkRequests, AFailingRadioReportsAndReturnsTheSwitch) {
  NetworkDevice device;
  device.fault("set_hotspot", "the adapter cannot host");
  logging::Capture events;
  AttachedPane attached;
  attached.sync();
  const auto text = text_of(SetHotspot{true});
  attached.status.publish(OperationStatus::running(text));
  attached.requests.publish(DeviceLocalRequest::of(NetworkOperation{SetHotspot{true}}, attached.status.last));
  attached.settle();
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::failed(text, "Could not change hotspot state: the adapter cannot host"));
  EXPECT_EQ(attached.key("network.hotspot"), false);
  // A radio's failure is logged under another message than a failed Wi-Fi switch, and its `op` is
  // "hotspot", without the "set_" of the device call.
  auto warnings = events.with_message("radio action failed");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(*warnings[0].field("op"), "hotspot");
}

TEST(NetworkRequests, ARadioSwitchRunsOnAWorkerAndTheSwitchWaitsForIt) {
  NetworkDevice device;
  AttachedPane attached;
  attached.sync();
  const auto text = text_of(SetAirplaneMode{true});
  attached.status.publish(OperationStatus::running(text));
  attached.requests.publish(DeviceLocalRequest::of(NetworkOperation{SetAirplaneMode{true}}, attached.status.last));
  // Stops at a sync on purpose: the change is then started but held, so the checks below see the
  // state between request and answer, with the device still untouched.
  attached.sync();
  EXPECT_EQ(attached.workers->waiting(), 1u);
  EXPECT_EQ(attached.status.snapshot(), OperationStatus::running(text));
  EXPECT_EQ(device.network()["radio"]["airplane_mode"], false);
  auto page = attached.pane.fresh_page();
  const auto* airplane = testing::find_control<kavo_ui::Toggle>(*page, "settings.network.airplane");
  ASSERT_NE(airplane, nullptr);
  EXPECT_FALSE(airplane->is_enabled()) << "the switch waits for the answer";
  attached.sync();
  EXPECT_EQ(attached.workers->waiting(), 1u) << "no second change while one runs";

  attached.settle();
  EXPECT_EQ(attached.status.snapshot(), OperationStatus::succeeded(text, "airplane enabled."));
  EXPECT_EQ(device.network()["radio"]["airplane_mode"], true);
  EXPECT_EQ(attached.key("network.wifi_enabled"), false) << "Wi-Fi went down with it";
  EXPECT_EQ(testing::value_after(attached.texts(), "Status"), "Wi-Fi is off");
  // A page is built from the state at that moment, so a fresh one is needed to see the switch
  // enabled again.
  page = attached.pane.fresh_page();
  EXPECT_TRUE(testing::find_control<kavo_ui::Toggle>(*page, "settings.network.airplane")->is_enabled());
}

TEST(NetworkRequests, ARadioWorkerThatNeverAnswersFailsAndReturnsTheSwitch) {
  const struct {
    const char* name;
    WorkerStarter starter;
    std::string error;
  } cases[] = {
      {"no thread", WorkerStarter::refusing_threads(), "no worker thread could be started"},
      {"no answer", WorkerStarter::dropping_results(), "worker stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkDevice device;
    AttachedPane attached;
    attached.sync();
    // The starter is swapped after the first sync, so the pane has loaded normally and only the
    // change under test meets the broken worker.
    attached.pane.use_workers(c.starter);
    const auto text = text_of(SetMobileBroadband{true});
    attached.status.publish(OperationStatus::running(text));
    attached.requests.publish(DeviceLocalRequest::of(NetworkOperation{SetMobileBroadband{true}}, attached.status.last));
    // Plain syncs must be enough to notice that no answer will come. The starter's error becomes
    // the tail of the message, as in "Could not change mobile state: worker stopped".
    attached.sync();
    attached.sync();
    EXPECT_EQ(attached.status.snapshot(), OperationStatus::failed(text, "Could not change mobile state: " + c.error));
    EXPECT_EQ(attached.key("network.mobile_broadband"), false);
    EXPECT_EQ(device.network()["radio"]["mobile_broadband"], false);
  }
}

TEST(NetworkRequests, ARefreshKeepsChangesMadeElsewhere) {
  NetworkDevice device;
  device.edit_network([](Json& n) { n["vpn_connections"].push_back({{"name", "Home"}, {"active", false}}); });
  AttachedPane attached;
  attached.sync();
  // Edits the device behind the pane's back, after its first sync, so the pane's document now
  // differs from the device in several keys.
  device.edit_network([](Json& n) {
    n["radio"]["airplane_mode"] = true;
    n["vpn_connections"][0]["active"] = true;
    n["vpn_connections"].push_back({{"name", "Lab"}, {"active", true}});
    n["saved_profiles"][0]["autoconnect"] = false;
  });
  // If the refresh took the newly read values for a person's changes, it would send them back to
  // the device. These faults would make such a call fail, and the last check allows no logged
  // event at all.
  device.fault("set_airplane_mode", "must not be called");
  device.fault("set_wifi", "must not be called");
  device.fault("set_vpn_connection", "must not be called");
  logging::Capture events;
  ASSERT_TRUE(attached.pane.own_document().put(kavo_ui::ObjId::root(), "network.refresh", true));
  attached.settle();
  EXPECT_EQ(attached.key("network.airplane_mode"), true);
  EXPECT_EQ(attached.key("network.wifi_enabled"), false) << "airplane mode took the radio down";
  EXPECT_EQ(device.network()["wifi_enabled"], true) << "what the device stored stays";
  auto texts = attached.texts();
  for (const std::string name : {"Office VPN", "Home", "Lab"}) {
    EXPECT_TRUE(testing::shows(texts, name)) << name;
  }
  EXPECT_EQ(attached.key("network.vpn.Office VPN"), true);
  EXPECT_EQ(attached.key("network.vpn.Home"), false);
  EXPECT_EQ(attached.key("network.vpn.Lab"), true) << "a VPN that first appears active stays so";
  // The key is made from the profile's `uuid`, read from the device here so that the test doesn't
  // depend on its value.
  EXPECT_EQ(
      attached.key("network.profile.autoconnect." + device.network()["saved_profiles"][0]["uuid"].get<std::string>()),
      false);
  EXPECT_TRUE(events.events().empty());
}

TEST(NetworkRequests, AFailedRescanKeepsTheListButRefreshesTheRest) {
  NetworkDevice device;
  AttachedPane attached;
  attached.sync();
  const auto networks = attached.listed_networks();
  // An empty list would make the later comparison pass without proving that anything was kept.
  ASSERT_FALSE(networks.empty());
  // Set only after the first sync, so that the pane already has a list to keep when the scan
  // fails.
  device.fault("list_wifi_networks", "scan already in progress");
  device.edit_network([](Json& n) {
    n["connectivity"] = 2;
    n["wired"]["enabled"] = false;
  });
  logging::Capture events;
  const auto text = text_of(Refresh{});
  attached.status.publish(OperationStatus::running(text));
  attached.requests.publish(DeviceLocalRequest::of(NetworkOperation{Refresh{}}, attached.status.last));
  attached.settle();
  // The operation fails because of the scan alone, yet the connectivity and wired values edited
  // above must still reach the page: a connectivity of 2 reads as "Sign-in required".
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::failed(text, "Could not refresh network list: scan already in progress"));
  EXPECT_EQ(attached.listed_networks(), networks);
  auto texts = attached.texts();
  EXPECT_EQ(testing::value_after(texts, "Connectivity"), "Sign-in required");
  EXPECT_EQ(testing::value_after(texts, "Ethernet"), "Not connected");
  EXPECT_EQ(attached.key("network.wired_enabled"), false);
  auto warnings = events.with_message("rescan failed");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(*warnings[0].field("op"), "list_wifi_networks");
}

TEST(NetworkRequests, DiagnosticsThroughARequestEndTheOperation) {
  const auto text = text_of(RunDiagnostics{});
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    NetworkDevice device;
    if (failing) {
      device.fault("connection_diagnostics", "NetworkManager is not running");
    }
    AttachedPane attached;
    attached.sync();
    attached.status.publish(OperationStatus::running(text));
    attached.requests.publish(DeviceLocalRequest::of(NetworkOperation{RunDiagnostics{}}, attached.status.last));
    attached.settle();
    if (failing) {
      EXPECT_EQ(attached.status.snapshot(),
                OperationStatus::failed(text, "Diagnostics unavailable: NetworkManager is not running"));
      EXPECT_EQ(attached.pane.shown_status(), "Diagnostics unavailable: NetworkManager is not running");
    } else {
      EXPECT_EQ(attached.status.snapshot(), OperationStatus::succeeded(text, "Network diagnostics completed."));
      EXPECT_NE(testing::value_after(attached.texts(), "NetworkManager"), "<none>") << "the report is shown";
      // On success the report itself is the answer, so no status text may remain; on failure the
      // same text goes to both the operation and the pane.
      EXPECT_FALSE(attached.pane.shown_status());
    }
  }
}

TEST(NetworkRequests, TheStructureChangesOnceAfterASwitch) {
  NetworkDevice device;
  AttachedPane attached;
  attached.sync();
  // Clears the mark left by the first sync, so that the next one can only come from the switch.
  attached.pane.take_structure_dirty();
  ASSERT_TRUE(attached.pane.own_document().put(kavo_ui::ObjId::root(), "network.hotspot", true));
  attached.sync();
  // Taking the mark also resets it, so the first call gives true and the second false. One sync is
  // enough: the mark is raised while the hotspot change is still held on its worker.
  EXPECT_TRUE(attached.pane.take_structure_dirty());
  EXPECT_FALSE(attached.pane.take_structure_dirty());
}

} // namespace
} // namespace settings::panes
