/*
 * Checks the pure functions behind pairing, with no window and no process started. Discovery
 * output is parsed into a candidate, whose label and code then fill the texts a person confirms
 * and whose node ids fill the approval command. The argument lists are compared as whole vectors,
 * so the order of the flags is part of what is fixed here.
 */
#include "panes/device_mesh/device_mesh_pairing.hpp"

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

TEST(PairCandidate, ReadsTheDiscoveryOutput) {
  // Two things are tolerated at once: the unknown "platform" key and the newline that ends the
  // output.
  auto extra = read_pair_candidate(
      R"({"device_node_id": "n", "relay_service_node_id": "s", "label": "Tablet", "verification_code": "105274",
          "platform": "kavo"})"
      "\n");
  ASSERT_TRUE(extra) << extra.error();
  EXPECT_EQ(found_text(*extra), "Found Tablet. Confirm code 105274 on both devices, then approve.");
  EXPECT_EQ(approve_label(*extra), "Approve Tablet · 105274");

  // The array form goes by position: device node, relay service node, label, code. So "s" at index
  // 1 becomes the relay service node.
  auto array = read_pair_candidate(R"(["n", "s", "Tablet", "105274"])");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->relay_service_node_id, "s");

  // The verification code is required. Without it there would be nothing for the person to compare
  // on the two devices.
  EXPECT_FALSE(read_pair_candidate(R"({"device_node_id": "n", "relay_service_node_id": "s", "label": "Tablet"})"));
  auto short_array = read_pair_candidate(R"(["n", "s", "Tablet"])");
  ASSERT_FALSE(short_array);
  // Three elements where four are needed fail with an error that names the type and the expected
  // length.
  EXPECT_NE(short_array.error().find("struct PairCandidate with 4 elements"), std::string::npos) << short_array.error();
  // A number is not turned into a string: the 5 as node id refuses the whole record.
  EXPECT_FALSE(read_pair_candidate(R"({"device_node_id": 5, "relay_service_node_id": "s", "label": "T",
                                       "verification_code": "1"})"));
}

TEST(PairingCommands, HomeServerWorkspacesComeFromBindingsElseKnownWorkspaces) {
  kavo_relay::RelayConfig config;
  const std::vector<WorkspaceEntry> known = {{"Notes", 3}, {"Photos", 1}, {"Work", 2}};
  // With no bindings in the config, the ids of the known workspaces are taken in list order, 3, 1,
  // 2, and not sorted.
  EXPECT_EQ(enrollment_workspace_ids(config, known), (std::vector<std::uint64_t>{3, 1, 2}));
  EXPECT_TRUE(enrollment_workspace_ids(config, {}).empty());
  // Bindings replace the known workspaces instead of adding to them: with 7 and 9 bound, none of
  // 3, 1 and 2 remains.
  config.workspaces = {{kavo_relay::replication::Full{}, {}, 7, true}, {kavo_relay::replication::Full{}, {}, 9, true}};
  EXPECT_EQ(enrollment_workspace_ids(config, known), (std::vector<std::uint64_t>{7, 9}));

  const PairCandidate candidate{"node", "service", "NAS", "1"};
  // The flag is repeated for each workspace id, so {7, 9} gives two pairs of arguments rather than
  // one joined value.
  EXPECT_EQ(enrollment_approval_arguments(candidate, "/root", {7, 9}),
            (std::vector<std::string>{"/usr/libexec/kavo-home-peer-control",
                                      "approve-enrollment",
                                      "--identity-root",
                                      "/root",
                                      "--expected-device",
                                      "node",
                                      "--expected-service",
                                      "service",
                                      "--workspace-id",
                                      "7",
                                      "--workspace-id",
                                      "9"}));
  // Approving a personal device passes an identity directory and no workspace ids, unlike the
  // enrollment of a home server.
  EXPECT_EQ(device_approval_arguments(candidate, "/root", "/root/identities"),
            (std::vector<std::string>{"/usr/libexec/kavo-home-peer-control",
                                      "approve-device",
                                      "--identity-root",
                                      "/root",
                                      "--identity-dir",
                                      "/root/identities",
                                      "--expected-device",
                                      "node",
                                      "--expected-service",
                                      "service"}));
  // The flag picks the subcommand, and the timeout is the same for both. These lists start at the
  // subcommand, while the approval lists start with the program's path.
  EXPECT_EQ(discovery_arguments(true), (std::vector<std::string>{"discover-device", "--timeout", "15"}));
  EXPECT_EQ(discovery_arguments(false), (std::vector<std::string>{"discover", "--timeout", "15"}));
}

} // namespace
} // namespace settings::panes
