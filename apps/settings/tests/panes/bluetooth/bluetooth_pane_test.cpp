// The Bluetooth pane driven sync by sync against the simulated device: the
// request road through the cells, discovery and refresh, and the adapter's
// failures.

#include "bluetooth_fixture.hpp"

#include "panes/bluetooth/bluetooth_keys.hpp"

#include <kavo_ui/layout.hpp>
#include <kavo_ui/text.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using namespace bluetooth_operation;
using testing::AttachedPane;
using testing::BluetoothDeviceFixture;
using testing::Json;
using testing::text_of;

// A power request counts only if the running operation is that same request. The three cases take
// one request through a matching status, a status of another operation, and a matching status with
// a failing adapter.
TEST(BluetoothRequests, PowerActsOnlyForItsRunningOperation) {
  const std::string on = text_of(SetPowered{true});
  const struct {
    std::string name;
    OperationStatus status;
    std::optional<std::string> fault;
    bool powered_after;
    OperationStatus outcome;
    std::string line;
  } cases[] = {
      {"running the request powers the adapter on",
       OperationStatus::running(on),
       std::nullopt,
       true,
       OperationStatus::succeeded(on, "Bluetooth enabled."),
       "Bluetooth is on."},
      {"another Bluetooth operation runs: the switch goes back, nothing is published",
       OperationStatus::running(text_of(Refresh{})),
       std::nullopt,
       false,
       OperationStatus::running(text_of(Refresh{})),
       "<none>"},
      {"a failing adapter is shown and reported",
       OperationStatus::running(on),
       "org.bluez.Error.Busy",
       false,
       OperationStatus::failed(on, "Could not change Bluetooth power: org.bluez.Error.Busy"),
       "Could not change Bluetooth power: org.bluez.Error.Busy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BluetoothDeviceFixture device;
    // The adapter starts off, so `powered_after` being true can only come from the request having
    // acted.
    device.edit_bluetooth([](Json& b) { b["powered"] = false; });
    if (c.fault) {
      device.fault("set_powered", *c.fault);
    }
    AttachedPane attached;
    attached.sync();
    // Status and request are published separately here because `AttachedPane::request` always
    // publishes the matching running status, and the second case needs one that does not match.
    attached.status.publish(c.status);
    attached.requests.publish(DeviceLocalRequest::of(BluetoothOperation{SetPowered{true}}, attached.status.last));
    attached.sync();
    // Returns at once when no change is running, so the same steps also serve a case that starts
    // no worker.
    attached.finish_change();
    // The cell is emptied in all three cases, the refused one included. A request left there would
    // be met again by the next sync.
    EXPECT_EQ(attached.requests.snapshot(), DeviceLocalRequest::none());
    EXPECT_EQ(device.bluetooth()["powered"], c.powered_after);
    EXPECT_EQ(attached.pane.adapter_powered(), c.powered_after);
    EXPECT_EQ(attached.key("bluetooth.enabled"), c.powered_after) << "the switch shows the adapter";
    EXPECT_EQ(attached.status.snapshot(), c.outcome);
    EXPECT_EQ(attached.status_line(), c.line);
  }
}

// The request ends in the one sync that takes it, with the same message as a real change would
// give. The fault is a tripwire: a call to the adapter would turn the outcome into a failure with
// its text.
TEST(BluetoothRequests, ARequestThatAlreadyHoldsEndsWithItsMessage) {
  BluetoothDeviceFixture device;
  device.fault("set_powered", "must not be called");
  AttachedPane attached;
  attached.sync();
  for (bool enabled : {true, false}) {
    // Sets what the pane holds about the adapter, not the device itself, so each request asks for
    // the state the pane already has.
    attached.pane.adapter_powered() = enabled;
    attached.request(SetPowered{enabled});
    attached.sync();
    EXPECT_EQ(attached.status.snapshot(),
              OperationStatus::succeeded(text_of(SetPowered{enabled}),
                                         enabled ? "Bluetooth enabled." : "Bluetooth disabled."));
  }
}

TEST(BluetoothRequests, ARequestForAnUnlistedDeviceEndsFailed) {
  BluetoothDeviceFixture device;
  AttachedPane attached;
  attached.sync();
  // The path is neither in the pane's list nor on the device, so reading the list again does not
  // help. The operation must still end as failed, or its sender would wait on a status that stays
  // running.
  const BluetoothOperation gone = Connect{"/org/bluez/hci0/dev_GONE"};
  attached.request(gone);
  attached.sync();
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::failed(text_of(gone), "Bluetooth device is no longer available."));

  // A device that appeared after the list was read is taken after reading it again.
  device.edit_bluetooth([](Json& b) {
    // Three name and value pairs make one JSON object, not an array. The entry has no "connected"
    // field, so the true found at the end was written by the connect.
    b["devices"].push_back({{"path", "/org/bluez/hci0/dev_NEW"}, {"name", "Speaker"}, {"paired", true}});
  });
  const BluetoothOperation appeared = Connect{"/org/bluez/hci0/dev_NEW"};
  attached.request(appeared);
  attached.sync();
  attached.finish_change();
  EXPECT_EQ(attached.status.snapshot(), OperationStatus::succeeded(text_of(appeared), "Connected Speaker."));
  EXPECT_EQ(device.device("/org/bluez/hci0/dev_NEW")["connected"], true);
}

// StartScan works as a toggle, and the same request both starts and stops discovery. Each end is
// told twice in different words: the operation's message names Bluetooth, while the page's own
// line is shorter or adds a hint.
TEST(BluetoothDiscovery, FindDevicesTogglesAndReportsStartScanBothWays) {
  BluetoothDeviceFixture device;
  AttachedPane attached;
  attached.sync();
  attached.request(StartScan{});
  attached.sync();
  attached.finish_change();
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::succeeded(text_of(StartScan{}), "Bluetooth discovery started."));
  EXPECT_EQ(attached.status_line(), "Discovery started. Use Refresh as devices wake up.");
  EXPECT_EQ(device.bluetooth()["scanning"], true);
  EXPECT_TRUE(kavo_test::shows(attached.page(), "Stop discovery"));

  attached.request(StartScan{});
  attached.sync();
  attached.finish_change();
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::succeeded(text_of(StartScan{}), "Bluetooth discovery stopped."));
  EXPECT_EQ(attached.status_line(), "Discovery stopped.");
  EXPECT_EQ(device.bluetooth()["scanning"], false);

  // Discovery is off again at this point, so the third request is one to start it and meets this
  // fault. Were it still on, the request would stop it and the fault on start_scan would not be
  // reached.
  device.fault("start_scan", "org.bluez.Error.InProgress");
  attached.request(StartScan{});
  attached.sync();
  attached.finish_change();
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::failed(text_of(StartScan{}),
                                    "Could not change Bluetooth discovery: org.bluez.Error.InProgress"));
  EXPECT_EQ(attached.status_line(), "Could not change discovery: org.bluez.Error.InProgress");
}

TEST(BluetoothRefresh, AFailedRefreshKeepsTheListAndShowsWhy) {
  BluetoothDeviceFixture device;
  AttachedPane attached;
  attached.sync();
  // Set only after the first sync, when the three devices are already listed. The failed reading
  // must leave those three in place and not empty the page.
  device.fault("devices", "org.bluez.Error.NotReady");
  attached.request(Refresh{});
  attached.sync();
  attached.finish_change();
  EXPECT_EQ(
      attached.status.snapshot(),
      OperationStatus::failed(text_of(Refresh{}), "Could not refresh Bluetooth devices: org.bluez.Error.NotReady"));
  EXPECT_EQ(attached.pane.listed_devices().size(), 3u);
  // The next check builds a fresh page and would find the line in any case. This one makes sure
  // the pane also asks for its page to be built again, which a window showing the old one needs.
  EXPECT_TRUE(attached.pane.take_structure_dirty()) << "the line is shown at once";
  EXPECT_TRUE(kavo_test::shows(attached.page(), "Could not refresh devices: org.bluez.Error.NotReady"));
}

TEST(BluetoothPage, AnEmptyListSaysWhatToDo) {
  BluetoothDeviceFixture device;
  device.edit_bluetooth([](Json& b) { b["devices"] = Json::array(); });
  AttachedPane idle;
  EXPECT_TRUE(kavo_test::shows(idle.page(), "No devices found. Put a device in pairing mode, then start discovery."));
  // The first pane was made before this edit, so a second one is made after it and starts from the
  // scanning device without a refresh.
  device.edit_bluetooth([](Json& b) { b["scanning"] = true; });
  AttachedPane scanning;
  EXPECT_TRUE(kavo_test::shows(scanning.page(), "Looking for nearby devices…"));
}

// The pane's node is created last, around a single content node. If the tree refuses it,
// `build_layout` must return the content node and register the pane on that, so that the page
// stays and its widget can still be found.
TEST(BluetoothPage, APaneNodeTheLayoutRefusesLeavesThePageInPlace) {
  BluetoothDeviceFixture device;
  kavo_ui::FixedAdvanceTextMeasurer measurer;
  kavo_ui::LayoutContext context(1.0F, measurer);
  AttachedPane counted;
  kavo_ui::LayoutTree whole;
  kavo_ui::WidgetRegistry whole_registry;
  const auto pane_node = counted.pane.build_layout(whole, context, whole_registry);
  ASSERT_EQ(whole.children(pane_node).size(), 1u);
  // Kept by value for the comparison below: the two trees are separate, but the same page built in
  // the same order gives its nodes the same numbers.
  const auto content_node = whole.children(pane_node)[0];

  // The same page again, in a tree that makes every node but the pane's own.
  AttachedPane refused;
  kavo_ui::LayoutTree tree;
  kavo_ui::WidgetRegistry registry;
  // Node values count up in order of creation, and the pane's is the last. If it were 12, the
  // limit would be 11: the content and all below it are made, and only the pane's own node is
  // refused.
  tree.refuse_creations_after(pane_node.value - 1);
  const auto node = refused.pane.build_layout(tree, context, registry);
  EXPECT_EQ(node.value, content_node.value);
  EXPECT_EQ(registry.widget(node), &refused.pane);
}

// A segment is what follows the last slash, with dots turned into underscores. In
// "/org.bluez/hci0/dev_AA" the dot lies before that slash and is dropped with the rest; "dev.AA"
// has no slash and is taken whole. Dots have to go because they separate the parts of a key, as in
// "bluetooth.device.dev_AA_BB.pair".
TEST(BluetoothKeys, ADevicePathGivesOneKeySegment) {
  const struct {
    std::string path;
    std::string segment;
  } cases[] = {
      {"/org/bluez/hci0/dev_AA_BB", "dev_AA_BB"},
      {"/org/bluez/hci0/dev.AA.BB", "dev_AA_BB"},
      {"/org.bluez/hci0/dev_AA", "dev_AA"},
      {"dev.AA", "dev_AA"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(device_path_segment(c.path), c.segment) << c.path;
  }
  EXPECT_EQ(bluetooth_device_key("/org/bluez/hci0/dev_AA_BB", "pair"), "bluetooth.device.dev_AA_BB.pair");
}

} // namespace
} // namespace settings::panes
