// The work the window holds for the Network page: a page of the section
// built while it runs shows it running and then its end, and a person's
// work that fails after its page went is told by the window, once.

#include "network_fixture.hpp"

#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using namespace network_operation;
using testing::AttachedPane;
using testing::enabled;
using testing::Json;
using testing::NetworkDevice;
using testing::text_of;

// The uuid of Harbour Lane, the first entry of the device's saved_profiles. It is part of the
// autoconnect and forget keys below.
constexpr std::string_view harbour_uuid = "6f1c2a8e-4b7d-4e19-9a3c-2d5f8e1b7c40";

// Writes a value straight into the pane's own state, as a control would, for the next sync to
// find. A failed ASSERT here leaves this helper but not the calling test, which carries on.
void record(NetworkPane& pane, const std::string& key, kavo_ui::ScalarValue value) {
  ASSERT_TRUE(pane.own_document().put(kavo_ui::ObjId::root(), key, std::move(value)));
}

// Each case starts work on one page, replaces that page while the worker is still held, then lets
// the work finish. The new page did not start the work, so what it shows must come from what is
// held outside it.
TEST(NetworkHeldWork, ANewPageOfTheSectionShowsWorkRunningThenItsEnd) {
  const std::string autoconnect = "network.profile.autoconnect." + std::string(harbour_uuid);
  const struct {
    const char* name;
    std::function<void(AttachedPane&)> start;
    // The control that waits while it runs, and the key of its position.
    std::string control;
    std::optional<std::string> key;
    // What the page says while it runs and once it ended.
    std::optional<std::string> running;
    std::optional<std::string> ended;
    // Checks the result itself, on the device or in the page's texts, since several cases say
    // nothing in the status line and would otherwise look finished without having done anything.
    std::function<bool(const NetworkDevice&, const AttachedPane&)> done;
  } cases[] = {
      {"a radio switch",
       [](AttachedPane& p) { record(p.pane, "network.hotspot", true); },
       "settings.network.hotspot",
       "network.hotspot",
       std::nullopt,
       std::nullopt,
       [](const NetworkDevice& d, const AttachedPane&) { return d.network()["radio"]["hotspot"] == true; }},
      {"an agent's Wi-Fi switch",
       [](AttachedPane& p) {
         // An agent's request comes in through the status object and not through a key of the
         // page. Its answer is read back from the same object, so the case also expects a snapshot
         // with the same text marked as succeeded.
         p.status.hand_over(p.requests, text_of(SetWifiEnabled{false}), NetworkOperation{SetWifiEnabled{false}});
       },
       "settings.network.wifi",
       "network.wifi_enabled",
       std::nullopt,
       std::nullopt,
       [](const NetworkDevice& d, const AttachedPane& p) {
         return d.network()["wifi_enabled"] == false &&
                p.status.snapshot() == OperationStatus::succeeded(text_of(SetWifiEnabled{false}), "Wi-Fi disabled.");
       }},
      {"a VPN switch",
       [](AttachedPane& p) { record(p.pane, "network.vpn.Office VPN", true); },
       "settings.network.vpn.Office VPN",
       "network.vpn.Office VPN",
       std::nullopt,
       std::nullopt,
       [](const NetworkDevice& d, const AttachedPane&) { return d.network()["vpn_connections"][0]["active"] == true; }},
      {"automatic connection",
       [&](AttachedPane& p) { record(p.pane, autoconnect, false); },
       "settings.network.profile.autoconnect." + std::string(harbour_uuid),
       autoconnect,
       std::nullopt,
       std::nullopt,
       [](const NetworkDevice& d, const AttachedPane&) {
         return d.network()["saved_profiles"][0]["autoconnect"] == false;
       }},
      {"a join",
       [](AttachedPane& p) { record(p.pane, "network.connect.Cafe Vela Guest", true); },
       "",
       std::nullopt,
       "Connecting to Cafe Vela Guest…",
       "Connected to Cafe Vela Guest.",
       [](const NetworkDevice&, const AttachedPane& p) {
         return testing::value_after(p.texts(), "Status") == "Connected to Cafe Vela Guest";
       }},
      {"an agent's refresh",
       [](AttachedPane& p) { p.status.hand_over(p.requests, text_of(Refresh{}), NetworkOperation{Refresh{}}); },
       "settings.network.refresh",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       [](const NetworkDevice&, const AttachedPane& p) {
         // "Offline" comes from the connectivity value of 1 that the loop sets after the refresh
         // was asked for. The page can show it only by reading the device again.
         return testing::value_after(p.texts(), "Connectivity") == "Offline" &&
                p.status.snapshot() == OperationStatus::succeeded(text_of(Refresh{}), "Network list refreshed.");
       }},
      {"diagnostics",
       [](AttachedPane& p) { record(p.pane, "network.diagnostics.run", true); },
       "settings.network.diagnostics",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       [](const NetworkDevice&, const AttachedPane& p) {
         return testing::value_after(p.texts(), "NetworkManager") == "connected (global)";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkDevice device;
    AttachedPane attached;
    attached.sync();
    // Taken before the start, as the position to compare with. Cases without a key read an empty
    // name here and don't use the result.
    const auto before = attached.key(c.key.value_or(""));
    c.start(attached);
    attached.sync();
    // The sync must have turned the request into exactly one held job. Without it, the checks on a
    // running state would look at a page with nothing in progress.
    ASSERT_EQ(attached.workers->waiting(), 1u);
    // Changes the device after the work was asked for but before it runs, which gives the refresh
    // case something new to find.
    device.edit_network([](Json& n) { n["connectivity"] = 1; });

    attached.open_again();
    if (!c.control.empty()) {
      EXPECT_EQ(enabled(attached.pane, c.control), false) << "the new page shows it running";
    }
    if (c.key) {
      // The worker has not run, so the device still has the old value. The new page must show the
      // requested position all the same, or the switch would jump back and then forward again.
      EXPECT_NE(attached.key(*c.key), before) << "its switch shows where it goes";
    }
    EXPECT_EQ(attached.pane.shown_status(), c.running);

    // Lets the held job run and the new page take in its end. From here the control must be
    // enabled again and the switch must stay at its new position.
    attached.settle();
    EXPECT_TRUE(c.done(device, attached));
    if (!c.control.empty()) {
      EXPECT_EQ(enabled(attached.pane, c.control), true);
    }
    if (c.key) {
      EXPECT_NE(attached.key(*c.key), before);
    }
    EXPECT_EQ(attached.pane.shown_status(), c.ended);
    // Every case here succeeds, so the window must have no failure left to tell.
    EXPECT_EQ(attached.status.records->take_unseen_failures(), std::vector<std::string>{});
  }
}

// Nobody answers for a person's own work: once its page has gone, the
// window tells a failure (a join that never connected included), and
// nothing of a success.
TEST(NetworkHeldWork, APersonsWorkThatFailsAfterItsPageWentIsToldOnce) {
  const std::string failure = "the service did not answer";
  const struct {
    const char* name;
    std::optional<std::string> fault;
    std::function<void(NetworkPane&)> ask;
    // The text the window should tell, or nothing for work that succeeded. A join that stops for a
    // password counts as a failure here, because no row is left in which to type it.
    std::optional<std::string> told;
  } cases[] = {
      {"a join",
       "connect_wifi",
       [](NetworkPane& p) { record(p, "network.connect.Cafe Vela Guest", true); },
       "Could not configure Cafe Vela Guest: " + failure},
      {"a join that needs a password",
       std::nullopt,
       [](NetworkPane& p) { record(p, "network.connect.Studio Loft 5G", true); },
       "Enter the password for Studio Loft 5G."},
      {"a radio switch",
       "set_hotspot",
       [](NetworkPane& p) { record(p, "network.hotspot", true); },
       "Could not change hotspot state: " + failure},
      {"a VPN switch",
       "set_vpn_connection",
       [](NetworkPane& p) { record(p, "network.vpn.Office VPN", true); },
       "Could not change VPN Office VPN: " + failure},
      {"automatic connection",
       "set_network_autoconnect",
       [](NetworkPane& p) { record(p, "network.profile.autoconnect." + std::string(harbour_uuid), false); },
       "Could not update Harbour Lane: " + failure},
      {"forgetting a profile",
       "forget_network_profile",
       [](NetworkPane& p) { record(p, "network.profile.forget." + std::string(harbour_uuid), true); },
       "Could not forget Harbour Lane: " + failure},
      {"a refresh",
       "list_wifi_networks",
       [](NetworkPane& p) { record(p, "network.refresh", true); },
       "Could not refresh network list: " + failure},
      {"diagnostics",
       "connection_diagnostics",
       [](NetworkPane& p) { record(p, "network.diagnostics.run", true); },
       "Diagnostics unavailable: " + failure},
      {"a join that connects",
       std::nullopt,
       [](NetworkPane& p) { record(p, "network.connect.Cafe Vela Guest", true); },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkDevice device;
    // The status records and the workers are declared outside the page's block, because both are
    // needed after the page has been destroyed.
    kavo_test::RecordedStatus status;
    auto workers = std::make_shared<HeldWorkers>();
    {
      auto page =
          NetworkPane().with_requests(DeviceLocalRequestCell(DeviceLocalRequest::none())).with_status(status.records);
      // The held workers are set before the first sync, so no job can run until the test says so.
      page.use_workers(WorkerStarter::holding(workers));
      kavo_ui::StateDocument frame_document;
      kavo_ui::SyncContext context;
      page.sync(frame_document, context);
      // The fault is set after the first sync, so the page is first built from a device that
      // answers. Set earlier, a fault in list_wifi_networks could also meet that first read and
      // not just the refresh under test.
      if (c.fault) {
        device.fault(*c.fault, failure);
      }
      c.ask(page);
      page.sync(frame_document, context);
      // The job must still be waiting when the block ends. Had it finished earlier, its page would
      // have been there to show the failure, and the test would cover a different path.
      ASSERT_EQ(workers->waiting(), 1u);
    }
    // Runs the job now that its page is gone, so the result can reach only the records.
    workers->run_all();
    status.records->advance();
    // No expected text becomes an empty list, so the join that connects is checked for silence by
    // the same comparison as the failures.
    const std::vector<std::string> told = c.told ? std::vector{*c.told} : std::vector<std::string>{};
    EXPECT_EQ(status.records->take_unseen_failures(), told);
    status.records->advance();
    // Taking the failures must also remove them; otherwise the window would repeat the same
    // message on a later pass.
    EXPECT_EQ(status.records->take_unseen_failures(), std::vector<std::string>{}) << "told once";
  }
}

} // namespace
} // namespace settings::panes
