/*
 * Exercises the simulated systemctl directly on an in-memory device, without starting a process.
 * The fixture holds four units in different states; the systemctl helper runs a command against
 * them and the unit helper reads one back. Queries are checked by status and text, changes by the
 * stored unit, and failures by comparing the whole document with the one the store started from.
 */
#include <sim_tools/tools.hpp>

#include <gtest/gtest.h>

using sim::Json;

namespace {

Json systemctl_fixture() {
  return {
      {"systemd",
       {{"units",
         {{"updates.timer", {{"unit_file_state", "enabled"}, {"active_state", "active"}}},
          {"runtime.timer", {{"unit_file_state", "enabled-runtime"}, {"active_state", "active"}}},
          {"off.timer", {{"unit_file_state", "disabled"}, {"active_state", "inactive"}}},
          {"oneshot.service", {{"unit_file_state", "static"}, {"active_state", "inactive"}}}}}}},
      {"faults", Json::object()},
  };
}

sim::tools::Outcome systemctl(sim::DeviceStore& device, std::vector<std::string> args) {
  return sim::tools::run("systemctl", std::move(args), "", device);
}

// The unit must exist: at() throws for a name the document does not hold.
Json unit(sim::DeviceStore& device, const std::string& name) {
  return device.read("systemd", "test")->at("units").at(name);
}

} // namespace

TEST(SimSystemctl, QueriesAnswerFromTheDevice) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  // The rows share one device, which works because queries do not change it. is-enabled gives 1
  // for a disabled unit, and --quiet drops the text but keeps that status. is-active gives 3 as
  // soon as one unit is not active, so active plus inactive still prints both lines. An unknown
  // unit is an error for is-enabled but merely inactive for is-active.
  std::vector<Case> cases = {
      {{"is-enabled", "updates.timer"}, 0, "enabled\n", ""},
      {{"is-enabled", "runtime.timer"}, 0, "enabled-runtime\n", ""},
      {{"is-enabled", "off.timer"}, 1, "disabled\n", ""},
      {{"is-enabled", "--quiet", "off.timer"}, 1, "", ""},
      {{"is-enabled", "missing.timer"},
       1,
       "",
       "Failed to get unit file state for missing.timer: No such file or directory\n"},
      {{"is-active", "updates.timer"}, 0, "active\n", ""},
      {{"is-active", "updates.timer", "off.timer"}, 3, "active\ninactive\n", ""},
      {{"is-active", "missing.service"}, 3, "inactive\n", ""},
      {{"is-active"}, 1, "", "Too few arguments.\n"},
  };
  auto device = sim::DeviceStore::in_memory(systemctl_fixture());
  for (const auto& c : cases) {
    auto outcome = systemctl(*device, c.args);
    EXPECT_EQ(outcome.status, c.status) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(outcome.out, c.out) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(outcome.err, c.err) << c.args[0] << " " << c.args.back();
  }
}

TEST(SimSystemctl, EnableAndDisableChangeTheDevice) {
  auto device = sim::DeviceStore::in_memory(systemctl_fixture());
  EXPECT_EQ(systemctl(*device, {"disable", "--now", "updates.timer"}).status, 0);
  EXPECT_EQ(unit(*device, "updates.timer"), (Json{{"unit_file_state", "disabled"}, {"active_state", "inactive"}}));
  EXPECT_EQ(systemctl(*device, {"is-enabled", "updates.timer"}).out, "disabled\n");

  EXPECT_EQ(systemctl(*device, {"enable", "off.timer"}).status, 0);
  EXPECT_EQ(unit(*device, "off.timer"), (Json{{"unit_file_state", "enabled"}, {"active_state", "inactive"}}))
      << "without --now the unit does not start";

  // Enabling a static unit succeeds, yet its file state must stay static and not turn into
  // enabled.
  EXPECT_EQ(systemctl(*device, {"enable", "--now", "oneshot.service"}).status, 0);
  EXPECT_EQ(unit(*device, "oneshot.service")["unit_file_state"], "static");
}

TEST(SimSystemctl, FailuresLeaveTheDeviceAsItWas) {
  auto document = systemctl_fixture();
  document["faults"]["systemd.enable"] = "Access denied";
  auto device = sim::DeviceStore::in_memory(document);

  auto denied = systemctl(*device, {"enable", "--now", "off.timer"});
  EXPECT_EQ(denied.status, 1);
  EXPECT_EQ(denied.err, "Access denied\n");

  // The fault is set for enable, so this disable fails because of the missing unit. The valid unit
  // comes first on purpose: if it were saved before the second name was looked up, the final
  // comparison would find updates.timer disabled.
  auto missing = systemctl(*device, {"disable", "updates.timer", "missing.timer"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Failed to disable unit: Unit file missing.timer does not exist.\n");

  EXPECT_EQ(device->document().value(), document) << "a failed change was partly saved";
}
