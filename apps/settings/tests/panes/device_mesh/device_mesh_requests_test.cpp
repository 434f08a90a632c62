/*
 * Checks the functions that turn a requested value into a changed relay configuration, the text
 * sent to the tool for it, and the trimming of the tool's output to one message line. The setters
 * work in place on a RelayConfig and return an error text, or nothing when the value was taken, so
 * ASSERT_FALSE means success. No pane, process or file is involved. The role test carries one
 * configuration through several steps, so their order matters there.
 */
#include "panes/device_mesh/device_mesh_apply.hpp"
#include "panes/device_mesh/device_mesh_requests.hpp"

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using kavo_relay::RelayConfig;
namespace replication = kavo_relay::replication;

// Ordered by name and then id; new bindings are expected in this same order, 9, 3, 7.
const std::vector<WorkspaceEntry> known = {{"Alpha", 9}, {"Beta", 3}, {"Beta", 7}};

// A fixed identity root keeps the expected texts independent of the machine.
std::string sent(const RelayConfig& config) {
  return apply_request_text(config, "/id");
}

TEST(DeviceMeshRequests, RoleTransitionsBindServeAndKeepTheirBindings) {
  RelayConfig config;
  ASSERT_FALSE(set_device_role(config, known, "Always-on server"));
  EXPECT_EQ(config.workspaces,
            (std::vector<kavo_relay::WorkspaceBinding>{{replication::Full{}, {}, 9, true},
                                                       {replication::Full{}, {}, 3, true},
                                                       {replication::Full{}, {}, 7, true}}));
  EXPECT_TRUE(config.serving);
  EXPECT_TRUE(config.full_content_replication);
  EXPECT_EQ(sent(config),
            R"({"identity_root":"/id","role":"always-on","workspace_ids":[9,3,7],"replication":"full",)"
            R"("inbound_relay":true,"remote_control_relay":false,"app_serving":false,"compute":false})");

  // The bindings outlast the role, but they stop serving. The text still says "full", because it
  // follows the bindings' replication and not the cleared full-copy flag.
  ASSERT_FALSE(set_device_role(config, known, "Personal device"));
  EXPECT_EQ(config.workspaces.size(), 3U);
  EXPECT_FALSE(config.serving);
  EXPECT_FALSE(config.full_content_replication);
  EXPECT_FALSE(config.workspaces[1].serving);
  EXPECT_EQ(sent(config),
            R"({"identity_root":"/id","role":"interactive","workspace_ids":[9,3,7],"replication":"full",)"
            R"("inbound_relay":false,"remote_control_relay":false,"app_serving":false,"compute":false})");

  // Serving returns with this role, while the full copy stays off: that flag came with the
  // always-on role.
  ASSERT_FALSE(set_device_role(config, known, "Available while active"));
  EXPECT_TRUE(config.workspaces[0].serving);
  EXPECT_TRUE(config.inbound_relay);
  EXPECT_FALSE(config.full_content_replication);
}

// The known list is not empty, so a transition that ran again would bind three workspaces and show
// up in the comparison.
TEST(DeviceMeshRequests, TheSameRoleAgainChangesNothing) {
  RelayConfig config;
  config.role = kavo_relay::DeviceRole::always_on;
  const auto before = config;
  ASSERT_FALSE(set_device_role(config, known, "Always-on server"));
  EXPECT_EQ(config, before) << "no bindings are made for a role that stays";
}

TEST(DeviceMeshRequests, ReplicationWithoutBindingsChangesOnlyTheFullCopyFlag) {
  RelayConfig config;
  config.full_content_replication = true;
  ASSERT_FALSE(set_replication_policy(config, "On demand"));
  // A default configuration is the expectation: with no bindings to change, clearing the flag is
  // the whole effect.
  RelayConfig expected;
  EXPECT_EQ(config, expected);

  config.workspaces = {{replication::Selected{{"Photos"}}, {}, 1, false}};
  EXPECT_NE(sent(config).find(R"("replication":"on-demand")"), std::string::npos) << "a selection is sent as on demand";
  ASSERT_FALSE(set_replication_policy(config, "Workspace state"));
  EXPECT_EQ(config.workspaces[0].replication, kavo_relay::ReplicationMode(replication::WorkspaceOnly{}));
}

TEST(DeviceMeshRequests, WorkspacesComeOnlyFromTheKnownList) {
  RelayConfig config;
  config.role = kavo_relay::DeviceRole::hybrid;
  ASSERT_FALSE(set_workspace_available(config, known, 3, true));
  // Asking twice must not bind the workspace twice, as the single binding below shows.
  ASSERT_FALSE(set_workspace_available(config, known, 3, true));
  EXPECT_EQ(config.workspaces, (std::vector<kavo_relay::WorkspaceBinding>{{replication::OnDemand{}, {}, 3, true}}));
  ASSERT_FALSE(set_workspace_available(config, known, 3, false));
  EXPECT_TRUE(config.workspaces.empty());
}

TEST(DeviceMeshRequests, AnUnknownValueFailsAndChangesNothing) {
  RelayConfig config;
  const auto before = config;
  EXPECT_EQ(set_device_role(config, known, "Server"), "unsupported device role");
  // "full" is the word used in the request text and not a label of the page, so it is refused.
  EXPECT_EQ(set_replication_policy(config, "full"), "unsupported replication policy");
  EXPECT_EQ(set_workspace_available(config, known, 42, true), "workspace is no longer available on this device");
  EXPECT_EQ(relay_service_flag(config, "bluetooth"), nullptr);
  EXPECT_EQ(config, before);
  *relay_service_flag(config, "remote_control_relay") = true;
  // The flag is a pointer into the configuration, so writing through it changes the configuration
  // itself.
  EXPECT_TRUE(config.remote_control_relay);
}

TEST(CommandMessage, IsOneTrimmedLineOfAtMost512Characters) {
  const std::string long_text(600, 'x');
  // Line breaks vanish without a space, so two lines become "firstsecond", and an invalid byte
  // turns into U+FFFD. With ten bell characters in front, the cut at 512 keeps 502 letters, and
  // removing the bells does not refill the line.
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"word\n", "word"},
      {"", "fallback"},
      {" \n\t ", "fallback"},
      {"first\nsecond\r\n", "firstsecond"},
      {"bad \xff byte", "bad \xef\xbf\xbd byte"},
      {"\xc2\x85"
       "tab\there",
       "tabhere"},
      {long_text, long_text.substr(0, 512)},
      // Cut first, then the control characters go: fewer than 512 remain.
      {std::string(10, '\a') + long_text, long_text.substr(0, 502)},
      // A tool's log records are left out.
      {"WARN kavo::sim sim::device_store: the device document at /home/x/device.json is unusable\n"
       "kavo-home-peer-control: the relay configuration could not be written\n",
       "kavo-home-peer-control: the relay configuration could not be written"},
      {"ERROR kavo::sim: /tmp/x\n", "fallback"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command_message(c.bytes, "fallback"), c.expected) << c.bytes;
  }
}

} // namespace
} // namespace settings::panes
