// Pairing from the pane against the simulated enrolment and home-peer tools.

#include "device_mesh_fixture.hpp"

#include "actions/state_values.hpp"
#include "panes/device_mesh/home_peer_card.hpp"

#include <kavo_test/identity_fixture.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/widgets/button.hpp>

namespace settings::panes {
namespace {

using kavo_test::page_texts;
using kavo_test::shows;

// Drives the pane's two pairing buttons against simulated tools and checks the status line, the
// button labels and the commands the device ran. A pairing takes two presses of one button: the
// first runs a discovery whose find is kept as the candidate, the second approves that candidate
// through pkexec. A press only starts a step on a worker, so the tests call finish before they
// look at its outcome. Later tests let the pane go while a step runs and check who tells its
// result, and the last ones check where the line about a revocation shows.
constexpr std::string_view paired_tablet_node = "5d08a2c6f1e97b43";
// Both ids have to match those of the simulated tablet, since the approval passes them on as the
// expected device and service.
constexpr std::string_view paired_tablet_service = "9c2e7f14a06b3d58";
constexpr std::string_view refused_pairing_text =
    "Device was not paired: the pairing window closed or was cancelled. Choose the pairing action to retry.";

class PairingTest : public DeviceMeshFixture {
protected:
  // The identity files have to be there before a test opens a pane, because open() already starts
  // reading the trusted devices.
  void SetUp() override { identity_files.write(); }

  std::vector<std::string> texts(DeviceMeshPane& pane) { return page_texts(*pane.fresh_page(), {true, true}); }

  // A press is the button's key set in the state document, which the sync then takes. This
  // bypasses the widget, so a press can be made even while the button is disabled.
  void press(DeviceMeshPane& pane, bool personal) {
    put_state(document, personal ? approve_personal_device_key : approve_enrollment_key, true);
    sync(pane);
  }

  // Holds the enrolment tool's answer while set, so a press can be made
  // while a discovery surely runs.
  void hold_discovery(bool held) {
    auto changed = sim::device().update("device_mesh", "test_hold", [&](sim::Json& section) -> sim::Result {
      section["hold_admin"] = held;
      return {};
    });
    ASSERT_TRUE(changed) << changed.error();
  }

  // Syncs after each wake until no pairing or administration command runs.
  void finish(DeviceMeshPane& pane) {
    // Bounded, so a command that goes on through 64 wakes fails the test below instead of looping
    // for ever. With nothing running it returns at once and waits for no wake.
    for (int round = 0; round < 64 && (pane.pairing() || pane.administering()); ++round) {
      wake->wait();
      sync(pane);
    }
    ASSERT_FALSE(pane.pairing() || pane.administering()) << "the command did not end";
  }

  // The argument lists of the runs of one tool, oldest first.
  std::vector<std::vector<std::string>> runs_of(std::string_view program) {
    std::vector<std::vector<std::string>> runs;
    for (const auto& run : sim::tools::command_log(sim::device())) {
      // Discoveries are logged under kavo-enroll. Approvals are logged under pkexec, with the
      // helper it starts as their first argument.
      if (run.at("program") == program) {
        runs.push_back(run.at("args").get<std::vector<std::string>>());
      }
    }
    return runs;
  }

  const kavo_ui::Button* button(DeviceMeshPane& pane, std::string_view id) {
    // The page is kept in a member because the returned pointer points into it. The next call
    // replaces the page, so a button must not be held across two calls.
    page = pane.fresh_page();
    return kavo_test::find_control<kavo_ui::Button>(*page, id);
  }

  // The nearby devices of the default device, with or without the refusal
  // at the administrator prompt.
  void refuse_authorisation(bool refused = true) {
    // Writes the device document anew, so both nearby devices are given again. The refusal is the
    // polkit.authorize entry under faults; without it the text just closes its outer brace.
    write_device(std::string(R"({"device_mesh": {"nearby": [
        {"kind": "server", "device_node_id": "b7c41e0a9d2f5836", "relay_service_node_id": "e19a3c7d5b08f264",
         "label": "Basement NAS", "verification_code": "482913"},
        {"kind": "device", "device_node_id": "5d08a2c6f1e97b43", "relay_service_node_id": "9c2e7f14a06b3d58",
         "label": "Kitchen tablet", "verification_code": "105274"}]})") +
                 (refused ? R"(, "faults": {"polkit.authorize": ""}})" : "}"));
  }

  std::unique_ptr<kavo_ui::Widget> page;
  // Built after the base fixture's identity root, so this is the root the pane reads and the
  // approval names.
  kavo_test::IdentityFixture identity_files;
};

TEST_F(PairingTest, PersonalDeviceIsDiscoveredApprovedAndListed) {
  auto pane = open();
  sync(pane);
  // Held so that the checks up to the release surely see the discovery still running.
  hold_discovery(true);
  press(pane, true);
  EXPECT_EQ(pane.shown_status(), "Looking for your new device…");
  EXPECT_TRUE(shows(texts(pane), "Looking for your new device…"));
  // Only the pressed button says that it is pairing, but both are disabled, as one pairing runs at
  // a time.
  EXPECT_EQ(button(pane, "device_mesh.approve_personal_device")->label(), "Pairing…");
  EXPECT_FALSE(button(pane, "device_mesh.approve_personal_device")->is_enabled());
  EXPECT_FALSE(button(pane, "device_mesh.approve_enrollment")->is_enabled());
  EXPECT_EQ(button(pane, "device_mesh.approve_enrollment")->label(), "Pair home server");

  press(pane, false);
  EXPECT_EQ(pane.shown_status(), "Looking for your new device…") << "a press while pairing runs is only taken";
  hold_discovery(false);
  finish(pane);
  // A single run shows that the home-server press was not queued; otherwise a second discovery
  // would follow.
  EXPECT_EQ(runs_of("kavo-enroll"), (std::vector<std::vector<std::string>>{{"discover-device", "--timeout", "15"}}));
  EXPECT_EQ(pane.shown_status(), "Found Kitchen tablet. Confirm code 105274 on both devices, then approve.");
  EXPECT_EQ(button(pane, "device_mesh.approve_personal_device")->label(), "Approve Kitchen tablet · 105274");

  press(pane, true);
  EXPECT_EQ(pane.shown_status(), "Approving Kitchen tablet with code 105274…");
  finish(pane);
  const auto root = identity_files.dir.path().string();
  // The whole argument list is compared, so the approval is tied to the identity root in force and
  // to the very device whose code was shown.
  EXPECT_EQ(runs_of("pkexec"),
            (std::vector<std::vector<std::string>>{{"/usr/libexec/kavo-home-peer-control",
                                                    "approve-device",
                                                    "--identity-root",
                                                    root,
                                                    "--identity-dir",
                                                    root + "/identities",
                                                    "--expected-device",
                                                    std::string(paired_tablet_node),
                                                    "--expected-service",
                                                    std::string(paired_tablet_service)}}));
  EXPECT_EQ(pane.shown_status(), "Personal device added");
  EXPECT_FALSE(pane.candidate());
  const auto& devices = pane.trusted_devices().devices;
  EXPECT_TRUE(std::any_of(devices.begin(), devices.end(), [](const auto& d) { return d.label == "Kitchen tablet"; }));
  EXPECT_FALSE(pane.trusted_devices().devices_error) << *pane.trusted_devices().devices_error;
  EXPECT_EQ(button(pane, "device_mesh.approve_personal_device")->label(), "Add device");
}

TEST_F(PairingTest, ARefusedApprovalKeepsTheCandidateAndTheNextPressApprovesAgain) {
  auto pane = open();
  sync(pane);
  press(pane, true);
  finish(pane);
  // Set only after the discovery has ended, so that the approval is the step that is refused.
  refuse_authorisation();
  press(pane, true);
  finish(pane);
  EXPECT_EQ(pane.shown_status(), refused_pairing_text);
  EXPECT_TRUE(shows(texts(pane), refused_pairing_text));
  ASSERT_TRUE(pane.candidate());

  refuse_authorisation(false);
  press(pane, true);
  finish(pane);
  // Counted over the whole test: the refused candidate was kept, so the last press approved it
  // without looking again.
  EXPECT_EQ(runs_of("kavo-enroll").size(), 1u) << "no second discovery";
  EXPECT_EQ(pane.shown_status(), "Personal device added");
}

TEST_F(PairingTest, AStepWhoseWorkerCannotStartSaysWhichAndKeepsTheCandidate) {
  auto pane = open();
  sync(pane);
  // Replaced only after open(), whose own reading of the trusted devices needs a worker that
  // starts.
  pane.use_workers(WorkerStarter::refusing_threads());
  press(pane, true);
  // A plain sync and not finish(): no thread runs, so there is no wake to wait for.
  sync(pane);
  EXPECT_FALSE(pane.pairing());
  EXPECT_EQ(pane.shown_status(), "Could not start nearby discovery: no worker thread could be started");
  EXPECT_TRUE(runs_of("kavo-enroll").empty());

  // Working threads come back for the discovery alone, so that the next refusal meets the approval
  // with a candidate at hand.
  pane.use_workers(WorkerStarter(kavo_ui::WakeHandle(wake)));
  press(pane, true);
  finish(pane);
  ASSERT_TRUE(pane.candidate());
  pane.use_workers(WorkerStarter::refusing_threads());
  press(pane, true);
  sync(pane);
  EXPECT_FALSE(pane.pairing());
  EXPECT_EQ(pane.shown_status(), "Could not start pairing: no worker thread could be started");
  EXPECT_TRUE(shows(texts(pane), "Could not start pairing: no worker thread could be started"));
  EXPECT_TRUE(pane.candidate()) << "the next press approves again";
  EXPECT_TRUE(runs_of("pkexec").empty());
}

TEST_F(PairingTest, ACandidateWithoutItsCodeIsAnInvalidIdentity) {
  // Both ids and the label are given; only the verification code is left out.
  write_device(R"({"device_mesh": {"nearby": [{"kind": "device", "device_node_id": "n", "relay_service_node_id": "s",
                   "label": "Phone"}]}})");
  auto pane = open();
  sync(pane);
  press(pane, true);
  finish(pane);
  EXPECT_EQ(pane.shown_status(), "Nearby discovery returned an invalid identity");
  EXPECT_FALSE(pane.candidate());
}

TEST_F(PairingTest, HomeServerGetsTheBoundWorkspacesAndItsCardAtOnce) {
  auto config = kavo_relay::RelayConfig::default_config();
  config.role = kavo_relay::DeviceRole::always_on;
  // Two workspaces, 7 and 9, are bound in the relay's configuration; the approval has to name
  // exactly these.
  config.workspaces = {{kavo_relay::replication::Full{}, {}, 7, true}, {kavo_relay::replication::Full{}, {}, 9, true}};
  kavo_test::write_file(relay_file_of_device(), *kavo_relay::relay_toml(config));
  auto pane = open();
  sync(pane);
  press(pane, false);
  EXPECT_EQ(pane.shown_status(), "Looking for your new home server…");
  finish(pane);
  EXPECT_EQ(button(pane, "device_mesh.approve_enrollment")->label(), "Approve Basement NAS · 482913");

  // The personal button drops the server candidate and looks for a device.
  press(pane, true);
  // Checked before finish(): the candidate goes with the press itself, not when the new discovery
  // answers.
  EXPECT_FALSE(pane.candidate());
  finish(pane);
  EXPECT_EQ(runs_of("kavo-enroll").back(), (std::vector<std::string>{"discover-device", "--timeout", "15"}));

  // The switch back drops the tablet in the same way, so this press looks for a server again and
  // the next one approves it.
  press(pane, false);
  finish(pane);
  refuse_authorisation();
  press(pane, false);
  finish(pane);
  EXPECT_EQ(pane.shown_status(), refused_pairing_text);
  EXPECT_TRUE(shows(texts(pane), refused_pairing_text)) << "the home-server card shows why it failed";

  refuse_authorisation(false);
  press(pane, false);
  finish(pane);
  const auto approval = runs_of("pkexec").back();
  // Guards the step back of four from end() below.
  ASSERT_GE(approval.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(approval.end() - 4, approval.end()),
            (std::vector<std::string>{"--workspace-id", "7", "--workspace-id", "9"}));
  EXPECT_EQ(pane.shown_status(), "Home server paired");
  EXPECT_EQ(pane.paired_servers(), 1u);
  const auto shown = texts(pane);
  EXPECT_TRUE(shows(shown, "Paired home servers"));
  EXPECT_TRUE(shows(shown, "Basement NAS")) << "the new server's card";
  EXPECT_TRUE(shows(shown, "Remove server"));
}

TEST_F(PairingTest, WithoutBindingsAServerKeepsEveryKnownWorkspace) {
  // The ids stand in the order 3, 1, 2, which is sorted neither by id nor by name, so a list in
  // file order differs from a sorted one.
  write_workspaces(
      R"({"workspaces": [{"id": 3, "name": "Work"}, {"id": 1, "name": "Notes"}, {"id": 2, "name": "Photos"}]})");
  auto pane = open();
  sync(pane);
  // Without this, two empty lists would compare equal below and the test would pass with nothing
  // checked.
  ASSERT_EQ(pane.known_workspaces().size(), 3u) << "fixture workspaces";
  press(pane, false);
  finish(pane);
  press(pane, false);
  finish(pane);
  const auto approval = runs_of("pkexec").back();
  std::vector<std::string> ids;
  // Written as i + 1 < size() so that the value after the flag is in range and an empty list is
  // skipped; size() - 1 would wrap round at zero.
  for (std::size_t i = 0; i + 1 < approval.size(); ++i) {
    if (approval[i] == "--workspace-id") {
      ids.push_back(approval[i + 1]);
    }
  }
  std::vector<std::string> expected;
  // Taken in the pane's own order, so the ids must reach the tool in the order the pane lists
  // them.
  for (const auto& [name, id] : pane.known_workspaces()) {
    expected.push_back(std::to_string(id));
  }
  EXPECT_EQ(ids, expected);
}

// The window holds each pairing step: a page that goes while a discovery
// runs leaves it running, and the next page shows it, then what it found.
TEST_F(PairingTest, ADiscoveryWhosePageWentIsShownByTheNextPage) {
  // Held before the first pane opens, so the discovery cannot end before that pane has gone.
  hold_discovery(true);
  {
    auto pane = open();
    sync(pane);
    press(pane, true);
    ASSERT_TRUE(pane.pairing());
  }
  auto pane = open();
  EXPECT_TRUE(pane.pairing());
  EXPECT_EQ(pane.shown_status(), "Looking for your new device…");
  EXPECT_EQ(button(pane, "device_mesh.approve_personal_device")->label(), "Pairing…");
  hold_discovery(false);
  finish(pane);
  EXPECT_EQ(pane.shown_status(), "Found Kitchen tablet. Confirm code 105274 on both devices, then approve.");
  EXPECT_EQ(button(pane, "device_mesh.approve_personal_device")->label(), "Approve Kitchen tablet · 105274");
  // Still one run: the second pane took over the running discovery and started none of its own.
  EXPECT_EQ(runs_of("kavo-enroll").size(), 1u);

  press(pane, true);
  finish(pane);
  EXPECT_EQ(pane.shown_status(), "Personal device added");
}

// An approval refused once its page went is told by the window, the
// person's own step having no caller.
TEST_F(PairingTest, AnApprovalRefusedAfterItsPageWentIsTold) {
  {
    auto pane = open();
    sync(pane);
    press(pane, false);
    finish(pane);
    ASSERT_TRUE(pane.candidate());
    refuse_authorisation();
    press(pane, false);
    // Makes sure the approval is still running when the pane goes at the end of this block.
    ASSERT_TRUE(pane.pairing());
  }
  std::vector<std::string> told;
  // No pane is left to sync, so only the records are moved on. Failures are gathered over the
  // rounds, and the comparison below asks for exactly one.
  advance_records_until([&] {
    std::ranges::move(status.records->take_unseen_failures(), std::back_inserter(told));
    return !told.empty();
  });
  EXPECT_EQ(told, std::vector<std::string>{std::string(refused_pairing_text)});
}

struct RevocationAfter {
  std::string name;
  // The kind of the pairing before the revocation; none without one.
  std::optional<bool> personal;
  // How often the page's texts hold the revocation line.
  long lines;
};

// Found by GoogleTest through the type's namespace; without it a failing case would print the
// parameter as raw bytes.
void PrintTo(const RevocationAfter& after, std::ostream* out) {
  *out << after.name;
}

class RevocationLineTest : public PairingTest, public ::testing::WithParamInterface<RevocationAfter> {};

TEST_P(RevocationLineTest, ShowsOnceInThePersonalCardAfterAPersonalPairing) {
  const std::string line = "Laptop can no longer access your workspaces";
  auto pane = open();
  sync(pane);
  if (GetParam().personal) {
    // The first round discovers, the second approves what was found.
    for (int step = 0; step < 2; ++step) {
      press(pane, *GetParam().personal);
      finish(pane);
    }
    // Makes sure a pairing result stood in the status line before the revocation, as that is what
    // sets the cases apart.
    ASSERT_EQ(pane.shown_status(), *GetParam().personal ? "Personal device added" : "Home server paired");
  }
  const auto laptop = personal_device_key("revoke", kavo_test::test_key(kavo_test::IdentityFixture::laptop));
  // A revocation takes two presses as well, and only after the second is it being written.
  for (int step = 0; step < 2; ++step) {
    put_state(document, laptop, true);
    sync(pane);
  }
  // Written on a worker; the sync after its wake takes its end.
  wake->wait();
  sync(pane);
  ASSERT_EQ(pane.shown_status(), line);
  const auto shown = texts(pane);
  // The status line reads the same in all three cases; what differs is whether the page shows it
  // in a card. It does so once after a personal pairing, and not at all after a home-server
  // pairing or without one.
  EXPECT_EQ(std::ranges::count(shown, line), GetParam().lines);
  const auto& devices = pane.trusted_devices().devices;
  EXPECT_TRUE(std::ranges::any_of(devices, [](const auto& d) { return d.label == "Laptop" && d.revoked; }))
      << "the row's badge tells it either way";
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(PairingTest,
                         RevocationLineTest,
                         ::testing::Values(RevocationAfter{"without_a_pairing", std::nullopt, 0},
                                           RevocationAfter{"after_a_personal_pairing", true, 1},
                                           RevocationAfter{"after_a_home_server_pairing", false, 0}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace settings::panes
