/*
 * Checks the functions beneath the pane without opening one: parsing the stored server list,
 * keeping last-seen times, detecting pending removals, and wording the status. The file tests work
 * in a temporary directory of their own and load back what was written there. Bad input is
 * reported as an error by read_home_peers, while load_home_peers turns it into an empty list. The
 * status tests pass in the tool output or the current time, so their results do not depend on a
 * running tool or clock. The status strings they expect are also what peer_badge takes as input.
 */
#include "panes/device_mesh/home_peers.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace settings::panes {
namespace {

using namespace std::chrono_literals;

// The closing brace is left off on purpose, so that a case can append more keys before the record
// is closed.
constexpr std::string_view stored_peer_record =
    R"({"schema_version": 1, "label": "Basement NAS", "user_public_key": "ab",
  "device_node_id": "n1", "relay_service_node_id": "s1", "relay_workspace_ids": [7, 9])";

// The extra text must be empty or begin with a comma, since it directly follows the last stored
// key.
std::string peers_text_with(std::string_view extra) {
  return "[" + std::string(stored_peer_record) + std::string(extra) + "}]";
}

TEST(HomePeerRecords, ReadsStrictly) {
  struct Case {
    std::string name;
    std::string text;
    bool valid;
  };
  // One bad record refuses the whole text. The nesting cases count from the outer list: list and
  // record take two levels, so 62 brackets reach depth 64 and pass, while 63 reach 65 and fail.
  const std::vector<Case> cases = {
      {"certificate and endpoint absent", peers_text_with(""), true},
      {"certificate and endpoint null", peers_text_with(R"(, "device_cert": null, "relay_endpoint": null)"), true},
      {"an endpoint object is kept as it is",
       peers_text_with(R"(, "relay_endpoint": {"id": "x", "addrs": [1, [2]]})"),
       true},
      {"an unlisted key", peers_text_with(R"(, "nickname": "nas")"), false},
      {"a certificate that is not one", peers_text_with(R"(, "device_cert": {"device_label": "x"})"), false},
      {"a negative workspace id",
       R"([{"schema_version": 1, "label": "a", "user_public_key": "", "device_node_id": "n",
          "relay_service_node_id": "s", "relay_workspace_ids": [-1]}])",
       false},
      {"an object in place of the list", std::string(stored_peer_record) + "}", false},
      {"an endpoint within the nesting limit",
       peers_text_with(R"(, "relay_endpoint": )" + std::string(62, '[') + std::string(62, ']')),
       true},
      {"an endpoint past the nesting limit",
       peers_text_with(R"(, "relay_endpoint": )" + std::string(63, '[') + std::string(63, ']')),
       false},
  };
  for (const auto& c : cases) {
    auto read = read_home_peers(c.text);
    // The error is read only when parsing failed, as a successful result holds none.
    EXPECT_EQ(read.has_value(), c.valid) << c.name << ": " << (read ? "" : read.error());
  }
  auto read = read_home_peers(peers_text_with(R"(, "relay_endpoint": {"id": "x"})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->at(0).label, "Basement NAS");
  EXPECT_EQ(read->at(0).relay_workspace_ids, (std::vector<std::uint64_t>{7, 9}));
  // The endpoint is kept as its source text, including the space after the colon, which a compact
  // dump would drop.
  EXPECT_EQ(read->at(0).relay_endpoint, R"({"id": "x"})");
}

TEST(HomePeerRecords, AFileOverOneMebibyteOrBrokenListsNoServer) {
  kavo_test::TempDir root;
  kavo_test::write_file(root.path() / "home-peers.json", peers_text_with(""));
  EXPECT_EQ(load_home_peers(root.path()).size(), 1u);
  // Trailing spaces are valid JSON whitespace, so only the size can cause the refusal: 1,048,576
  // spaces plus the record exceed one mebibyte.
  const auto padded = peers_text_with("") + std::string(1'048'576, ' ');
  kavo_test::write_file(root.path() / "home-peers.json", padded);
  EXPECT_TRUE(load_home_peers(root.path()).empty());
  kavo_test::write_file(root.path() / "home-peers.json", peers_text_with(R"(, "extra": 1)"));
  EXPECT_TRUE(load_home_peers(root.path()).empty());
}

TEST(HomePeerHealth, IsWrittenOwnerOnlyWithTwoSpacesAndReadBack) {
  kavo_test::TempDir root;
  // The pending-removals marker shares the map with the node ids, so it is stored like a server's
  // time.
  write_home_peer_health(root.path(), {{"n1", 1700000000000}, {std::string(pending_removals_marker), 5}});
  const auto path = home_peer_health_path(root.path());
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  const auto text = kavo_test::read_file(path);
  EXPECT_NE(text.find("\n  \"n1\": 1700000000000"), std::string::npos) << text;
  EXPECT_EQ(load_home_peer_health(root.path()).at("n1"), 1700000000000u);

  // A negative time makes the load return nothing at all.
  kavo_test::write_file(path, R"({"n1": -4})");
  EXPECT_TRUE(load_home_peer_health(root.path()).empty());
}

TEST(HomePeerHealth, PendingRemovalsNeedANonEmptyList) {
  kavo_test::TempDir root;
  // No list file has been written yet, and a missing file counts as nothing pending.
  EXPECT_FALSE(removals_pending(root.path()));
  // Only a list with an entry counts. A truncated list and an object both read as nothing pending
  // rather than as an error.
  for (auto [text, pending] :
       {std::pair{"[]", false}, {R"([{"device_node_id": "n1"}])", true}, {"[1", false}, {"{}", false}}) {
    kavo_test::write_file(root.path() / "pending-home-peer-decommissions.json", text);
    EXPECT_EQ(removals_pending(root.path()), pending) << text;
  }
}

TEST(HomePeerStatus, TextOfWhatTheToolPrinted) {
  // A removed server wins over ready files. The string "yes" is not the boolean true, so it still
  // reads as syncing. Output that does not parse gives no text, leaving the caller to choose one.
  const std::vector<std::pair<std::string, std::optional<std::string_view>>> cases = {
      {R"({"files_ready": true})", "Online · Files ready"},
      {R"({"files_ready": true, "decommissioned": true})", "Removed"},
      {"42", "Online · Syncing files"},
      {R"({"state": "ok"})", "Online · Syncing files"},
      {R"({"files_ready": "yes"})", "Online · Syncing files"},
      {"not json", std::nullopt},
  };
  for (const auto& [output, text] : cases) {
    EXPECT_EQ(answered_status_text(output), text) << output;
  }
}

TEST(HomePeerStatus, OfflineSinceCountsWholeMinutesThenHours) {
  // A fixed current time makes the ages exact, and the helper turns an age into the millisecond
  // stamp that would have been recorded.
  const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'800'000'000'000));
  const auto at = [&](std::chrono::milliseconds ago) { return unix_time_millis(now - ago); };
  // Ages are cut down, not rounded: 59,999 ms is still under a minute, 59 min 59 s gives 59
  // minutes, and 125 minutes give 2 hours.
  EXPECT_EQ(offline_since_text(at(59'999ms), now), "Offline · Last seen just now");
  EXPECT_EQ(offline_since_text(at(90s), now), "Offline · Last seen 1 min ago");
  EXPECT_EQ(offline_since_text(at(59min + 59s), now), "Offline · Last seen 59 min ago");
  EXPECT_EQ(offline_since_text(at(2h + 5min), now), "Offline · Last seen 2 h ago");
  // A stamp five seconds ahead of the current time, as after a clock change, must not turn into a
  // negative or huge age.
  EXPECT_EQ(offline_since_text(unix_time_millis(now) + 5000, now), "Offline · Last seen just now");
}

TEST(HomePeerStatus, BadgesAndTones) {
  struct Case {
    std::string_view status;
    std::string_view label;
    int tone;
  };
  // Connecting and Checking share a label but differ in tone, so the tone cannot be derived from
  // the label. The offline case carries an age, yet its badge shows just the state.
  for (const auto& c : std::vector<Case>{{"Online · Syncing files", "Syncing", 0},
                                         {"Online · Files ready", "Online", 0},
                                         {"Connecting…", "Checking", 2},
                                         {"Checking…", "Checking", 1},
                                         {"Removed", "Removed", 2},
                                         {"Offline · Last seen 1 min ago", "Offline", 2}}) {
    const auto badge = peer_badge(c.status);
    EXPECT_EQ(badge.label, c.label) << c.status;
    EXPECT_EQ(badge.tone, c.tone) << c.status;
  }
}

} // namespace
} // namespace settings::panes
