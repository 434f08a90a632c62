/*
 * Holds the simulated tools to one way of refusing: an unsupported request gets
 * not_answered_status and a message starting with the tool's name.
 */
#include <sim_tools/tools.hpp>

#include <bounded_command/system_tools.hpp>

#include <gtest/gtest.h>

TEST(SimTools, EveryToolNameIsAnsweredOrClearlyRefused) {
  auto device = sim::DeviceStore::in_memory(sim::default_document());
  // Walks the platform's own list, so a name added there is covered without editing this test. The
  // verb is made up, which means a tool the device answers must refuse it in its own words, while
  // the others give the fixed text.
  for (auto name : bounded_command::system_tools) {
    auto outcome = sim::tools::run(name, {"--kavo-no-such-verb"}, "", *device);
    EXPECT_EQ(outcome.status, sim::tools::not_answered_status) << name;
    if (sim::tools::answers(name)) {
      EXPECT_TRUE(outcome.err.starts_with(std::string(name) + ": ")) << outcome.err;
    } else {
      EXPECT_EQ(outcome.err, std::string(name) + ": this tool is not available on the simulated device\n");
    }
  }
}

TEST(SimTools, AnUnknownNameIsRefused) {
  auto device = sim::DeviceStore::in_memory(sim::default_document());
  auto outcome = sim::tools::run("useradd", {"mallory"}, "", *device);
  EXPECT_EQ(outcome.status, sim::tools::not_answered_status);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "useradd: this tool is not available on the simulated device\n");
  EXPECT_FALSE(sim::tools::answers("useradd"));
  EXPECT_TRUE(sim::tools::answers("systemctl"));
}

// An empty argument list must be caught before the first argument is read as the verb.
TEST(SimTools, AToolWithoutAVerbIsRefused) {
  auto device = sim::DeviceStore::in_memory(sim::default_document());
  auto outcome = sim::tools::run("systemctl", {}, "", *device);
  EXPECT_EQ(outcome.status, sim::tools::not_answered_status);
  EXPECT_EQ(outcome.err, "systemctl: no command given\n");
}
