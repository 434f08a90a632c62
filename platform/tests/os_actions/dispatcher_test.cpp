/*
 * Checks the dispatcher that carries out settings actions on the device. Network and volume slots
 * are called against the built-in device and their effect is read from the stored document. Slots
 * that have no service behind them must fail with their own name in the text. The last test calls
 * one dispatcher from several threads to check that the stored document stays readable.
 */
#include <os_actions/dispatcher.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

using os_actions::ActionResult;
using sim::Json;

Json network_section(const kavo_test::XdgSandbox& sandbox) {
  return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)))["network"];
}

TEST(RealDispatcher, NetworkSlotsChangeTheNetworkService) {
  kavo_test::XdgSandbox sandbox;
  const os_actions::RealDispatcher dispatcher;
  ASSERT_TRUE(dispatcher.set_wifi(false));
  ASSERT_TRUE(dispatcher.set_wired(false));
  ASSERT_TRUE(dispatcher.set_airplane_mode(true));
  ASSERT_TRUE(dispatcher.set_hotspot(true));
  ASSERT_TRUE(dispatcher.set_vpn_connection("Office VPN", true));
  ASSERT_TRUE(dispatcher.connect_wifi("Cafe Vela Guest", std::nullopt));
  // The section is a snapshot, so it is read after the calls have been made. The indexes used
  // below depend on the order of the built-in lists: the named VPN is entry 0 and the named
  // network entry 2.
  auto network = network_section(sandbox);
  EXPECT_EQ(network["wifi_enabled"], false);
  EXPECT_EQ(network["wired"]["enabled"], false);
  EXPECT_EQ(network["radio"]["airplane_mode"], true);
  EXPECT_EQ(network["radio"]["hotspot"], true);
  EXPECT_EQ(network["vpn_connections"][0]["active"], true);
  EXPECT_EQ(network["wifi_networks"][2]["active"], true);
  // The built-in device has no such hardware, so this slot reports an error while the others
  // succeed.
  EXPECT_EQ(dispatcher.set_mobile_broadband(true),
            ActionResult(std::unexpected("no mobile broadband hardware is present")));
}

TEST(RealDispatcher, VolumeAndMuteSlotsChangeTheDefaultOutput) {
  kavo_test::XdgSandbox sandbox;
  const os_actions::RealDispatcher dispatcher;
  ASSERT_TRUE(dispatcher.set_volume(30.0F));
  ASSERT_TRUE(dispatcher.set_mute(true));
  auto sink = Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)))["audio"]["sinks"][0];
  // The volume slots act on the default output, so the checks below mean something only if entry 0
  // is that one.
  ASSERT_EQ(sink["is_default"], true);
  EXPECT_EQ(sink["volume"], 0.3);
  EXPECT_EQ(sink["muted"], true);
}

TEST(RealDispatcher, SlotsWithoutAServiceNameThemselves) {
  kavo_test::XdgSandbox sandbox;
  const os_actions::RealDispatcher dispatcher;
  // The slot name becomes the start of the expected error, so it must be spelled as the dispatcher
  // spells it.
  const std::vector<std::pair<std::string, std::function<ActionResult()>>> slots = {
      {"set_bluetooth", [&] { return dispatcher.set_bluetooth(true); }},
      {"connect_bluetooth", [&] { return dispatcher.connect_bluetooth("00:11:22:33:44:55"); }},
      {"disconnect_bluetooth", [&] { return dispatcher.disconnect_bluetooth("00:11:22:33:44:55"); }},
      {"toggle_mute", [&] { return dispatcher.toggle_mute(); }},
  };
  for (const auto& [slot, call] : slots) {
    EXPECT_EQ(call(), ActionResult(std::unexpected(slot + " is not supported on this device")));
  }
}

TEST(RealDispatcher, IsCallableFromManyThreadsAtOnce) {
  kavo_test::XdgSandbox sandbox;
  auto dispatcher = os_actions::real_dispatcher();
  std::vector<std::thread> threads;
  // Four threads make five calls each, and the parity of i + j mixes on and off. With i = 1 the
  // values run off, on, off, on, off.
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([dispatcher, i] {
      for (int j = 0; j < 5; ++j) {
        EXPECT_TRUE(dispatcher->set_hotspot((i + j) % 2 == 0));
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  // Which call came last depends on timing, so only the type is checked. Reading it also requires
  // that the file still parses after the competing writes.
  EXPECT_TRUE(network_section(sandbox)["radio"]["hotspot"].is_boolean());
}

} // namespace
