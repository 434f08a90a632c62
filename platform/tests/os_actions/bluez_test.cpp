/*
 * Checks the Bluetooth calls against a simulated adapter whose devices live in the bluetooth
 * section of the device document. The tests cover listing, adapter power and discovery, pairing,
 * calls on a single device, and what a scan finds. Each writes a starting document, makes its
 * calls and then looks at the result through further calls or in the stored section itself. State
 * carries over from call to call within one sandbox, so the order of the steps inside a test
 * matters.
 */
#include <os_actions/bluez.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using os_actions::bluez::BluetoothDevice;
using sim::Json;

// Device B is written before A, so a list sorted by name or address would fail. The second entry
// gives little more than a path and an address, which brings out the defaults for the other
// fields.
TEST(BluezDevices, ListsTheDevicesInTheServicesOrderWithDefaults) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox,
                          Json{{"bluetooth",
                                {{"devices",
                                  {{{"path", "/org/bluez/hci0/dev_B"},
                                    {"address", "B"},
                                    {"name", "Keyboard"},
                                    {"icon", "input-keyboard"},
                                    {"rssi", -60},
                                    {"battery", 90},
                                    {"paired", true},
                                    {"trusted", true},
                                    {"connected", true}},
                                   {{"path", "/org/bluez/hci0/dev_A"}, {"address", "A"}, {"battery", 300}}}}}}}
                              .dump());
  auto devices = os_actions::bluez::devices();
  ASSERT_TRUE(devices) << devices.error();
  EXPECT_EQ(*devices,
            (std::vector<BluetoothDevice>{
                {"/org/bluez/hci0/dev_B", "B", "Keyboard", "input-keyboard", -60, 90, true, true, true},
                // Unnamed devices show their address; a battery level past 100 is not believed.
                {"/org/bluez/hci0/dev_A", "A", "A", "bluetooth", {}, {}, false, false, false},
            }));
}

TEST(BluezDevices, FailsWithTheServicesTextOrOnABrokenList) {
  struct Case {
    std::string name;
    Json document;
    std::string error;
  };
  // One entry without a path fails the whole list with the malformed text; the call does not skip
  // it and return the rest.
  const std::vector<Case> cases = {
      {"a scripted failure",
       {{"bluetooth", {{"devices", Json::array()}}},
        {"faults", {{"bluetooth.devices", "org.bluez.Error.NotReady: Resource Not Ready"}}}},
       "org.bluez.Error.NotReady: Resource Not Ready"},
      {"an unavailable service", {{"bluetooth", {{"available", false}}}}, "the bluetooth service is not available"},
      {"a device without a path",
       {{"bluetooth", {{"devices", {{{"name", "Ghost"}}}}}}},
       "the bluetooth service's device list is malformed"},
      {"a list that is not an array",
       {{"bluetooth", {{"devices", "none"}}}},
       "the bluetooth service's device list is malformed"},
  };
  for (const auto& c : cases) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, c.document.dump());
    auto devices = os_actions::bluez::devices();
    ASSERT_FALSE(devices) << c.name;
    EXPECT_EQ(devices.error(), c.error) << c.name;
  }
}

TEST(BluezDevices, TheBuiltInLaptopKnowsAConnectedAPairedAndANewDevice) {
  kavo_test::XdgSandbox sandbox;
  auto devices = os_actions::bluez::devices();
  ASSERT_TRUE(devices) << devices.error();
  // The checks ask for at least one device of each kind, so the built-in laptop may gain devices
  // without breaking them.
  auto count = [&](auto pred) { return std::ranges::count_if(*devices, pred); };
  EXPECT_GE(count([](const BluetoothDevice& d) { return d.connected; }), 1);
  EXPECT_GE(count([](const BluetoothDevice& d) { return d.paired && !d.connected; }), 1);
  EXPECT_GE(count([](const BluetoothDevice& d) { return !d.paired; }), 1);
}

namespace {

namespace bluez = os_actions::bluez;
namespace pair_outcome = os_actions::bluez::pair_outcome;

// These paths identify the devices both in the documents and in the calls, so the two sides have
// to use the same text.
constexpr std::string_view phone = "/org/bluez/hci0/dev_P";
constexpr std::string_view headset = "/org/bluez/hci0/dev_H";

// The error text of a call; empty when it succeeded.
template <class T> std::string bluez_error(const std::expected<T, std::string>& result) {
  return result ? std::string() : result.error();
}

// An adapter with a paired, connected headset and an unpaired phone.
Json two_devices() {
  // Tests rely on this order: the headset is entry 0 and the phone entry 1. The phone has no
  // paired, trusted or connected member, so those count as false.
  return Json{{"bluetooth",
               {{"powered", true},
                {"scanning", false},
                {"devices",
                 {{{"path", headset}, {"name", "Headset"}, {"paired", true}, {"trusted", true}, {"connected", true}},
                  {{"path", phone}, {"name", "Phone"}}}}}}};
}

// Reads the file again on each call, so a section fetched earlier does not show later changes.
Json section_of(const kavo_test::XdgSandbox& sandbox) {
  return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)))["bluetooth"];
}

// Looks a device up by its path, so the result does not depend on list order. It returns a copy,
// or null when no entry matches.
Json device_in(const Json& section, std::string_view path) {
  for (const auto& entry : section["devices"]) {
    if (entry["path"] == path) {
      return entry;
    }
  }
  return nullptr;
}

} // namespace

TEST(BluezAdapter, PowerAndDiscoveryChangeTheAdapter) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, two_devices().dump());
  // Discovery is started first so that powering off has something to end; the headset is already
  // connected for the same reason.
  ASSERT_TRUE(bluez::start_scan());
  EXPECT_EQ(bluez::is_scanning(), true);
  ASSERT_TRUE(bluez::set_powered(false));
  EXPECT_EQ(bluez::is_powered(), false);
  // Powering off ends discovery and drops the connection.
  EXPECT_EQ(bluez::is_scanning(), false);
  EXPECT_EQ(device_in(section_of(sandbox), headset)["connected"], false);
  // With the adapter off, pair() returns this text as the error of the call itself, not as a
  // failed pairing outcome.
  const std::string off = "org.bluez.Error.NotReady: Resource Not Ready";
  EXPECT_EQ(bluez_error(bluez::start_scan()), off);
  EXPECT_EQ(bluez_error(bluez::connect(headset)), off);
  EXPECT_EQ(bluez_error(bluez::pair(phone)), off);
  // Discovery needs power again before it can be started and stopped.
  ASSERT_TRUE(bluez::set_powered(true));
  ASSERT_TRUE(bluez::start_scan());
  ASSERT_TRUE(bluez::stop_scan());
  EXPECT_EQ(bluez::is_scanning(), false);
}

TEST(BluezPairing, FollowsTheDevicesScript) {
  // The script is what the device's pairing member holds, and null stands for a device without
  // one. The two flags are separate because a device can end up paired without being connected.
  struct Case {
    std::string name;
    Json script;
    bluez::PairOutcome outcome;
    bool paired;
    bool connected;
  };
  // A connect_error leaves the bond in place: the outcome is still Paired, carrying the
  // connection's error text, and the device is stored as paired but not connected. An error stops
  // the pairing itself, so neither flag is set.
  const std::vector<Case> cases = {
      {"no script: paired and connected", nullptr, pair_outcome::Paired{}, true, true},
      {"the connection fails",
       {{"connect_error", "br-connection-page-timeout"}},
       pair_outcome::Paired{"br-connection-page-timeout"},
       true,
       false},
      {"pairing fails",
       {{"error", "org.bluez.Error.AuthenticationRejected"}},
       pair_outcome::Failed{"org.bluez.Error.AuthenticationRejected"},
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::XdgSandbox sandbox;
    auto document = two_devices();
    // A null script is left out of the document, so the first row really runs without a pairing
    // member. Entry 1 is the phone, the device paired below.
    if (!c.script.is_null()) {
      document["bluetooth"]["devices"][1]["pairing"] = c.script;
    }
    kavo_test::write_device(sandbox, document.dump());
    auto outcome = bluez::pair(phone);
    // A pairing that the script makes fail is still a successful call with a Failed outcome, so
    // the outer result must hold a value in each row.
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(*outcome, c.outcome);
    auto device = device_in(section_of(sandbox), phone);
    // The phone starts without these members, so a missing one is read as false.
    EXPECT_EQ(device.value("paired", false), c.paired);
    EXPECT_EQ(device.value("connected", false), c.connected);
  }
}

TEST(BluezDeviceCalls, ChangeTheNamedDeviceOnly) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, two_devices().dump());
  // The headset starts connected and trusted, so both calls make a visible change.
  ASSERT_TRUE(bluez::disconnect(headset));
  ASSERT_TRUE(bluez::set_trusted(headset, false));
  ASSERT_TRUE(bluez::set_alias(headset, "  Desk  "));
  // Cancelling succeeds even though no pairing is running.
  ASSERT_TRUE(bluez::cancel_pairing(phone));
  auto listed = bluez::devices();
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ((*listed)[0].name, "  Desk  ") << "the alias as given";
  EXPECT_FALSE((*listed)[0].connected);
  EXPECT_FALSE((*listed)[0].trusted);
  EXPECT_EQ((*listed)[1].name, "Phone");
  // The name and the alias are kept apart: clearing the alias brings back Headset, although the
  // list showed the alias a moment ago.
  ASSERT_TRUE(bluez::set_alias(headset, ""));
  ASSERT_TRUE(bluez::connect(headset));
  listed = bluez::devices();
  EXPECT_EQ((*listed)[0].name, "Headset") << "an empty alias gives the name back";
  EXPECT_TRUE((*listed)[0].connected);
  // The phone has no bond, and connect() refuses it instead of pairing it on the way.
  EXPECT_EQ(bluez_error(bluez::connect(phone)), "org.bluez.Error.Failed: the device is not paired");
  // Forgetting removes the entry, so the phone moves up to index 0 and a second attempt finds no
  // device at that path.
  ASSERT_TRUE(bluez::forget(headset));
  listed = bluez::devices();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].path, phone);
  EXPECT_EQ(bluez_error(bluez::forget(headset)),
            "org.bluez.Error.DoesNotExist: no Bluetooth device at /org/bluez/hci0/dev_H");
}

TEST(BluezDeviceCalls, EachFailsThroughItsFault) {
  // The first member is also the name used in the fault key, so it must match the call in the
  // lambda. Each lambda returns only the error text, which lets calls with different result types
  // share one table.
  const std::vector<std::pair<std::string, std::function<std::string()>>> calls = {
      {"is_powered", [] { return bluez_error(bluez::is_powered()); }},
      {"is_scanning", [] { return bluez_error(bluez::is_scanning()); }},
      {"set_powered", [] { return bluez_error(bluez::set_powered(false)); }},
      {"start_scan", [] { return bluez_error(bluez::start_scan()); }},
      {"stop_scan", [] { return bluez_error(bluez::stop_scan()); }},
      {"pair", [] { return bluez_error(bluez::pair(phone)); }},
      {"cancel_pairing", [] { return bluez_error(bluez::cancel_pairing(phone)); }},
      {"connect", [] { return bluez_error(bluez::connect(headset)); }},
      {"disconnect", [] { return bluez_error(bluez::disconnect(headset)); }},
      {"set_trusted", [] { return bluez_error(bluez::set_trusted(headset, false)); }},
      {"set_alias", [] { return bluez_error(bluez::set_alias(headset, "x")); }},
      {"forget", [] { return bluez_error(bluez::forget(headset)); }},
  };
  for (const auto& [call, run] : calls) {
    SCOPED_TRACE(call);
    kavo_test::XdgSandbox sandbox;
    auto document = two_devices();
    // The text carries the call's name, so a call that failed through some other fault would not
    // match.
    document["faults"]["bluetooth." + call] = "org.bluez.Error.Failed: " + call;
    kavo_test::write_device(sandbox, document.dump());
    EXPECT_EQ(run(), "org.bluez.Error.Failed: " + call);
    // The comparison uses a newly built section. Several calls, such as powering off or forgetting
    // the headset, would have altered it had they gone through.
    EXPECT_EQ(section_of(sandbox), two_devices()["bluetooth"]) << "a failing call changes nothing";
  }
}

TEST(BluezDiscovery, AForgottenDeviceIsFoundAgainUnpairedByTheNextScan) {
  kavo_test::XdgSandbox sandbox;
  auto document = two_devices();
  // An alias and a pairing script are added before the device is forgotten, to see which of them
  // survives: the alias is lost, the script is kept.
  document["bluetooth"]["devices"][0]["alias"] = "Desk";
  document["bluetooth"]["devices"][0]["pairing"] = {{"connect_error", "br-connection-page-timeout"}};
  kavo_test::write_device(sandbox, document.dump());
  ASSERT_TRUE(bluez::forget(headset));
  auto listed = bluez::devices();
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1U) << "gone until a scan finds it";

  ASSERT_TRUE(bluez::start_scan());
  listed = bluez::devices();
  ASSERT_EQ(listed->size(), 2U);
  // The headset comes back behind the phone, since a found device is added at the end. It has its
  // own name again, not Desk, and an empty address because the document never gave one.
  EXPECT_EQ((*listed)[1],
            (BluetoothDevice{std::string(headset), "", "Headset", "bluetooth", {}, {}, false, false, false}))
      << "a new device: no bond, trust, connection or alias";
  // Once the scan has taken the device in, no in_range member is left behind, not even an empty
  // one.
  EXPECT_FALSE(section_of(sandbox).contains("in_range"));

  ASSERT_TRUE(bluez::stop_scan());
  // A second scan must not add the headset again now that the adapter knows it.
  ASSERT_TRUE(bluez::start_scan());
  EXPECT_EQ(bluez::devices()->size(), 2U) << "found once";
  auto paired = bluez::pair(headset);
  ASSERT_TRUE(paired) << paired.error();
  EXPECT_EQ(*paired, bluez::PairOutcome(pair_outcome::Paired{"br-connection-page-timeout"}))
      << "it pairs as it did before";
}

TEST(BluezDiscovery, AScanAddsNoSecondEntryForADeviceTheAdapterKnows) {
  kavo_test::XdgSandbox sandbox;
  auto document = two_devices();
  // These are devices a scan will find. The first has the phone's path under another name, and the
  // path decides: the known entry stays as Phone and is not renamed or doubled. The watch is new
  // and joins the end of the list.
  document["bluetooth"]["in_range"] = {{{"path", phone}, {"name", "Phone again"}},
                                       {{"path", "/org/bluez/hci0/dev_W"}, {"name", "Watch"}}};
  kavo_test::write_device(sandbox, document.dump());
  ASSERT_TRUE(bluez::start_scan());
  auto listed = bluez::devices();
  ASSERT_TRUE(listed) << listed.error();
  std::vector<std::string> names;
  for (const auto& device : *listed) {
    names.push_back(device.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Headset", "Phone", "Watch"}));
}
