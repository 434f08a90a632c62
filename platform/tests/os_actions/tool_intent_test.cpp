/*
 * Checks that opening a tool leaves a record in the device document. Intents go through open_tool,
 * and the test then reads the list under "tools" back from disk. A second test scripts a fault and
 * expects its text as the error.
 */
#include <os_actions/tool_intent.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

namespace {

using os_actions::tool_intent::ToolIntent;
using sim::Json;

TEST(ToolIntent, EachIntentIsRecordedInOrder) {
  kavo_test::XdgSandbox sandbox;
  namespace kind = os_actions::tool_intent::kind;
  ASSERT_TRUE(os_actions::tool_intent::open_tool(ToolIntent{kind::vpn_wendo, std::nullopt, "Office VPN"}));
  ASSERT_TRUE(os_actions::tool_intent::open_tool(ToolIntent{kind::workspace_access, 2, std::nullopt}));
  ASSERT_TRUE(os_actions::tool_intent::open_tool(os_actions::tool_intent::disks()));
  ASSERT_TRUE(os_actions::tool_intent::open_tool(os_actions::tool_intent::backups()));
  auto intents = Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)))["tools"]["intents"];
  // The order of the calls is the order of the list, and absent fields are stored as null.
  // backups() carries the argument 0, which must stay distinct from the null of disks().
  EXPECT_EQ(intents, Json::parse(R"([{"kind":1,"argument":null,"connection":"Office VPN"},
                                     {"kind":3,"argument":2,"connection":null},
                                     {"kind":5,"argument":null,"connection":null},
                                     {"kind":6,"argument":0,"connection":null}])"));
}

TEST(ToolIntent, AScriptedFailureRecordsNothing) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, R"({"faults": {"tools.open_tool": "no such application"}})");
  EXPECT_EQ(os_actions::tool_intent::open_tool(
                ToolIntent{os_actions::tool_intent::kind::vpn_wendo, std::nullopt, std::nullopt}),
            std::unexpected(std::string("no such application")));
  // Not even an empty "tools" section may appear after a failure.
  EXPECT_FALSE(Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox))).contains("tools"));
}

} // namespace
