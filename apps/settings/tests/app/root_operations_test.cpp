#include "stand_in_pane.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

using namespace kavo_ui;
using kavo_ui::testing::Driver;
using test::StandInWindow;

// The raw string keeps the inner quotes, because the payload has to be a JSON string and not a
// bare word.
constexpr std::string_view review_rollback = R"("ReviewRollback")";
const std::string review_rollback_invocation = "settings.update-operation " + std::string(review_rollback);

// These operations end within the start or invoke call, so the app must not be busy afterwards and
// no status line may have been set.
void expect_runner_untouched(StandInWindow& w) {
  EXPECT_FALSE(w.app().is_busy());
  EXPECT_EQ(w.app().held().status_line(), "");
}

TEST(RootOperations, OpenPaneSelectsTheNamedSection) {
  StandInWindow w(SettingsSection::network);
  EXPECT_EQ(w.driver->start(Driver::ticket(1), OperationClass::Update, "settings.open-pane", R"("bluetooth")"),
            StartOutcome::completed());
  EXPECT_EQ(w.app().current_section(), SettingsSection::bluetooth);

  struct Case {
    const char* name;
    OperationClass operation_class;
    std::string_view document;
    OperationOutcome outcome;
  };
  // Each case runs while Bluetooth is shown, so an operation that wrongly took effect would move
  // the section. The columns count from 1: in the fourth document the first string fills columns 1
  // to 7, column 8 is the space, and the second string begins at 9.
  const std::vector<Case> cases = {
      {"an id no section has",
       OperationClass::Update,
       R"("nowhere")",
       OperationOutcome::rejected("Settings pane is no longer available")},
      {"an id in another case",
       OperationClass::Update,
       R"("Sound")",
       OperationOutcome::rejected("Settings pane is no longer available")},
      {"a document that is no text",
       OperationClass::Update,
       R"({"id":"sound"})",
       OperationOutcome::rejected("invalid type: map, expected a string at line 1 column 0")},
      {"text after the id",
       OperationClass::Update,
       R"("sound" "power")",
       OperationOutcome::rejected("trailing characters at line 1 column 9")},
      {"an effect operation", OperationClass::Effect, R"("sound")", OperationOutcome::not_handled()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(w.driver->invoke(c.operation_class, "settings.open-pane", c.document), c.outcome) << c.name;
    EXPECT_EQ(w.app().current_section(), SettingsSection::bluetooth) << c.name;
  }
  expect_runner_untouched(w);
}

TEST(RootOperations, ReviewRollbackStartedElsewhereOpensUpdatesAndReachesItsPaneOnce) {
  StandInWindow w(SettingsSection::updates);
  w.driver->run_frame();
  // The window has to start away from Updates, or the switch below would prove nothing.
  ASSERT_EQ(w.app().current_section(), SettingsSection::network);

  EXPECT_EQ(w.driver->start(Driver::ticket(1), OperationClass::Update, "settings.update-operation", review_rollback),
            StartOutcome::completed());
  EXPECT_EQ(w.app().current_section(), SettingsSection::updates);
  EXPECT_EQ(w.record->built, 1);
  EXPECT_EQ(w.record->invoked, std::vector<std::string>{review_rollback_invocation});
  expect_runner_untouched(w);
}

TEST(RootOperations, ReviewRollbackWhileUpdatesShowsIsThePanesAlone) {
  StandInWindow w(SettingsSection::updates);
  w.app().select_section(SettingsSection::updates);
  w.driver->run_frame();
  ASSERT_NE(w.pane_shown, nullptr);
  w.pane_shown->answer = InvokeOutcome::handled(true);
  auto* shown = w.pane_shown;

  EXPECT_EQ(w.driver->start(Driver::ticket(1), OperationClass::Update, "settings.update-operation", review_rollback),
            StartOutcome::completed());
  EXPECT_EQ(w.record->built, 1) << "the section is not selected again";
  EXPECT_EQ(w.pane_shown, shown);
  EXPECT_EQ(w.record->invoked, std::vector<std::string>{review_rollback_invocation});
  expect_runner_untouched(w);
}

TEST(RootOperations, OtherUpdateOperationsAreNoReview) {
  StandInWindow w(SettingsSection::updates);
  EXPECT_EQ(w.driver->start(Driver::ticket(1), OperationClass::Update, "settings.update-operation", R"("Check")"),
            StartOutcome::rejected("operation kind does not match update operation"));
  // The reader reports the column where the variant name ends: "Sideways" with its quotes is ten
  // characters long.
  EXPECT_EQ(w.driver->invoke(OperationClass::Update, "settings.update-operation", R"("Sideways")"),
            OperationOutcome::rejected("unknown variant `Sideways`, expected one of `Check`, `Restart`, "
                                       "`ReviewRollback`, `Rollback`, `RefreshFirmware`, `InstallFirmware`, "
                                       "`SetAutomatic`, `SetSchedule`, `SetMetered` at line 1 column 10"));
  EXPECT_EQ(w.driver->invoke(OperationClass::Effect, "settings.update-operation", review_rollback),
            OperationOutcome::not_handled());
  EXPECT_EQ(w.app().current_section(), SettingsSection::network);
  EXPECT_EQ(w.record->built, 0);
  expect_runner_untouched(w);
}

} // namespace
} // namespace settings
