#include <os_actions/network.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

using os_actions::network::WiredState;
using sim::Json;

TEST(WiredState, ReportsTheAdapterOrNone) {
  struct Case {
    std::string name;
    Json document;
    std::expected<WiredState, std::string> want;
  };
  const std::vector<Case> cases = {
      {"a connected adapter",
       {{"network",
         {{"wired",
           {{"interface", "eth0"}, {"connection_name", "Office"}, {"ipv4_address", "10.0.0.5"}, {"enabled", true}}}}}},
       WiredState{"eth0", "Office", "10.0.0.5", true}},
      {"an adapter switched off",
       {{"network", {{"wired", {{"interface", "eth0"}}}}}},
       WiredState{"eth0", {}, {}, false}},
      {"no adapter", {{"network", Json::object()}}, WiredState{}},
      {"an adapter entry without an interface", {{"network", {{"wired", {{"enabled", true}}}}}}, WiredState{}},
      {"a scripted failure",
       {{"network", {{"wired", {{"interface", "eth0"}}}}},
        {"faults", {{"network.get_wired", "NetworkManager is not running"}}}},
       std::unexpected("NetworkManager is not running")},
  };
  for (const auto& c : cases) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, c.document.dump());
    EXPECT_EQ(os_actions::network::get_wired(), c.want) << c.name;
  }
}

TEST(WiredState, TheBuiltInLaptopHasAWiredAdapter) {
  kavo_test::XdgSandbox sandbox;
  auto wired = os_actions::network::get_wired();
  ASSERT_TRUE(wired) << wired.error();
  EXPECT_TRUE(wired->interface);
}
