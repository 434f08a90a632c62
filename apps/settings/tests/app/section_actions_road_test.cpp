// Published Time & Date and Mouse & Keyboard actions carried out through the
// root's start entry point, each invoked through its own encoder.
#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "prefs/settings_document.hpp"
#include "section_nodes/mouse_keyboard_bindings.hpp"
#include "section_nodes/time_date_resource.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace settings {
namespace {

using kavo_ui::CompletionRecord;
using kavo_ui::OperationClass;
using kavo_ui::StartOutcome;
using kavo_ui::testing::Driver;

// The sandbox is a member, so it is already in place when SetUp opens the window; settings written
// by the tests land in temporary folders and a fresh fixture per test starts without them.
class SectionActionsRoad : public kavo_test::SectionWindow {
protected:
  void SetUp() override { open_window(); }

  // Starts the encoded action as an effect operation and answers its status
  // before the poll, and the poll's record.
  std::pair<OperationStatus, std::optional<CompletionRecord>> run(std::uint64_t ticket,
                                                                  const kavo_actions::EncodedAction& encoded) {
    // EXPECT is used because ASSERT needs a function returning void. After a failed start the
    // lines below still run and report their own mismatches.
    EXPECT_EQ(driver->start(Driver::ticket(ticket), OperationClass::Effect, encoded.operation_type, encoded.payload),
              StartOutcome::accepted());
    // The status is looked up through the ticket and kept in a local before the poll, so the
    // returned pair shows the state from before the completion was collected.
    OperationStatus status = app().held().status_of(app().held().of_ticket(Driver::ticket(ticket)));
    return {std::move(status), driver->poll(Driver::ticket(ticket))};
  }

  // Reads and parses the file anew on each call, so a value counts as stored once it is on disk. A
  // missing section makes at throw, which fails the test.
  nlohmann::ordered_json stored(std::string_view section) {
    return nlohmann::ordered_json::parse(kavo_test::read_file(*settings_json_path())).at(std::string(section));
  }

  kavo_test::XdgSandbox sandbox;
};

// Records are compared whole, so the empty first two fields are part of the expectation: these
// actions report a message and nothing else.
CompletionRecord succeeded(std::uint64_t ticket, std::string message) {
  return CompletionRecord{Driver::ticket(ticket), CompletionRecord::Succeeded{{}, std::nullopt, std::move(message)}};
}

TEST_F(SectionActionsRoad, TheClockFormatSwitchStoresTheHourCycle) {
  const auto binding = time_date_toggle_binding("24-hour");
  ASSERT_TRUE(binding);
  const struct {
    bool h24;
    std::string text;
    std::string stored;
  } steps[] = {
      {false, R"(settings.time-date-operation:{"SetHourCycle":{"h24":false}})", "H12"},
      {true, R"(settings.time-date-operation:{"SetHourCycle":{"h24":true}})", "H24"},
  };
  // Tickets go up with the steps, so the second step's status and record cannot be confused with
  // the first's.
  std::uint64_t ticket = 1;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.text);
    const auto invocation = binding->invocation(step.h24);
    ASSERT_TRUE(invocation);
    const auto [status, record] = run(ticket, binding->spec.encode(invocation->args));
    // The status carries the operation type and its encoded payload joined by a colon, which ties
    // the result to the exact text that was sent.
    EXPECT_EQ(status, OperationStatus::succeeded(step.text, "clock format updated"));
    EXPECT_EQ(record, succeeded(ticket, "clock format updated"));
    // Switching off first and then on means the second pass has to replace a value already in the
    // file: H12 becomes H24.
    EXPECT_EQ(stored("locale").at("time_format"), step.stored);
    EXPECT_FALSE(app().is_busy());
    ++ticket;
  }
}

TEST_F(SectionActionsRoad, TheTouchpadSpeedIsStoredInTheInputSection) {
  const auto binding = pointer_speed_binding("touchpad-speed");
  ASSERT_TRUE(binding);
  const auto invocation = binding->invocation(0.25);
  ASSERT_TRUE(invocation);
  const auto [status, record] = run(1, binding->spec.encode(invocation->args));
  EXPECT_EQ(status,
            OperationStatus::succeeded(R"(settings.input-operation:{"SetTouchpadPointerSpeed":{"value":0.25}})",
                                       "touchpad speed updated"));
  EXPECT_EQ(record, succeeded(1, "touchpad speed updated"));
  // 0.25 has an exact binary form, so comparing it for equality after the trip through JSON text
  // is sound.
  EXPECT_EQ(stored("input").at("touchpad_pointer_speed"), 0.25);
}

// The decoders pass the number on as given, so a speed outside 0 to 1 is
// refused instead of being stored clamped.
TEST_F(SectionActionsRoad, AnAgentsSpeedOutsideZeroToOneIsRefusedAndNothingIsStored) {
  auto& road = kavo_test::install_action_road(*driver);
  for (const char* action : {"touchpad-speed", "mouse-speed", "key-repeat"}) {
    // One value below the range, one above, and one near the largest finite double, which JSON can
    // still carry as a number. With three actions that makes nine refusals.
    for (double value : {-1.0, 2.0, 1e308}) {
      SCOPED_TRACE(std::string(action) + " " + std::to_string(value));
      auto outcome = kavo_test::invoke_on_road(
          *driver, road, "settings.section:mouse_keyboard", action, kavo_actions::ActionArgs().set("value", value));
      ASSERT_TRUE(outcome) << outcome.error();
      EXPECT_EQ(outcome->kind, kavo_ui::RoadOutcome::Kind::failed);
      EXPECT_EQ(outcome->message, "input value must be between 0.0 and 1.0");
    }
  }
  // The sandbox starts without a settings file, so its absence shows that none of the nine
  // refusals wrote anything, not even defaults.
  EXPECT_FALSE(std::filesystem::exists(settings_json_path().value()));
  // The upper bound itself is allowed. This also shows that the same road does store a valid
  // value, so the refusals above come from the range. The integer 1 compares equal to 1.0 in the
  // JSON library.
  auto kept = kavo_test::invoke_on_road(
      *driver, road, "settings.section:mouse_keyboard", "key-repeat", kavo_actions::ActionArgs().set("value", 1));
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->kind, kavo_ui::RoadOutcome::Kind::succeeded) << kept->message;
  EXPECT_EQ(stored("input").at("key_repeat"), 1.0);
}

} // namespace
} // namespace settings
