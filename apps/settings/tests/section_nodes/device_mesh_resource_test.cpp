/*
 * Checks the resource node that device_mesh_section_resource publishes and the bindings that look
 * its actions up again by id. The section node carries the device-wide choices and service
 * switches, and its children are the workspaces passed in as pairs of name and id. Encoding an
 * action with JSON arguments gives an operation kind and a payload, which the tests compare as
 * exact text. The binding functions take no node: the workspace binding depends on the state file,
 * so that test writes the file before asking for one.
 */
#include "section_nodes/device_mesh_resource.hpp"

#include <kavo_actions/action_spec.hpp>
#include <kavo_test/temp_dir.hpp>
#include <settings_store/config_root.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_actions::EncodedAction;

// Vectors compare element by element, so the order of the tags is part of what the section's
// actions must publish.
const std::vector<std::string> mesh_local_tags = {"device-local", "security", "device-mesh"};

TEST(DeviceMeshSection, PublishesItsChoicesServicesAndWorkspaces) {
  const auto node = device_mesh_section_resource({{"Alpha", 9}, {"Beta", 42}});
  EXPECT_EQ(node.id, "settings.section:devices_sync");
  EXPECT_EQ(node.title, "Devices & Sync");
  const std::vector<std::string> ids = {"role",
                                        "replication",
                                        "inbound-relay",
                                        "remote-control",
                                        "app-serving",
                                        "compute",
                                        "continuity-enabled",
                                        "continuity-clipboard",
                                        "continuity-notifications",
                                        "continuity-wifi-settings",
                                        "continuity-media",
                                        "continuity-display-input",
                                        "continuity-file-transfer",
                                        "continuity-realtime-sessions",
                                        "continuity-typed-gamepad",
                                        "continuity-app-continuations"};
  // The loop below indexes both lists with one counter, so a difference in length has to end the
  // test here.
  ASSERT_EQ(node.actions.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    const auto& spec = node.actions[i];
    EXPECT_EQ(spec.id, ids[i]);
    EXPECT_EQ(spec.mode, 1);
    EXPECT_EQ(spec.operation_kind, "settings.device-mesh-operation");
    EXPECT_EQ(spec.contract.tags, mesh_local_tags);
    EXPECT_EQ(spec.is_destructive, ids[i] == "role") << "only the role is destructive";
  }
  // Both choices use the same parameter name and kind. They differ in their options, so a caller
  // can fill either one with the same "choice" argument.
  const auto& role_param = node.find_action("role")->params.at(0);
  const auto& replication_param = node.find_action("replication")->params.at(0);
  EXPECT_EQ(role_param.name, replication_param.name);
  EXPECT_EQ(role_param.kind, replication_param.kind);
  EXPECT_EQ(node.find_action("role")->params.at(0).options,
            (std::vector<std::string>{"Personal device", "Available while active", "Always-on server"}));
  EXPECT_EQ(node.find_action("replication")->params.at(0).options,
            (std::vector<std::string>{"On demand", "Workspace state", "Full workspace copy"}));

  ASSERT_EQ(node.children.size(), 2U);
  // Children keep the order of the input, so index 1 is Beta, and its id ends in the workspace's
  // number and not in its position.
  const auto& workspace = node.children[1];
  EXPECT_EQ(workspace.id, "settings.device-mesh-workspace:42");
  EXPECT_EQ(workspace.type, "settings.device-mesh-workspace");
  EXPECT_EQ(workspace.title, "Beta");
  // Unlike the section's own actions, a workspace action is not tagged "security" and has
  // "workspace" as its last tag.
  EXPECT_EQ(workspace.actions.at(0).contract.tags,
            (std::vector<std::string>{"device-local", "device-mesh", "workspace"}));
  EXPECT_EQ(workspace.find_action("set-available")->encode(ActionArgs{nlohmann::ordered_json{{"value", true}}}),
            (EncodedAction{"settings.device-mesh-operation", R"({"SetWorkspace":{"id":42,"enabled":true}})"}));
}

TEST(DeviceMeshSection, DecodesEachActionIntoItsOperation) {
  const auto node = device_mesh_section_resource({});
  // The service name in a payload is not always the action id: "continuity-media" becomes
  // "continuity.media" and "remote-control" becomes "remote_control_relay". An absent switch value
  // encodes as false and an absent choice as empty text. A choice outside the options, such as
  // "Sometimes", is passed on unchanged, so encoding does not check it.
  const struct {
    std::string id;
    std::string args;
    std::string payload;
  } cases[] = {
      {"continuity-media", R"({"value":true})", R"({"SetService":{"service":"continuity.media","enabled":true}})"},
      {"compute", R"({"value":false})", R"({"SetService":{"service":"compute","enabled":false}})"},
      {"remote-control", "{}", R"({"SetService":{"service":"remote_control_relay","enabled":false}})"},
      {"role", R"({"choice":"Always-on server"})", R"({"SetRole":{"role":"Always-on server"}})"},
      {"replication", R"({"choice":"Sometimes"})", R"({"SetReplication":{"replication":"Sometimes"}})"},
      {"replication", "{}", R"({"SetReplication":{"replication":""}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + " " + c.args);
    const auto* spec = node.find_action(c.id);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->encode(ActionArgs{nlohmann::ordered_json::parse(c.args)}),
              (EncodedAction{"settings.device-mesh-operation", c.payload}));
  }
}

TEST(DeviceMeshSection, PublishesAtMostTheFirst256Workspaces) {
  std::vector<WorkspaceEntry> workspaces;
  for (std::uint64_t id = 0; id < 300; ++id) {
    // Ids run from 0 to 299, so id and position agree and the last of the first 256 entries must
    // be 255.
    workspaces.emplace_back("Workspace", id);
  }
  const auto node = device_mesh_section_resource(workspaces);
  ASSERT_EQ(node.children.size(), 256U);
  EXPECT_EQ(node.children.back().id, "settings.device-mesh-workspace:255");
}

TEST(DeviceMeshBindings, FindTheSectionsActionsAndWorkspacesOfTheStateFile) {
  // The sandbox has to exist before config_root() is asked for a path, because the state file
  // written next must land where the bindings read it.
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_file(*settings_store::config_root() / "state.json", R"({"workspaces":[{"name":"Alpha","id":42}]})");
  const auto compute = device_mesh_toggle_binding("compute");
  ASSERT_TRUE(compute);
  EXPECT_EQ(compute->invocation(true)->args.values, nlohmann::ordered_json::parse(R"({"value":true})"));
  const auto role = device_mesh_choice_binding("role");
  ASSERT_TRUE(role);
  EXPECT_EQ(role->invocation("Always-on server")->args.values,
            nlohmann::ordered_json::parse(R"({"choice":"Always-on server"})"));
  const auto workspace = workspace_available_binding(42);
  ASSERT_TRUE(workspace);
  EXPECT_EQ(workspace->resource_id, "settings.device-mesh-workspace:42");
  EXPECT_FALSE(workspace_available_binding(7)) << "known only from the relay configuration";
  // Bindings are found by exact action id: "wifi" is only part of "continuity-wifi-settings", and
  // "open" is no choice of this section.
  EXPECT_FALSE(device_mesh_toggle_binding("wifi"));
  EXPECT_FALSE(device_mesh_choice_binding("open"));
}

} // namespace
