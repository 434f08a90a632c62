// Home servers from the pane against the simulated relay administration tool:
// the periodic status check, its outcomes, renaming and the two-press removal.

#include "device_mesh_fixture.hpp"

#include "actions/state_values.hpp"
#include "panes/device_mesh/home_peer_card.hpp"
#include "section_list/settings_section.hpp"

#include <kavo_test/widget_tree.hpp>

#include <sys/stat.h>

namespace settings::panes {
namespace {

using namespace std::chrono_literals;
using kavo_test::page_texts;
using kavo_test::shows;

// The service id is the node id with a fixed prefix, so n1 becomes svc-n1. The rename and
// pending-removal tests spell out that pair, so a change here must be matched there.
nlohmann::json home_peer_record(const std::string& node, const std::string& label) {
  return {{"schema_version", 1},
          {"label", label},
          {"user_public_key", ""},
          {"device_cert", nullptr},
          {"device_node_id", node},
          {"relay_service_node_id", "svc-" + node},
          {"relay_endpoint", nullptr},
          {"relay_workspace_ids", nlohmann::json::array()}};
}

class HomePeerTest : public DeviceMeshFixture {
protected:
  void SetUp() override { write_relay_role(kavo_relay::DeviceRole::always_on); }

  // Replaces the whole list file. Each label is built from its node id, so n1 is shown as "Server
  // n1", and the removal tests expect that name in their messages.
  void write_peers(const std::vector<std::string>& nodes) {
    auto peers = nlohmann::json::array();
    for (const auto& node : nodes) {
      peers.push_back(home_peer_record(node, "Server " + node));
    }
    kavo_test::write_file(identity.path() / "home-peers.json", peers.dump(2));
  }

  // Moves the manual clock past the refresh period and lets the check end.
  void refresh(DeviceMeshPane& pane) {
    // The manual clock has to move first, because sync starts a periodic check only once the
    // refresh period has passed. One call runs one command: three servers need three calls before
    // each has been asked.
    now = now.after(2s);
    sync(pane);
    finish(pane);
  }

  // Alternates between waiting for a wake-up and letting the pane take in what arrived, and
  // returns at once when no command is running. The 64 rounds turn a command that never ends into
  // a test failure instead of an endless loop. The assertion leaves only this helper, so the
  // calling test carries on after it fails.
  void finish(DeviceMeshPane& pane) {
    for (int round = 0; round < 64 && pane.administering(); ++round) {
      wake->wait();
      sync(pane);
    }
    ASSERT_FALSE(pane.administering()) << "the command did not end";
  }

  // A press is a true flag in the document under a key made of field and node. The sync that
  // follows lets the pane act on it, or leave it set while another command is running.
  void press(DeviceMeshPane& pane, std::string_view field, std::string_view node) {
    put_state(document, home_peer_key(field, node), true);
    sync(pane);
  }

  // Keeps the order of the simulator's log and drops other programs. The program name is not among
  // the arguments, so element 0 of a run is the subcommand.
  std::vector<std::vector<std::string>> admin_runs() {
    std::vector<std::vector<std::string>> runs;
    for (const auto& run : sim::tools::command_log(sim::device())) {
      if (run.at("program") == "kavo-relay-admin") {
        runs.push_back(run.at("args").get<std::vector<std::string>>());
      }
    }
    return runs;
  }

  std::vector<std::string> texts(DeviceMeshPane& pane) { return page_texts(*pane.fresh_page(), {true, true}); }

  // While held, an administration command stays unfinished and the pane keeps administering. A
  // test must release the hold before calling finish, or the rounds there run out.
  void set_admin_hold(bool held) {
    auto changed = sim::device().update("device_mesh", "test_hold", [&](sim::Json& section) -> sim::Result {
      section["hold_admin"] = held;
      return {};
    });
    ASSERT_TRUE(changed) << changed.error();
  }
};

TEST_F(HomePeerTest, StatusOutcomesShowOnTheCard) {
  struct Case {
    std::string name;
    std::string script;
    // Empty means that no health file is written, so the server counts as never seen.
    std::optional<std::chrono::milliseconds> last_seen_ago;
    std::string shown;
  };
  // The number 42 is valid JSON without a files_ready key, so the server counts as online and
  // syncing, while text that does not parse leaves it connecting. An offline server shows its
  // last-seen age if one is recorded, otherwise the tool's own error.
  const std::vector<Case> cases = {
      {"files ready", R"({"status_output": "{\"files_ready\": true}"})", {}, "Online · Files ready"},
      {"a JSON number", R"({"status_output": "42"})", {}, "Online · Syncing files"},
      {"an object without the keys", R"({"status_output": "{}"})", {}, "Online · Syncing files"},
      {"output that is not JSON", R"({"status_output": "ready!"})", {}, "Connecting…"},
      {"a removed server", R"({"decommissioned": true})", {}, "Removed"},
      {"offline 90 seconds after the last answer", R"({"reachable": false})", 90s, "Offline · Last seen 1 min ago"},
      {"offline two hours later", R"({"reachable": false})", 2h + 5min, "Offline · Last seen 2 h ago"},
      {"offline, never seen", R"({"reachable": false})", {}, "Offline · kavo-relay-admin: Server n1 is not reachable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The script is pasted in as raw JSON, and the three closing braces end home_peers,
    // device_mesh and the outer object.
    write_device(R"({"device_mesh": {"home_peers": {"n1": )" + c.script + "}}}");
    write_peers({"n1"});
    // The cases share one identity directory, and a successful check records a time there. Without
    // this removal, the never-seen case would find an age left by an earlier one.
    std::filesystem::remove(home_peer_health_path(identity.path()));
    if (c.last_seen_ago) {
      // The stamp comes from the system clock, not the manual one. An age of 90 seconds sits
      // midway between one and two minutes, so the time the test itself takes does not change the
      // text.
      const auto seen = unix_time_millis(std::chrono::system_clock::now() - *c.last_seen_ago);
      kavo_test::write_file(home_peer_health_path(identity.path()), R"({"n1": )" + std::to_string(seen) + "}");
    }
    auto pane = open();
    sync(pane);
    if (!c.last_seen_ago) {
      EXPECT_EQ(pane.availability("n1"), "Checking…");
    }
    refresh(pane);
    EXPECT_EQ(pane.availability("n1"), c.shown);
    EXPECT_TRUE(shows(texts(pane), c.shown));
  }
}

TEST_F(HomePeerTest, AnEmptyErrorIsNotReachableAndASuccessIsRecordedOwnerOnly) {
  // An injected fault with an empty message makes the command fail without a reason, and the pane
  // then supplies "not reachable" itself.
  write_device(R"({"faults": {"relay_admin.home-peer-status": ""}})");
  write_peers({"n1"});
  auto pane = open();
  sync(pane);
  refresh(pane);
  EXPECT_EQ(pane.availability("n1"), "Offline · not reachable");

  write_device("{}");
  // Taken before the refresh, so the recorded time can be equal to it or later but not earlier.
  const auto before = unix_time_millis();
  refresh(pane);
  EXPECT_EQ(pane.availability("n1"), "Online · Files ready");
  const auto path = home_peer_health_path(identity.path());
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions, which must be read and write for
  // the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600);
  const auto health = nlohmann::json::parse(kavo_test::read_file(path));
  EXPECT_GE(health.at("n1").get<std::uint64_t>(), before);
  EXPECT_EQ(kavo_test::read_file(path), health.dump(2));
}

TEST_F(HomePeerTest, RefreshesAskEachServerInTurn) {
  write_peers({"n1", "n2", "n3"});
  auto pane = open();
  sync(pane);
  // Four rounds over three servers show the turn wrapping back to n1 after n3.
  for (int i = 0; i < 4; ++i) {
    refresh(pane);
  }
  std::vector<std::string> asked;
  for (const auto& run : admin_runs()) {
    ASSERT_EQ(run.at(0), "home-peer-status");
    // The node id is argument 4, after the subcommand, --identity-root, its path and --device.
    asked.push_back(run.at(4));
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"n1", "n2", "n3", "n1"}));
}

TEST_F(HomePeerTest, PendingRemovalsAreRetriedBeforeTheStatusCheck) {
  write_peers({"n1"});
  const auto pending = identity.path() / "pending-home-peer-decommissions.json";
  kavo_test::write_file(pending, "[]");
  auto pane = open();
  sync(pane);
  refresh(pane);
  EXPECT_EQ(admin_runs().back().at(0), "home-peer-status") << "an empty list retries nothing";

  // The list is written while the pane is open, so the pane has to look at the file again at each
  // refresh rather than only when it opens.
  kavo_test::write_file(pending, R"([{"device_node_id": "n1", "relay_service_node_id": "svc-n1"}])");
  refresh(pane);
  EXPECT_EQ(admin_runs().back(),
            (std::vector<std::string>{"home-peer-retry-removals", "--identity-root", identity.path().string()}));
  const auto health = nlohmann::json::parse(kavo_test::read_file(home_peer_health_path(identity.path())));
  // The retry leaves its own entry in the health file, under a marker key beside the node ids.
  EXPECT_TRUE(health.contains("__pending__"));
  EXPECT_EQ(nlohmann::json::parse(kavo_test::read_file(pending)), nlohmann::json::array());
}

TEST_F(HomePeerTest, RemovalTakesTwoPressesAndCancelWithdrawsIt) {
  write_peers({"n1"});
  auto pane = open();
  sync(pane);
  press(pane, home_peer_field::remove, "n1");
  EXPECT_EQ(pane.shown_status(),
            "Review the file-copy warning, then choose Revoke & remove to stop Server n1 permanently");
  auto shown = texts(pane);
  EXPECT_TRUE(shows(shown, "Revoke & remove"));
  EXPECT_TRUE(shows(shown, "Files are not remotely erased"));
  // The first press only brings up the warning. The manual clock has not moved either, so no
  // status check can appear in the log.
  EXPECT_TRUE(admin_runs().empty());

  press(pane, home_peer_field::cancel_remove, "n1");
  shown = texts(pane);
  EXPECT_TRUE(shows(shown, "Remove server"));
  EXPECT_FALSE(shows(shown, "Files are not remotely erased"));

  // Cancelling put the card back to its first state, so two presses are needed again: one to show
  // the warning, one to start the command.
  press(pane, home_peer_field::remove, "n1");
  press(pane, home_peer_field::remove, "n1");
  finish(pane);
  EXPECT_EQ(admin_runs().back().at(0), "home-peer-remove");
  EXPECT_EQ(pane.availability("n1"), "Removed");
}

TEST_F(HomePeerTest, ARenamePressedDuringACheckRunsWhenTheCheckEnds) {
  write_peers({"n1"});
  auto pane = open();
  sync(pane);
  // The hold is set before the clock moves, so the check that the next sync starts is still
  // running when rename is pressed.
  set_admin_hold(true);
  now = now.after(2s);
  sync(pane);
  ASSERT_TRUE(pane.administering());
  put_state_string(document, home_peer_key(home_peer_field::name, "n1"), "  Attic NAS ");
  press(pane, home_peer_field::rename, "n1");
  EXPECT_EQ(state_bool_at(document, home_peer_key(home_peer_field::rename, "n1")), true) << "the press waits";

  set_admin_hold(false);
  finish(pane);
  // The two runs are the held status check and the rename. The rename starts without a second
  // press, because the flag was still set when the check ended. The surrounding spaces of the
  // typed name are gone from its label.
  ASSERT_EQ(admin_runs().size(), 2u);
  EXPECT_EQ(admin_runs().back(),
            (std::vector<std::string>{"home-peer-rename",
                                      "--identity-root",
                                      identity.path().string(),
                                      "--device",
                                      "n1",
                                      "--service",
                                      "svc-n1",
                                      "--label",
                                      "Attic NAS"}));
  EXPECT_EQ(pane.paired_home_peers().at(0).label, "Attic NAS");
  EXPECT_TRUE(shows(texts(pane), "Attic NAS"));
}

// The window holds the administration command: the next page shows the
// server being reached, then the name it took.
TEST_F(HomePeerTest, ARenameWhosePageWentIsShownByTheNextPage) {
  write_peers({"n1"});
  set_admin_hold(true);
  {
    // The inner scope destroys this pane while its command is held, so only state outside the pane
    // can carry the rename on.
    auto pane = open();
    sync(pane);
    put_state_string(document, home_peer_key(home_peer_field::name, "n1"), "Attic NAS");
    press(pane, home_peer_field::rename, "n1");
    ASSERT_TRUE(pane.administering());
  }
  auto pane = open();
  EXPECT_TRUE(pane.administering());
  EXPECT_EQ(pane.availability("n1"), "Connecting…");
  set_admin_hold(false);
  finish(pane);
  EXPECT_EQ(admin_runs().size(), 1u) << "the next page starts no command of its own meanwhile";
  EXPECT_EQ(pane.paired_home_peers().at(0).label, "Attic NAS");
  // The rename was the only run, so this text comes from its success and not from a status check.
  EXPECT_EQ(pane.availability("n1"), "Online · Files ready");
}

// A removal that fails once its page went is told by the window, naming
// the server; a status check that finds a server offline is no failure.
TEST_F(HomePeerTest, ARemovalThatFailsAfterItsPageWentIsTold) {
  write_device(R"({"faults": {"relay_admin.home-peer-remove": "the server did not answer",
                              "relay_admin.home-peer-status": "the server did not answer"}})");
  write_peers({"n1"});
  {
    auto pane = open();
    sync(pane);
    now = now.after(2s);
    sync(pane);
    ASSERT_TRUE(pane.administering()) << "a status check";
  }
  std::vector<std::string> told;
  // Failures are collected on every turn, until no administration record of this section is still
  // running. The failed check must end without adding one.
  advance_records_until([&] {
    std::ranges::move(status.records->take_unseen_failures(), std::back_inserter(told));
    return status.records->running_of<AdminStep, AdminEnd>(SettingsSection(SettingsSection::devices_sync).id()).empty();
  });
  // The streamed message is evaluated only when the assertion fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(told.empty()) << told.front();
  {
    auto pane = open();
    sync(pane);
    press(pane, home_peer_field::remove, "n1");
    press(pane, home_peer_field::remove, "n1");
    ASSERT_TRUE(pane.administering());
  }
  advance_records_until([&] {
    std::ranges::move(status.records->take_unseen_failures(), std::back_inserter(told));
    return !told.empty();
  });
  // Both faults carry the same text, but only the removal is reported. The message joins the
  // stored label, the offline status and the tool's error.
  EXPECT_EQ(told, std::vector<std::string>{"Server n1: Offline · the server did not answer"});
}

TEST_F(HomePeerTest, ANameTheToolWouldRefuseChangesNothing) {
  write_peers({"n1"});
  auto pane = open();
  sync(pane);
  // One name is empty once trimmed, the other has a line break inside, where trimming does not
  // reach. Neither starts a command or changes the status line.
  for (const auto* name : {"   ", "bad\nname"}) {
    put_state_string(document, home_peer_key(home_peer_field::name, "n1"), name);
    const auto before = pane.shown_status();
    press(pane, home_peer_field::rename, "n1");
    EXPECT_FALSE(pane.administering());
    EXPECT_EQ(pane.shown_status(), before);
  }
  EXPECT_TRUE(admin_runs().empty());
}

} // namespace
} // namespace settings::panes
