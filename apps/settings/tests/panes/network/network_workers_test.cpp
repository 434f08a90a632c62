// Every control that reaches the device does so on a worker: the page keeps
// drawing meanwhile, the control waits disabled, a second press starts
// nothing, and a worker that cannot start or ends without an answer fails
// the change with the pane's text.

#include "network_fixture.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace settings::panes {
namespace {

using namespace network_operation;
using testing::AttachedPane;
using testing::DrivenPane;
using testing::enabled;
using testing::Json;
using testing::NetworkDevice;
using testing::text_of;

// Names the saved profile the autoconnect, forget and policy cases act on. It has to be the first
// profile the simulated device starts with, because the autoconnect case reads saved_profiles[0].
constexpr std::string_view harbour_uuid = "6f1c2a8e-4b7d-4e19-9a3c-2d5f8e1b7c40";

// Puts a switch's new value straight into the pane's document, and the pane takes it up on the
// next sync. A failed ASSERT here leaves this helper, not the calling test.
void record(DrivenPane& p, const std::string& key, kavo_ui::ScalarValue value) {
  ASSERT_TRUE(p.pane.own_document().put(kavo_ui::ObjId::root(), key, std::move(value)));
}

// Runs the same steps for each row: ask, see the work held on a worker with nothing changed, ask
// again, then let the worker finish and see the change.
TEST(NetworkWorkers, EachControlWaitsForItsWorkerAndTheWindowNeverCallsTheDevice) {
  const std::string uuid(harbour_uuid);
  const struct {
    const char* name;
    std::string control;
    // Edits the device after the pane has read it.
    std::function<void(NetworkDevice&, DrivenPane&)> prepare;
    // Called twice per case, so it has to be repeatable: a switch records the same value again
    // rather than flipping back.
    std::function<void(DrivenPane&)> ask;
    // What the change is seen by: the device, or the page for a reading.
    std::function<std::string(const NetworkDevice&, const DrivenPane&)> observe;
  } cases[] = {
      {"Wi-Fi switch",
       "settings.network.wifi",
       nullptr,
       [](DrivenPane& p) { record(p, "network.wifi_enabled", false); },
       [](const NetworkDevice& d, const DrivenPane&) { return d.network()["wifi_enabled"].dump(); }},
      {"wired switch",
       "settings.network.wired",
       nullptr,
       [](DrivenPane& p) { record(p, "network.wired_enabled", false); },
       [](const NetworkDevice& d, const DrivenPane&) { return d.network()["wired"]["enabled"].dump(); }},
      {"VPN switch",
       "settings.network.vpn.Office VPN",
       nullptr,
       [](DrivenPane& p) { record(p, "network.vpn.Office VPN", true); },
       [](const NetworkDevice& d, const DrivenPane&) { return d.network()["vpn_connections"][0]["active"].dump(); }},
      {"automatic connection",
       "settings.network.profile.autoconnect." + uuid,
       nullptr,
       [uuid](DrivenPane& p) { record(p, "network.profile.autoconnect." + uuid, false); },
       [](const NetworkDevice& d, const DrivenPane&) {
         return d.network()["saved_profiles"][0]["autoconnect"].dump();
       }},
      {"forget",
       "settings.network.profile.forget." + uuid,
       nullptr,
       [uuid](DrivenPane& p) { p.press("network.profile.forget." + uuid); },
       [](const NetworkDevice& d, const DrivenPane&) { return std::to_string(d.network()["saved_profiles"].size()); }},
      {"policy",
       "settings.network.profile.policy." + uuid,
       [uuid](NetworkDevice&, DrivenPane& p) {
         // The advanced part is opened and synced before the metered choice is recorded, so the
         // policy button has a change to send by the time it is pressed.
         p.press("network.advanced");
         p.sync();
         record(p, "network.profile.metered." + uuid, "Metered");
       },
       [uuid](DrivenPane& p) { p.press("network.profile.policy." + uuid); },
       [](const NetworkDevice& d, const DrivenPane&) { return d.network().value("policy_patches", Json()).dump(); }},
      {"refresh",
       "settings.network.refresh",
       [](NetworkDevice& d, DrivenPane&) { d.edit_network([](Json& n) { n["connectivity"] = 1; }); },
       [](DrivenPane& p) { p.press("network.refresh"); },
       [](const NetworkDevice&, const DrivenPane& p) { return testing::value_after(p.texts(), "Connectivity"); }},
      {"diagnostics",
       "settings.network.diagnostics",
       nullptr,
       [](DrivenPane& p) { p.press("network.diagnostics.run"); },
       [](const NetworkDevice&, const DrivenPane& p) { return testing::value_after(p.texts(), "NetworkManager"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh device and pane per case, so a forgotten profile or a switched-off radio cannot leak
    // into the next row.
    NetworkDevice device;
    DrivenPane p;
    p.sync();
    if (c.prepare) {
      c.prepare(device, p);
    }
    // Taken after prepare. In the refresh case the device already says 1 here while the page still
    // shows its first reading, and that difference is what the refresh must bring in.
    const auto before = c.observe(device, p);
    ASSERT_EQ(enabled(p.pane, c.control), true);

    c.ask(p);
    // The sync lets the pane hand the work over, but the fixture's workers hold it until settle,
    // so the in-between state can be checked.
    p.sync();
    EXPECT_EQ(p.workers->waiting(), 1u);
    EXPECT_EQ(c.observe(device, p), before) << "nothing reached the device from the window's thread";
    EXPECT_EQ(enabled(p.pane, c.control), false) << "the control waits for its answer";
    c.ask(p);
    p.sync();
    EXPECT_EQ(p.workers->waiting(), 1u) << "a second press starts nothing while one runs";

    p.settle();
    EXPECT_NE(c.observe(device, p), before);
    // Forgetting removes the profile's row and its button with it, so there is no control left to
    // be enabled again.
    if (std::string(c.name) != "forget") {
      EXPECT_EQ(enabled(p.pane, c.control), true);
    }
  }
}

// Crosses four operations with two broken starters, eight runs. Each failure text is the
// operation's prefix followed by the starter's error, such as "Could not change Wi-Fi power:
// worker stopped".
TEST(NetworkWorkers, AWorkerWithoutAnAnswerFailsTheRequestWithItsText) {
  const struct {
    NetworkOperation operation;
    std::string failure;
  } operations[] = {
      {SetWifiEnabled{false}, "Could not change Wi-Fi power: "},
      {SetWiredEnabled{false}, "Could not change wired networking: "},
      {Refresh{}, "Could not refresh network list: "},
      {RunDiagnostics{}, "Diagnostics unavailable: "},
  };
  const struct {
    const char* name;
    WorkerStarter starter;
    std::string error;
  } starters[] = {
      {"no thread", WorkerStarter::refusing_threads(), "no worker thread could be started"},
      {"no answer", WorkerStarter::dropping_results(), "worker stopped"},
  };
  for (const auto& o : operations) {
    for (const auto& s : starters) {
      const auto text = text_of(o.operation);
      SCOPED_TRACE(text + " / " + s.name);
      NetworkDevice device;
      const Json before = device.network();
      AttachedPane attached;
      attached.sync();
      // Swapped in after the first sync, so the pane has already taken up the device's state
      // through the fixture's own workers.
      attached.pane.use_workers(s.starter);
      // The running status goes out first because the request on the next line is built from
      // status.last, which ties the answer to this publication.
      attached.status.publish(OperationStatus::running(text));
      attached.requests.publish(DeviceLocalRequest::of(o.operation, attached.status.last));
      // No work is held here, so two passes are enough: room to take the request up, then for its
      // failure to land.
      attached.sync();
      attached.sync();
      EXPECT_EQ(attached.status.snapshot(), OperationStatus::failed(text, o.failure + s.error));
      EXPECT_EQ(device.network(), before);
      EXPECT_EQ(attached.key("network.wifi_enabled"), true) << "the switches show the device again";
      EXPECT_EQ(attached.key("network.wired_enabled"), true);
    }
  }
}

// This change comes from the person's switch and not from a request, so its failure is looked for
// in the log and in the switch returning to off.
TEST(NetworkWorkers, AVpnSwitchWhoseWorkerEndsWithoutAnAnswerGoesBack) {
  NetworkDevice device;
  logging::Capture events;
  DrivenPane p;
  p.sync();
  p.pane.use_workers(WorkerStarter::dropping_results());
  record(p, "network.vpn.Office VPN", true);
  p.sync();
  p.sync();
  EXPECT_EQ(read_state_bool(p.pane.own_document(), kavo_ui::ObjId::root(), "network.vpn.Office VPN"), false);
  EXPECT_EQ(enabled(p.pane, "settings.network.vpn.Office VPN"), true);
  // Must be an ASSERT: the next line indexes the first event, which would be out of range if none
  // was logged.
  ASSERT_EQ(events.with_message("VPN action failed").size(), 1u);
  EXPECT_EQ(*events.with_message("VPN action failed")[0].field("error"), "worker stopped");
}

// A request answers with a reading of its own, never with one that started
// before it; readings land in the order they started, so one that ends late
// never puts back the state a newer one read.
TEST(NetworkWorkers, ARefreshRequestedWhileOneRunsIsAnsweredByItsOwnReading) {
  NetworkDevice device;
  AttachedPane attached;
  attached.sync();
  // A person's press starts the reading; the request comes while it runs.
  ASSERT_TRUE(attached.pane.own_document().put(kavo_ui::ObjId::root(), "network.refresh", true));
  attached.sync();
  ASSERT_EQ(attached.workers->waiting(), 1u);
  // A second queue for the second reading. With the two held apart, the test can finish the newer
  // one while the older still waits.
  auto newer = std::make_shared<HeldWorkers>();
  attached.pane.use_workers(WorkerStarter::holding(newer));
  const auto text = text_of(Refresh{});
  attached.status.hand_over(attached.requests, text, NetworkOperation{Refresh{}});
  attached.sync();
  EXPECT_EQ(newer->waiting(), 1u) << "the request reads again";
  EXPECT_EQ(attached.status.snapshot(), OperationStatus::running(text));

  device.edit_network([](Json& n) { n["connectivity"] = 1; });
  // Only the newer reading runs, and it sees connectivity 1. Its request is answered at once,
  // although the page does not take the reading yet.
  newer->run_all();
  attached.sync();
  EXPECT_EQ(attached.status.snapshot(), OperationStatus::succeeded(text, "Network list refreshed."));
  EXPECT_EQ(testing::value_after(attached.texts(), "Connectivity"), "Connected to the internet")
      << "the newer reading waits for the older one";
  // The older reading is still held, so it will see 3 when settle runs it. The page must still end
  // on "Offline", which comes from the newer reading's 1; landing them in finishing order would
  // leave the older state showing.
  device.edit_network([](Json& n) { n["connectivity"] = 3; });
  attached.settle();
  EXPECT_EQ(testing::value_after(attached.texts(), "Connectivity"), "Offline");
}

TEST(NetworkWorkers, AJoinReadsTheListAgainOnAWorker) {
  NetworkDevice device;
  DrivenPane p;
  p.sync();
  // Added after the pane's first reading, so the name can reach the page only through another one.
  device.edit_network([](Json& n) {
    n["wifi_networks"].push_back(
        {{"ssid", "Late Arrival"}, {"secured", false}, {"active", false}, {"security", 0}, {"signal", 2}});
  });
  // Hands the pane the end of a join directly; no join has to run for the list to be read again.
  p.pane.hand_over_job_end(WifiJoinJob{"Harbour Lane"}, network_job::Connected{std::nullopt});
  p.sync();
  EXPECT_EQ(p.workers->waiting(), 1u);
  EXPECT_FALSE(testing::shows(p.texts(), "Late Arrival"));
  p.settle();
  // Matched by its ending, so anything the row puts before the network's name does not matter.
  EXPECT_TRUE(std::ranges::any_of(p.texts(), [](const std::string& t) { return t.ends_with("Late Arrival"); }));
}

} // namespace
} // namespace settings::panes
