/*
 * Checks how the simulated pkexec passes a command on to another tool of the device. Each test
 * builds an in-memory store, calls sim::tools::run and then looks at the outcome or the stored
 * document. An allowed command changes the same store that pkexec was given, while a refused one
 * must leave a clear message.
 */
#include <sim_tools/tools.hpp>

#include <gtest/gtest.h>

using sim::Json;

namespace {

Json pkexec_fixture() {
  return {{"systemd", {{"units", {{"updates.timer", {{"unit_file_state", "disabled"}}}}}}}, {"faults", Json::object()}};
}

} // namespace

TEST(SimPkexec, RunsTheNamedToolOfTheDevice) {
  auto device = sim::DeviceStore::in_memory(pkexec_fixture());
  auto outcome = sim::tools::run("pkexec", {"/usr/bin/systemctl", "enable", "updates.timer"}, "", *device);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(device->read("systemd", "test")->at("units").at("updates.timer").at("unit_file_state"), "enabled");
}

TEST(SimPkexec, RefusesWhatIsNotAToolOfTheDevice) {
  auto device = sim::DeviceStore::in_memory(pkexec_fixture());
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The first three rows are turned down by pkexec itself, including a nested pkexec and an empty
  // list. In the last one the inner tool is reached, so the message carries that tool's name.
  std::vector<Case> cases = {
      {{"/bin/sh", "-c", "id"}, "pkexec: the simulated device cannot run /bin/sh as an administrator\n"},
      {{"pkexec", "systemctl"}, "pkexec: the simulated device cannot run pkexec as an administrator\n"},
      {{}, "pkexec: no program given\n"},
      {{"/usr/bin/kavo-relay-admin", "home-peer-retry-removals"},
       "kavo-relay-admin: the simulated device does not answer \"kavo-relay-admin home-peer-retry-removals\"\n"},
  };
  for (const auto& c : cases) {
    auto outcome = sim::tools::run("pkexec", c.args, "{}", *device);
    EXPECT_EQ(outcome.status, sim::tools::not_answered_status);
    EXPECT_EQ(outcome.err, c.err);
  }
}

TEST(SimPkexec, ARefusedAuthorisationRunsNothing) {
  auto document = pkexec_fixture();
  document["faults"]["polkit.authorize"] = "Error executing command as another user: Not authorized";
  auto device = sim::DeviceStore::in_memory(document);
  auto outcome = sim::tools::run("pkexec", {"systemctl", "enable", "updates.timer"}, "", *device);
  // Status 126 keeps a refused authorisation apart from the 127 of a command that cannot be run.
  EXPECT_EQ(outcome.status, 126);
  EXPECT_EQ(outcome.err, "Error executing command as another user: Not authorized\n");
  EXPECT_EQ(device->document().value(), document);
}
