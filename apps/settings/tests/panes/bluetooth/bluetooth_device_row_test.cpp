// The device rows: pairing on its worker against the simulated device's
// scripts, the pairing state while a pairing runs, and the row's other
// controls (connect, trust, rename, forget) sync by sync.

#include "bluetooth_fixture.hpp"

#include "panes/bluetooth/bluetooth_device_row.hpp"
#include "panes/bluetooth/bluetooth_keys.hpp"

#include <kavo_ui/widgets/button.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using namespace bluetooth_operation;
using testing::AttachedPane;
using testing::BluetoothDeviceFixture;
using testing::Json;
using testing::text_of;

// The operations and the row lookups use these std::string copies, as a string_view does not turn
// into a std::string by itself. The `testing::` qualifier is needed: a plain `phone` in its own
// initializer would already mean the variable being declared.
const std::string phone(testing::phone);
const std::string mouse(testing::mouse);
const std::string headphones(testing::headphones);

std::string button_label(const BluetoothPane& pane, const std::string& id) {
  auto page = pane.fresh_page();
  const auto* button = kavo_test::find_control<kavo_ui::Button>(*page, id);
  return button ? button->label() : "<none>";
}

// Each case gets a device and a pane of its own, so no script or result carries over. A pairing
// that succeeds but cannot connect still ends its operation as succeeded; only the text and the
// device's "connected" field tell it from the first case.
TEST(BluetoothPairing, ReportsHowPairingWent) {
  const struct {
    std::string name;
    Json script;
    OperationStatus outcome;
    bool paired;
    bool connected;
  } cases[] = {
      {"paired and connected",
       nullptr,
       OperationStatus::succeeded(text_of(Pair{phone}), "Pixel 8 is paired and connected."),
       true,
       true},
      {"paired, not connected",
       {{"connect_error", "br-connection-page-timeout"}},
       OperationStatus::succeeded(text_of(Pair{phone}),
                                  "Pixel 8 paired, but did not connect: br-connection-page-timeout Use Connect to "
                                  "retry."),
       true,
       false},
      {"pairing failed",
       {{"error", "Authentication Rejected"}},
       OperationStatus::failed(text_of(Pair{phone}),
                               "Could not pair Pixel 8: Authentication Rejected Check that it is awake and in pairing "
                               "mode, then retry."),
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BluetoothDeviceFixture device;
    // A null script leaves the device entry as it is, so the first case runs the simulated
    // device's default pairing.
    if (!c.script.is_null()) {
      device.edit_device(phone, [&](Json& d) { d["pairing"] = c.script; });
    }
    AttachedPane attached;
    attached.sync();
    attached.request(Pair{phone});
    attached.sync();
    // This line can be checked without a race: the worker may already have ended, but its result
    // reaches the pane only with the next sync.
    EXPECT_EQ(attached.status_line(), "Pairing Pixel 8… Security prompts appear in system UI.");
    attached.sync_after_pairing();
    EXPECT_EQ(attached.status.snapshot(), c.outcome);
    EXPECT_EQ(attached.status_line(), *c.outcome.message());
    EXPECT_FALSE(attached.pane.device_being_paired());
    EXPECT_EQ(device.device(phone)["paired"], c.paired);
    EXPECT_EQ(device.device(phone)["connected"], c.connected);
    // The phone is the third device of the simulated list, so index 2. It starts unpaired, so the
    // two cases that pair it are the ones where this value has to change; in the failing case it
    // is false before and after.
    EXPECT_EQ(attached.pane.listed_devices().at(2).paired, c.paired) << "the list is read again";
  }
}

// The latch keeps the phone's pairing open for as long as the test needs, so the refused second
// pairing and the cancel both happen while the first is certain to be running. Nothing here
// depends on how fast a worker is.
TEST(BluetoothPairing, WhilePairingTheButtonCancelsAndOtherPairingsAreRefused) {
  BluetoothDeviceFixture device;
  // The mouse is paired by default. Unpaired, it is a device that could be paired, so the refusal
  // below comes from the running pairing and not from the mouse's own state.
  device.edit_device(mouse, [](Json& d) { d["paired"] = false; });
  auto backend = std::make_shared<testing::LatchedBackend>();
  AttachedPane attached(backend);
  attached.sync();
  // This goes through the row's key, as a press of the button does, and publishes no operation;
  // the mouse's pairing below comes as a request with a running status.
  attached.press(bluetooth_device_key(phone, "pair"));
  attached.sync();
  ASSERT_EQ(attached.pane.device_being_paired(), phone);
  EXPECT_EQ(button_label(attached.pane, "settings.bluetooth.cancel.dev_5C_F9_38_A4_07_E1"), "Cancel pairing");

  // The refusal comes within the one sync that takes the request. It needs no wait, and the
  // phone's pairing keeps its place.
  attached.request(Pair{mouse});
  attached.sync();
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::failed(text_of(Pair{mouse}),
                                    "Could not pair MX Master 3: another Bluetooth pairing is in progress."));
  // The key must hold an explicit false: a key that is absent or not a scalar reads as nullopt,
  // which does not equal false.
  EXPECT_EQ(attached.key(bluetooth_device_key(mouse, "pair")), false) << "the press is reset";

  // Cancelling is a change with a worker of its own, so it can end while the pairing's worker
  // still waits at the gate. That is why `finish_change` returns here although
  // `device_being_paired` stays set.
  attached.press(bluetooth_device_key(phone, "cancel"));
  attached.sync();
  attached.finish_change();
  EXPECT_EQ(attached.status_line(), "Cancelled pairing Pixel 8.");
  EXPECT_EQ(attached.pane.device_being_paired(), phone) << "only the worker's result ends the pairing";

  // One release lets one `pair` call through. The cancel came before the simulated `pair` was
  // entered, so the pairing still runs to its end, and its result replaces the "Cancelled" line.
  backend->release();
  attached.sync_after_pairing();
  EXPECT_FALSE(attached.pane.device_being_paired());
  EXPECT_EQ(attached.status_line(), "Pixel 8 is paired and connected.");
  EXPECT_EQ(button_label(attached.pane, "settings.bluetooth.disconnect.dev_5C_F9_38_A4_07_E1"), "Disconnect");
}

// The answer is the program's, made as the pairing ends: it names the
// device as the pairing found it, whatever the page lists by then.
TEST(BluetoothPairing, AResultNamesTheDeviceAsThePairingFoundIt) {
  BluetoothDeviceFixture device;
  auto backend = std::make_shared<testing::LatchedBackend>();
  AttachedPane attached(backend);
  attached.sync();
  attached.request(Pair{phone});
  attached.sync();
  // The phone is the last entry, so this takes it off the page's list while its pairing runs. A
  // name looked up in that list at the end would not be found; "Pixel 8" must come from what was
  // kept at the start.
  attached.pane.listed_devices().pop_back();
  backend->release();
  attached.sync_after_pairing();
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::succeeded(text_of(Pair{phone}), "Pixel 8 is paired and connected."));
}

// The pairing is the program's once started: the next page of the section
// shows it running, then how it went.
TEST(BluetoothPairing, ANewPageShowsThePairingThePageBeforeLeftRunning) {
  // Two panes share the backend, the request cell, the status records and the wake, but each has
  // its own document. After `next` is made only `next` is synced, so what it shows cannot have
  // come through the first pane.
  BluetoothDeviceFixture device;
  auto backend = std::make_shared<testing::LatchedBackend>();
  AttachedPane attached(backend);
  attached.sync();
  attached.request(Pair{phone});
  attached.sync();

  BluetoothPane next = BluetoothPane(backend).with_requests(attached.requests).with_status(attached.status.records);
  // The second pane needs a starter of its own. It wakes the same object the first pane's worker
  // signals, so one wait serves both.
  next.use_workers(WorkerStarter(kavo_ui::WakeHandle(attached.wake)));
  kavo_ui::StateDocument document;
  // Does for `next` what `AttachedPane::sync` does for its own pane: the records are moved on
  // first, then the page syncs against them.
  auto sync_next = [&] {
    attached.status.records->advance();
    kavo_ui::SyncContext context;
    next.sync(document, context);
  };
  sync_next();
  EXPECT_EQ(next.device_being_paired(), phone);
  EXPECT_EQ(next.shown_status(), "Pairing Pixel 8… Security prompts appear in system UI.");
  EXPECT_EQ(button_label(next, "settings.bluetooth.cancel.dev_5C_F9_38_A4_07_E1"), "Cancel pairing");
  // The new page shows the pairing without publishing anything about it: the operation is still
  // the one the first page was given, and still running.
  EXPECT_EQ(attached.status.snapshot(), OperationStatus::running(text_of(Pair{phone})));

  backend->release();
  // Waits on the wake directly, because `sync_after_pairing` would sync the first pane instead of
  // `next`.
  attached.wake->wait();
  sync_next();
  EXPECT_FALSE(next.device_being_paired());
  EXPECT_EQ(next.shown_status(), "Pixel 8 is paired and connected.");
  EXPECT_EQ(button_label(next, "settings.bluetooth.disconnect.dev_5C_F9_38_A4_07_E1"), "Disconnect");
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::succeeded(text_of(Pair{phone}), "Pixel 8 is paired and connected."));
}

// The first sync after the request starts the worker and the second finds it gone without an
// answer. The pane must then end the operation itself; otherwise the status would stay running and
// the row would stay in its pairing state.
TEST(BluetoothPairing, AWorkerThatEndsWithoutAResultIsAFailedPairing) {
  BluetoothDeviceFixture device;
  AttachedPane attached;
  // Replaces the starter the constructor set, and has to come before the request, since the sync
  // that takes the request starts the worker.
  attached.pane.use_workers(WorkerStarter::dropping_results());
  attached.sync();
  attached.request(Pair{phone});
  attached.sync();
  attached.sync();
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::failed(text_of(Pair{phone}),
                                    "Could not pair Pixel 8: pairing ended without a result Check that it is awake "
                                    "and in pairing mode, then retry."));
  EXPECT_FALSE(attached.pane.device_being_paired());
  EXPECT_FALSE(attached.pane.awaits_pairing());
}

TEST(BluetoothRows, ShowTheDevicesStateAndPrimaryAction) {
  BluetoothDeviceFixture device;
  AttachedPane attached;
  // No sync has run yet, so the rows must come from the list the pane has without one.
  const auto page = attached.page();
  const struct {
    std::string segment;
    std::string action;
    std::string label;
    std::string caption;
  } cases[] = {
      {"dev_38_18_4C_1A_2B_3C", "disconnect", "Disconnect", "Connected · Battery 70%"},
      {"dev_F4_73_35_8D_11_02", "connect", "Connect", "Paired · Battery 55%"},
      {"dev_5C_F9_38_A4_07_E1", "pair", "Pair", "Nearby"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(button_label(attached.pane, "settings.bluetooth." + c.action + "." + c.segment), c.label);
    EXPECT_TRUE(kavo_test::shows(page, c.caption)) << c.caption;
  }
}

TEST(BluetoothRows, DetailsOfAnUnpairedDeviceShowOnlyWhatItHas) {
  BluetoothDeviceFixture device;
  AttachedPane attached;
  attached.sync();
  // Opening the details is a press on a key in the pane's own document, so the page shows them
  // only after the following sync has taken it.
  attached.press(bluetooth_device_key(phone, "details"));
  attached.sync();
  const auto page = attached.page();
  EXPECT_TRUE(kavo_test::shows(page, "Address"));
  EXPECT_TRUE(kavo_test::shows(page, "-71 dBm"));
  EXPECT_FALSE(kavo_test::shows(page, "Trust this device"));
  EXPECT_FALSE(kavo_test::shows(page, "Forget…"));
  EXPECT_EQ(button_label(attached.pane, "settings.bluetooth.details.dev_5C_F9_38_A4_07_E1"), "Less");
}

TEST(BluetoothRows, ConnectAndDisconnectReportThroughTheirOperations) {
  BluetoothDeviceFixture device;
  AttachedPane attached;
  attached.sync();
  attached.request(Connect{mouse});
  attached.sync();
  attached.finish_change();
  EXPECT_EQ(attached.status.snapshot(), OperationStatus::succeeded(text_of(Connect{mouse}), "Connected MX Master 3."));
  EXPECT_EQ(device.device(mouse)["connected"], true);

  // The fault is set after the connect has ended and names only the disconnect call. The
  // headphones are connected by default, so there is a connection to end.
  device.fault("disconnect", "org.bluez.Error.NotConnected");
  attached.request(Disconnect{headphones});
  attached.sync();
  attached.finish_change();
  EXPECT_EQ(attached.status.snapshot(),
            OperationStatus::failed(text_of(Disconnect{headphones}),
                                    "Could not disconnect WH-1000XM4: org.bluez.Error.NotConnected Check that it is "
                                    "awake and in range, then retry."));
}

TEST(BluetoothRows, AFailedTrustChangePutsTheSwitchBack) {
  BluetoothDeviceFixture device;
  device.fault("set_trusted", "org.bluez.Error.Failed");
  AttachedPane attached;
  attached.sync();
  // Writes the switch's key as a flip by hand would. The device still says trusted, and that
  // difference makes the next sync start a change. When the change fails, the key has to return to
  // true, or the switch would show a trust the device does not have.
  ASSERT_TRUE(
      attached.pane.own_document().put(kavo_ui::ObjId::root(), bluetooth_device_key(headphones, "trusted"), false));
  attached.sync();
  attached.finish_change();
  EXPECT_EQ(attached.status_line(), "Could not change device trust: org.bluez.Error.Failed");
  EXPECT_EQ(attached.key(bluetooth_device_key(headphones, "trusted")), true);
  EXPECT_EQ(attached.status.snapshot(), OperationStatus::idle()) << "no operation is involved";
}

TEST(BluetoothRows, TrustChangedElsewhereIsShownNotUndone) {
  BluetoothDeviceFixture device;
  AttachedPane attached;
  attached.sync();
  // The device now says false while the pane's key still says true from the first sync. That is
  // the same difference a flipped switch makes, so the pane has to tell the two apart by which
  // side moved.
  device.edit_device(headphones, [](Json& d) { d["trusted"] = false; });
  // A tripwire: if the pane wrote its old value back, the call would fail with this text, and the
  // last check looks for it in the status line.
  device.fault("set_trusted", "must not be called");
  attached.press("bluetooth.refresh");
  attached.sync();
  attached.finish_change();
  attached.sync();
  EXPECT_EQ(device.device(headphones)["trusted"], false);
  EXPECT_EQ(attached.key(bluetooth_device_key(headphones, "trusted")), false) << "the switch follows the device";
  EXPECT_NE(attached.status_line(), "Could not change device trust: must not be called");
}

} // namespace
} // namespace settings::panes
