/*
 * Checks the network section as data: the ordered list of actions it publishes and the exact
 * operation type and JSON payload each one encodes to. The first two tests build the section with
 * network_section(), and the last goes through network_toggle_binding(), which looks the switch up
 * by id and makes the arguments itself. Payloads are compared as strings, so key order and spacing
 * count as well as values.
 */
#include "section_nodes/network_resource.hpp"

#include <kavo_actions/action_spec.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_actions::EncodedAction;

// Rows are matched to actions by position, so adding or moving an action means changing the same
// place in the table.
TEST(NetworkSection, PublishesTheWifiSwitchAndTheTenFixedActionsAfterOpen) {
  const auto node = network_section();
  EXPECT_EQ(node.id, "settings.section:network");
  EXPECT_EQ(node.type, "settings.section");
  EXPECT_EQ(node.title, "Network");
  EXPECT_TRUE(node.children.empty());
  const struct {
    std::string id;
    std::string label;
    std::string payload;
  } expected[] = {
      {"wifi", "Set Wi-Fi power", ""},
      {"refresh", "Refresh network list", R"("Refresh")"},
      {"run-diagnostics", "Run network diagnostics", R"("RunDiagnostics")"},
      {"enable-wired", "Enable wired networking", R"({"SetWiredEnabled":{"enabled":true}})"},
      {"disable-wired", "Disable wired networking", R"({"SetWiredEnabled":{"enabled":false}})"},
      {"enable-airplane-mode", "Enable airplane mode", R"({"SetAirplaneMode":{"enabled":true}})"},
      {"disable-airplane-mode", "Disable airplane mode", R"({"SetAirplaneMode":{"enabled":false}})"},
      {"enable-hotspot", "Enable hotspot", R"({"SetHotspot":{"enabled":true}})"},
      {"disable-hotspot", "Disable hotspot", R"({"SetHotspot":{"enabled":false}})"},
      {"enable-mobile-broadband", "Enable mobile broadband", R"({"SetMobileBroadband":{"enabled":true}})"},
      {"disable-mobile-broadband", "Disable mobile broadband", R"({"SetMobileBroadband":{"enabled":false}})"},
  };
  // This has to be an ASSERT: the loop below indexes expected with the section's own count, and a
  // longer section would read past the table.
  ASSERT_EQ(node.actions.size(), std::size(expected));
  for (std::size_t i = 0; i < node.actions.size(); ++i) {
    const auto& spec = node.actions[i];
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(spec.id, expected[i].id);
    EXPECT_EQ(spec.label, expected[i].label);
    EXPECT_EQ(spec.mode, 1);
    EXPECT_EQ(spec.operation_kind, "settings.network-operation");
    EXPECT_FALSE(spec.is_destructive);
    // Row 0 is the switch. Its payload depends on an argument, so the table leaves it empty and
    // the decoder test covers it.
    if (i == 0) {
      EXPECT_EQ(spec.contract.tags, (std::vector<std::string>{"device-local", "network", "hardware"}));
      ASSERT_EQ(spec.params.size(), 1u);
      EXPECT_EQ(spec.params[0].name, "value");
    } else {
      EXPECT_EQ(spec.contract.tags, (std::vector<std::string>{"device-local", "network"}));
      EXPECT_TRUE(spec.params.empty());
      // Fixed actions take no parameters, so default-made arguments are enough and the payload is
      // constant.
      EXPECT_EQ(spec.encode(ActionArgs{}), (EncodedAction{"settings.network-operation", expected[i].payload}));
    }
  }
}

TEST(NetworkSection, TheWifiDecoderReadsValueAndTakesAnAbsentOneAsOff) {
  const auto node = network_section();
  const auto* wifi = node.find_action("wifi");
  ASSERT_NE(wifi, nullptr);
  const struct {
    std::string args;
    std::string payload;
  } cases[] = {
      {R"({"value":true})", R"({"SetWifiEnabled":{"enabled":true}})"},
      {R"({"value":false})", R"({"SetWifiEnabled":{"enabled":false}})"},
      {R"({})", R"({"SetWifiEnabled":{"enabled":false}})"},
  };
  // An empty object gives the same payload as an explicit false, so a call that omits the value
  // switches Wi-Fi off.
  for (const auto& c : cases) {
    EXPECT_EQ(wifi->encode(ActionArgs{nlohmann::ordered_json::parse(c.args)}),
              (EncodedAction{"settings.network-operation", c.payload}))
        << c.args;
  }
}

TEST(NetworkSection, TheToggleLookupBindsTheWifiSwitch) {
  auto binding = network_toggle_binding("wifi");
  ASSERT_TRUE(binding);
  auto invocation = binding->invocation(true);
  ASSERT_TRUE(invocation);
  EXPECT_EQ(binding->spec.encode(invocation->args),
            (EncodedAction{"settings.network-operation", R"({"SetWifiEnabled":{"enabled":true}})"}));
  // An id that is not a network switch yields an empty binding.
  EXPECT_FALSE(network_toggle_binding("bluetooth"));
}

} // namespace
