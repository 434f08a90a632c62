/*
 * Runs the simulated kavo-home-peer-control tool on apply requests and checks the exit status, the
 * stderr text, the relay file on disk and the request log in the device document. The fixture's
 * apply() feeds JSON to the tool together with the current device store, and written() parses the
 * resulting file with the relay's own reader. The tests tell three results apart: status 0 writes
 * the file, status 2 refuses the request, and status 1 reports a scripted fault.
 */
#include <kavo_relay/relay_config.hpp>
#include <sim/device_store.hpp>
#include <sim_tools/tools.hpp>

#include <kavo_test/file_mode.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

namespace {

using sim::Json;

constexpr std::string_view home_peer_relay_path = "/etc/kavo/relay.toml";

// The ids text is spliced in as raw JSON, so a case can pass [-1] or an oversized number, while
// role and replication go inside quotes. Nothing is escaped.
std::string apply_request(const std::string& role, const std::string& ids, const std::string& replication) {
  return R"({"identity_root":"/var/lib/kavo","role":")" + role + R"(","workspace_ids":)" + ids + R"(,"replication":")" +
         replication + R"(","inbound_relay":true,"remote_control_relay":false,"app_serving":false,"compute":true})";
}

class HomePeerControl : public ::testing::Test {
protected:
  sim::tools::Outcome apply(const std::string& input) const {
    return sim::tools::run("kavo-home-peer-control", {"apply"}, input, *device);
  }
  // A file that does not parse is recorded as a non-fatal failure, and the default config returned
  // lets the test run on.
  kavo_relay::RelayConfig written() const {
    auto config = kavo_relay::RelayConfig::read(kavo_test::read_file(sim::system_file(home_peer_relay_path)));
    EXPECT_TRUE(config) << config.error().text;
    return config.value_or(kavo_relay::RelayConfig{});
  }

  kavo_test::XdgSandbox sandbox;
  // Tests may replace this store before calling apply(), which reads the pointer at call time.
  std::shared_ptr<sim::DeviceStore> device = sim::DeviceStore::in_memory(Json::object());
};

TEST_F(HomePeerControl, WritesTheRelayFileAndKeepsWhatTheRequestDoesNotName) {
  kavo_test::write_file(sim::system_file(home_peer_relay_path),
                        "state_dir = \"/srv/relay\"\n[[workspaces]]\nid = 3\npinned = [\"Notes\"]\n");
  const auto input = apply_request("always-on", "[9,3]", "full");
  auto outcome = apply(input);
  ASSERT_EQ(outcome.status, 0) << outcome.err;

  auto config = written();
  EXPECT_EQ(config.role, kavo_relay::DeviceRole::always_on);
  EXPECT_TRUE(config.serving);
  EXPECT_TRUE(config.full_content_replication);
  EXPECT_TRUE(config.inbound_relay);
  EXPECT_TRUE(config.compute);
  EXPECT_EQ(config.state_dir, "/srv/relay");
  // The order follows the request, not the old file: 9 is new and has no pins, while 3 keeps its
  // "Notes" pin.
  const std::vector<kavo_relay::WorkspaceBinding> bindings = {
      {kavo_relay::replication::Full{}, {}, 9, true},
      {kavo_relay::replication::Full{}, {"Notes"}, 3, true},
  };
  EXPECT_EQ(config.workspaces, bindings);
  EXPECT_EQ(kavo_test::mode_of(sim::system_file(home_peer_relay_path)), 0644U);
  // The log holds the request as its exact text, not as parsed JSON, and starts from an empty
  // document.
  EXPECT_EQ(device->document()->at("home_peer_control").at("requests"), Json::array({input}));
}

TEST_F(HomePeerControl, RefusesARequestItCannotTakeAndWritesNothing) {
  struct Case {
    std::string input;
    std::string err;
  };
  // The last id is 2^64 - 1: it passes as a workspace id, unlike -1, but exceeds TOML's signed
  // 64-bit integers, hence its own message.
  const std::vector<Case> cases = {
      {"{\"role\":\"always-on\"}", "the request must be an object with exactly the keys of an apply"},
      {apply_request("server", "[]", "full"), "\"role\" must be interactive, always-on or hybrid"},
      {apply_request("hybrid", "[-1]", "full"), "\"workspace_ids\" must be an array of workspace ids"},
      {apply_request("hybrid", "[]", "most"), "\"replication\" must be workspace-only, on-demand or full"},
      {apply_request("hybrid", "[18446744073709551615]", "full"),
       "workspace id 18446744073709551615 does not fit the relay file"},
      {"{\"role\": ", "the request is not valid JSON"},
  };
  for (const auto& c : cases) {
    auto outcome = apply(c.input);
    EXPECT_EQ(outcome.status, 2) << c.input;
    EXPECT_EQ(outcome.err, "kavo-home-peer-control: " + c.err + "\n");
  }
  // One check after the loop is enough, since a file written by an earlier case would still be
  // there.
  EXPECT_FALSE(std::filesystem::exists(sim::system_file(home_peer_relay_path)));
}

TEST_F(HomePeerControl, AScriptedFaultFailsWithItsText) {
  // The request below is valid, so the fault alone causes the failure, and its text comes without
  // the tool name prefix.
  device = sim::DeviceStore::in_memory(Json{{"faults", {{"home_peer_control.apply", "relay service is busy"}}}});
  auto outcome = apply(apply_request("hybrid", "[]", "on-demand"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "relay service is busy\n");
  EXPECT_FALSE(std::filesystem::exists(sim::system_file(home_peer_relay_path)));
}

} // namespace
