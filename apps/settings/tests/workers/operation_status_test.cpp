/*
 * Builds a status with each of the four factories and checks it against a table: its tag, the
 * operation and message it exposes, and whether the running gate opens for that operation. A last
 * check shows that the gate stays shut for a different operation text.
 */
#include "workers/operation_status.hpp"

#include <gtest/gtest.h>

namespace settings {
namespace {

TEST(OperationStatus, TagsTextsAndTheRunningGate) {
  const std::string wifi = R"(settings.network-operation:{"SetWifiEnabled":{"enabled":true}})";
  struct Case {
    std::string name;
    OperationStatus status;
    OperationStatus::Tag tag;
    // Null here, and in message, means the status must return null as well.
    const std::string* operation;
    const char* message;
    bool gate_open;
  };
  std::vector<Case> cases = {
      {"idle", OperationStatus::idle(), OperationStatus::Tag::idle, nullptr, nullptr, false},
      {"running", OperationStatus::running(wifi), OperationStatus::Tag::running, &wifi, nullptr, true},
      {"succeeded",
       OperationStatus::succeeded(wifi, "Wi-Fi enabled."),
       OperationStatus::Tag::succeeded,
       &wifi,
       "Wi-Fi enabled.",
       false},
      {"failed", OperationStatus::failed(wifi, "no radio"), OperationStatus::Tag::failed, &wifi, "no radio", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.status.tag(), c.tag) << c.name;
    EXPECT_EQ(c.status.operation() == nullptr, c.operation == nullptr) << c.name;
    // EXPECT carries on after a failure, so if only one side is null this guard keeps the test
    // from dereferencing it.
    if (c.operation != nullptr && c.status.operation() != nullptr) {
      EXPECT_EQ(*c.status.operation(), *c.operation) << c.name;
    }
    EXPECT_EQ(c.status.message() == nullptr, c.message == nullptr) << c.name;
    if (c.message != nullptr && c.status.message() != nullptr) {
      EXPECT_EQ(*c.status.message(), c.message) << c.name;
    }
    EXPECT_EQ(c.status.is_running(wifi), c.gate_open) << c.name;
  }
  EXPECT_FALSE(OperationStatus::running(wifi).is_running(wifi + " "));
}

} // namespace
} // namespace settings
