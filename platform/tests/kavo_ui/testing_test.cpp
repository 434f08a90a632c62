/*
 * Checks the driver that other tests lean on: its resource operation calls, its refusal to open
 * without a root, and its pumping on a manual clock. DriverFixture gives an OperationRoot to the
 * driver but keeps a raw pointer to it, so a test can call the driver and then read what reached
 * the root. An operation runs from an accepted start, which stores its ticket, to the poll with
 * that ticket, which completes it and clears the slot.
 */
#include "test_widgets.hpp"

#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;
using kavo_ui::testing::Driver;

// A root that takes operations of one kind and completes them when polled.
class OperationRoot : public test::Box {
public:
  explicit OperationRoot(std::shared_ptr<test::Journal> journal) : Box("root", std::move(journal)) {}

  // Holds one ticket at most; another accepted start would replace it.
  std::optional<OperationTicket> running;
  StateDocument* seen_document = nullptr;

  StartOutcome start_resource_operation_with_document(OperationTicket ticket,
                                                      OperationClass operation_class,
                                                      std::string_view kind,
                                                      std::string_view,
                                                      OperationExtra extra) override {
    // Noted before the kind is looked at, so even a refused start shows which document was passed.
    seen_document = extra.document;
    // The kind is checked before the class: an unknown kind is not handled, while a known kind
    // with the wrong class is rejected with a reason.
    if (kind != "test.operation") {
      return StartOutcome::not_handled();
    }
    if (operation_class != OperationClass::Effect) {
      return StartOutcome::rejected("only effects");
    }
    running = ticket;
    return StartOutcome::accepted();
  }

  OperationOutcome invoke_resource_operation_v2(OperationClass,
                                                std::string_view kind,
                                                std::string_view payload,
                                                OperationExtra extra) override {
    seen_document = extra.document;
    // Completes within the call and needs no ticket; the payload comes back unchanged under the
    // key "payload".
    return kind == "test.invoke" ? OperationOutcome::completed({{{"payload", std::string(payload)}}, std::nullopt})
                                 : OperationOutcome::not_handled();
  }

  std::optional<CompletionRecord>
  poll_resource_operation(OperationTicket ticket, bool cancel, OperationExtra) override {
    // A poll with another ticket gets nothing and leaves the running operation in place.
    if (!running || !(*running == ticket)) {
      return std::nullopt;
    }
    // Cleared for success and cancellation alike, so a second poll finds nothing and the same
    // ticket can be started again.
    running.reset();
    if (cancel) {
      return CompletionRecord{ticket, CompletionRecord::Cancelled{"The operation was cancelled."}};
    }
    return CompletionRecord{ticket, CompletionRecord::Succeeded{{}, std::nullopt, "done"}};
  }
};

// The root belongs to the driver once it is open, so the root pointer must not be used after the
// driver is gone.
struct DriverFixture {
  std::shared_ptr<test::Journal> journal = std::make_shared<test::Journal>();
  OperationRoot* root = nullptr;
  std::unique_ptr<Driver> driver;

  explicit DriverFixture(kavo_ui::testing::DriverOptions options = {}) {
    auto box = std::make_unique<OperationRoot>(journal);
    // Taken before the box is moved into the launch description, after which box is null.
    root = box.get();
    driver = std::move(Driver::open(test::describe(std::move(box)), std::move(options)).value());
  }
};

TEST(Driver, CallsTheResourceOperationEntryPointsWithTickets) {
  DriverFixture f;
  auto ticket = Driver::ticket(7);
  EXPECT_NE(ticket, Driver::ticket(8));

  EXPECT_TRUE(f.driver->start(ticket, OperationClass::Effect, "other", "{}").is_not_handled());
  EXPECT_EQ(f.driver->start(ticket, OperationClass::Update, "test.operation", "{}"),
            StartOutcome::rejected("only effects"));
  EXPECT_EQ(f.driver->start(ticket, OperationClass::Effect, "test.operation", "{}"), StartOutcome::accepted());
  EXPECT_EQ(f.root->seen_document, &f.driver->document());

  // Ticket 8 was never started; asking for it must not use up the completion of ticket 7, which
  // the next poll collects.
  EXPECT_FALSE(f.driver->poll(Driver::ticket(8)).has_value());
  auto done = f.driver->poll(ticket);
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->ticket, ticket);
  EXPECT_EQ(std::get<CompletionRecord::Succeeded>(done->outcome).output, "done");

  ASSERT_EQ(f.driver->start(ticket, OperationClass::Effect, "test.operation", "{}"), StartOutcome::accepted());
  auto cancelled = f.driver->poll(ticket, true);
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_TRUE(std::holds_alternative<CompletionRecord::Cancelled>(cancelled->outcome));

  auto invoked = f.driver->invoke(OperationClass::Effect, "test.invoke", "{\"a\":1}");
  EXPECT_EQ(invoked, OperationOutcome::completed({{{"payload", "{\"a\":1}"}}, std::nullopt}));
}

TEST(Driver, NeedsARootWidget) {
  LaunchDescription description;
  description.app_factory = [] { return std::unique_ptr<Widget>(); };
  auto driver = Driver::open(std::move(description));
  ASSERT_FALSE(driver.has_value());
  EXPECT_EQ(driver.error(), "the application factory gave no root widget");
}

TEST(Driver, TakesInputPushedIntoTheSurface) {
  DriverFixture f;
  // Gets the first frame out of the way, so that the 1 returned by the next pump belongs to the
  // pushed text.
  f.driver->pump();
  f.driver->surface().push_event(Event{Event::TextInput{"x"}});
  EXPECT_EQ(f.driver->pump(), 1U);
  EXPECT_EQ(f.root->received.size(), 1U);
}

// The manual clock alone drives the loop, wherever it stands against the
// real monotonic clock: a pump never waits, with or without work.
class DriverClock : public ::testing::TestWithParam<Instant> {};

// One start lies ten hours ahead of the steady clock and one close to zero. A loop that measured
// its deadlines against real time would stall on the first or find everything overdue on the
// second.
INSTANTIATE_TEST_SUITE_P(ClockStarts,
                         DriverClock,
                         ::testing::Values(kavo_ui::testing::ManualClock::default_start,
                                           Instant::from_steady(std::chrono::steady_clock::now() +
                                                                std::chrono::hours(10)),
                                           Instant{0, 1}));

TEST_P(DriverClock, APumpNeverWaitsOnRealTime) {
  kavo_ui::testing::DriverOptions options;
  options.clock_start = GetParam();
  DriverFixture f(options);
  EXPECT_EQ(f.driver->clock().now(), GetParam());
  EXPECT_EQ(f.driver->pump(), 1U); // the first frame
  EXPECT_EQ(f.driver->pump(), 0U); // nothing to do
  f.driver->surface().push_event(Event{Event::TextInput{"x"}});
  EXPECT_EQ(f.driver->pump(), 1U);
  EXPECT_EQ(f.root->received.size(), 1U);
  // A wake alone brings neither an event nor a reason to draw, so the pump after it reports no
  // frame.
  f.driver->surface().wake();
  EXPECT_EQ(f.driver->pump(), 0U);
  EXPECT_EQ(f.driver->advance(std::chrono::seconds(1)), 1U); // the slow tick, on the manual clock
  EXPECT_EQ(f.driver->clock().now().secs, GetParam().secs + 1);
}

} // namespace
