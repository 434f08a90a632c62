// The live checks through the root's start entry point: every row of the
// hand-off table is started as an agent would start it, against its device.

#include "../live_checks/hand_off_cases.hpp"
#include "stand_in_pane.hpp"

#include "operations/operation_json.hpp"

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <array>
#include <ostream>

namespace settings {
namespace testing {
// A failing row is named, not dumped byte by byte.
void PrintTo(const HandOffCase& c, std::ostream* out) {
  *out << c.name;
}
} // namespace testing

namespace {

using kavo_ui::OperationClass;
using kavo_ui::StartOutcome;
using kavo_ui::testing::Driver;

// The kind and section of each request tag, in tag order.
struct Receiver {
  std::string_view kind;
  SettingsSection section;
};
constexpr std::array<Receiver, 10> receivers = {{
    {update_operation::kind, SettingsSection::updates},
    {power_operation::kind, SettingsSection::power},
    {network_operation::kind, SettingsSection::network},
    {bluetooth_operation::kind, SettingsSection::bluetooth},
    {audio_operation::kind, SettingsSection::sound},
    {display_operation::kind, SettingsSection::displays},
    {storage_operation::kind, SettingsSection::storage},
    {printer_operation::kind, SettingsSection::printers},
    {user_operation::kind, SettingsSection::users},
    {agent_model_operation::kind, SettingsSection::agent_models},
}};

// A case per row, so that the long table can run in parts.
class HandOffChecksAtTheRoot : public ::testing::TestWithParam<testing::HandOffCase> {};

TEST_P(HandOffChecksAtTheRoot, TheStartEntryPointRunsTheCheckAgainstTheDevice) {
  const testing::HandOffCase& c = GetParam();
  const Receiver& receiver = receivers.at(c.operation.index());
  // A stand-in in the receiving section: the checks are the runner's, and
  // building the real pane for each of the many cases only costs time.
  test::StandInWindow w(receiver.section);
  kavo_test::write_device(w.sandbox, c.device().dump());
  const std::string document = std::visit([](const auto& op) { return operation_json(op); }, c.operation);

  auto started = w.driver->start(Driver::ticket(1), OperationClass::Effect, receiver.kind, document);

  EXPECT_EQ(w.app().current_section(), receiver.section) << c.name;
  if (c.rejection) {
    EXPECT_EQ(started, StartOutcome::rejected(*c.rejection)) << c.name;
    EXPECT_EQ(running_status(w.app()), OperationStatus::idle()) << c.name;
    EXPECT_FALSE(w.app().is_busy()) << c.name;
    EXPECT_EQ(w.app().device_local_request_cell().snapshot(), DeviceLocalRequest::none()) << c.name;
  } else {
    EXPECT_EQ(started, StartOutcome::accepted()) << c.name;
    EXPECT_EQ(w.app().device_local_request_cell().snapshot().operation, DeviceLocalRequest{c.operation}.operation)
        << c.name;
    EXPECT_TRUE(w.app().is_busy()) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HandOffChecksAtTheRoot, ::testing::ValuesIn(testing::hand_off_cases()));

} // namespace
} // namespace settings
