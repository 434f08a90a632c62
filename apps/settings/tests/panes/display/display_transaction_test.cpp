// Applying a staged display configuration: the compositor's safety test,
// keeping or reverting it, and the card that follows the transaction, on a
// device whose clock the test moves.

#include "display_fixture.hpp"

#include <kavo_test/widget_tree.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace settings::panes {
namespace {

using namespace display_operation;
using settings_store::hardware::DisplayTransaction;
using testing::AttachedPane;
using testing::DisplayDevice;
using testing::Json;

// Takes staged changes through Apply and then Confirm, Revert or the automatic restore, and checks
// the operation's outcome, the card on the page and the device file after each step. While a
// layout is on test the outputs already run it, but the stored configuration changes only with
// Confirm. The transaction lives in the device file, so it outlasts a pane and a later one finds
// it there. Time comes from the clock in that same file, which a test moves by hand before it
// syncs the pane; the countdown starts at 15 seconds.
constexpr double start_seconds = 1796998500.0;

class DisplayTransactions : public ::testing::Test {
protected:
  void SetUp() override { set_clock(start_seconds); }

  void set_clock(double seconds) {
    // Reads the current document and changes the time alone, so the configuration and any running
    // transaction survive the move.
    auto changed = device.document();
    changed["time"]["now"] = seconds;
    kavo_test::write_device(device.sandbox, changed.dump(2));
  }

  // Runs the request to its end and reports "succeeded: …" or "failed: …".
  std::string carry_out(AttachedPane& attached, const DisplayOperation& operation) {
    attached.request(operation);
    // An operation may take several rounds of worker and sync. The limit of five keeps a stuck one
    // from hanging the test; it is then reported as "running: ".
    for (int frame = 0; frame < 5 && attached.running(); ++frame) {
      attached.settle();
    }
    const auto status = attached.status.snapshot();
    const std::string tag = status.tag() == OperationStatus::Tag::succeeded ? "succeeded: "
                            : status.tag() == OperationStatus::Tag::failed  ? "failed: "
                                                                            : "running: ";
    // Clears the outcome and lets the pane see that, so the next request's result cannot be
    // confused with this one.
    attached.status.publish(OperationStatus::idle());
    attached.sync();
    return tag + (status.message() ? *status.message() : std::string());
  }

  // Reads a page built for this call, so the texts follow the pane's present state without a
  // window or a frame.
  static std::vector<std::string> page(const AttachedPane& attached) {
    return kavo_test::page_texts(*attached.pane.fresh_page());
  }

  static bool shows(const AttachedPane& attached, const std::string& text) {
    return kavo_test::shows(page(attached), text);
  }

  Json current_mode(const std::string& connector) const {
    const Json displays = device.displays();
    for (const auto& output : displays["outputs"]) {
      if (output["connector"] == connector) {
        return output["current_mode"];
      }
    }
    // An unknown connector gives a JSON null, which differs from any mode a test expects.
    return nullptr;
  }

  DisplayDevice device;
};

const std::string applied = "succeeded: Display changes applied. Keep or revert them before the safety test ends.";
const std::string waiting_caption =
    "Every display should be visible. Restoring the previous layout in 15 seconds unless you keep this one.";

TEST_F(DisplayTransactions, AppliedChangesAreKept) {
  AttachedPane attached;
  attached.settle_probe();
  EXPECT_TRUE(shows(attached, "No unapplied display changes."));
  // Ten characters are exactly "succeeded:". This checks the outcome without the message, which
  // the staging tests cover.
  ASSERT_EQ(carry_out(attached, SetOutputScale{"DP-1", "125%"}).substr(0, 10), "succeeded:");
  EXPECT_TRUE(shows(attached, "Apply display changes"));
  EXPECT_EQ(carry_out(attached, Apply{}), applied);
  EXPECT_TRUE(shows(attached, "Keep this display configuration?"));
  EXPECT_TRUE(shows(attached, waiting_caption));
  EXPECT_TRUE(attached.pane.needs_idle_sync()) << "the countdown runs without input";

  // 15 - 4.5 leaves 10.5 seconds, which the caption rounds up to 11.
  set_clock(start_seconds + 4.5);
  attached.sync();
  EXPECT_TRUE(shows(attached,
                    "Every display should be visible. Restoring the previous layout in 11 seconds unless "
                    "you keep this one."));
  EXPECT_EQ(carry_out(attached, Confirm{}), "succeeded: Display changes kept.");
  // Keeping is what writes the scale into the stored configuration.
  EXPECT_EQ(device.displays()["config"]["DP-1"]["scale"], 1.25);
  EXPECT_TRUE(shows(attached, "Display configuration"));
  EXPECT_TRUE(shows(attached, "No unapplied display changes."));
  EXPECT_FALSE(attached.pane.staged_configuration());
}

TEST_F(DisplayTransactions, TheOldLayoutComesBackUnlessKept) {
  const Json committed = device.displays()["config"];
  const Json full_hd = {{"width", 1920}, {"height", 1080}, {"refresh_mhz", 60000}};
  const Json uhd = {{"width", 3840}, {"height", 2160}, {"refresh_mhz", 60000}};
  AttachedPane attached;
  attached.settle_probe();
  ASSERT_EQ(carry_out(attached, SetModeLabel{"DP-1", "1920 × 1080 @ 60 Hz"}).substr(0, 10), "succeeded:");
  ASSERT_EQ(carry_out(attached, Apply{}), applied);
  // The output runs the new mode as soon as it is on test, before anyone has kept it.
  EXPECT_EQ(current_mode("DP-1"), full_hd);

  // One second past the 15 second limit. The pane has a clock of its own beside the device's, so
  // both are moved before the sync that brings the old layout back.
  set_clock(start_seconds + 16);
  attached.now = attached.now.after(std::chrono::seconds(2));
  attached.sync();
  // 5 is the state a transaction holds after the automatic restore; the countdown test below
  // treats it as answered.
  EXPECT_EQ(DisplayTransaction::load()->state, 5);
  EXPECT_EQ(current_mode("DP-1"), uhd);
  EXPECT_EQ(device.displays()["config"], committed);
  EXPECT_TRUE(shows(attached, "No unapplied display changes."));
  // The next operation reports its own result, not the end of the restored transaction.
  EXPECT_EQ(carry_out(attached, SetBrightness{0.4}), "succeeded: Brightness set to 40%.");

  // The same mode can be staged again, since the restore put the output back to 3840 × 2160.
  ASSERT_EQ(carry_out(attached, SetModeLabel{"DP-1", "1920 × 1080 @ 60 Hz"}).substr(0, 10), "succeeded:");
  ASSERT_EQ(carry_out(attached, Apply{}), applied);
  EXPECT_EQ(carry_out(attached, Revert{}), "succeeded: Display changes reverted.");
  EXPECT_EQ(current_mode("DP-1"), uhd);
  EXPECT_EQ(device.displays()["config"], committed);
}

TEST_F(DisplayTransactions, FailuresEndTheOperation) {
  // The operation's outcome and the card's caption are listed separately because they differ when
  // the compositor gives no reason: each then falls back to its own text.
  const struct {
    std::string name;
    Json compositor;
    std::string outcome;
    std::string caption;
  } rejections[] = {
      {"a rejection with a reason",
       {{"rejects", true}, {"reason", "DP-1 cannot drive this mode."}},
       "failed: DP-1 cannot drive this mode.",
       "DP-1 cannot drive this mode."},
      {"a rejection without one",
       {{"rejects", true}},
       "failed: Display configuration was rejected.",
       "The compositor rejected this output plan."},
  };
  for (const auto& c : rejections) {
    SCOPED_TRACE(c.name);
    // Each pass has a new pane but the same device, so the answer is replaced as a whole and no
    // reason from the first case remains for the second.
    device.edit_displays([&](Json& d) { d["compositor"] = c.compositor; });
    AttachedPane attached;
    attached.settle_probe();
    ASSERT_EQ(carry_out(attached, SetOutputScale{"DP-1", "150%"}).substr(0, 10), "succeeded:");
    EXPECT_EQ(carry_out(attached, Apply{}), c.outcome);
    EXPECT_TRUE(shows(attached, "Display change was not applied"));
    EXPECT_TRUE(shows(attached, c.caption));
    EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(*attached.pane.fresh_page()), "Try again"));
  }
  device.edit_displays([](Json& d) { d.erase("compositor"); });
  // The last rejected transaction is still in the device file. It has to go, so that the requests
  // below meet a device with nothing staged and no transaction.
  device.edit_displays([](Json& d) { d.erase("transaction"); });
  AttachedPane attached;
  attached.settle_probe();
  EXPECT_EQ(carry_out(attached, Apply{}), "failed: There are no staged display changes to apply.");
  EXPECT_EQ(carry_out(attached, Confirm{}), "failed: There is no display transaction to keep.");
  EXPECT_EQ(carry_out(attached, Revert{}), "failed: There is no display transaction to revert.");

  logging::Capture events;
  // Here the request itself fails, so there is no answer to show as a rejection: the error goes
  // into the outcome and into the log.
  device.fault("request", "The compositor is not running.");
  ASSERT_EQ(carry_out(attached, SetOutputScale{"DP-1", "150%"}).substr(0, 10), "succeeded:");
  EXPECT_EQ(carry_out(attached, Apply{}),
            "failed: Display configuration could not be staged: The compositor is not running.");
  EXPECT_EQ(events.with_message("failed to stage display configuration").size(), 1u);
}

TEST_F(DisplayTransactions, TheCompositorIsAskedOncePerApply) {
  auto changed = device.document();
  // The failure starts after one call: the first request to the compositor gets through and a
  // second one would fail with this text.
  changed["faults"]["displays.request"] = Json{{"error", "asked twice"}, {"after", 1}};
  kavo_test::write_device(device.sandbox, changed.dump(2));
  device.edit_displays([](Json& d) { d["compositor"] = Json{{"rejects", false}}; });
  logging::Capture events;
  AttachedPane attached;
  attached.settle_probe();
  ASSERT_EQ(carry_out(attached, SetOutputScale{"DP-1", "150%"}).substr(0, 10), "succeeded:");
  // Runs a fixed number of rounds instead of using carry_out, which stops once the operation has
  // ended; a repeated request could come in a round after that.
  attached.request(Apply{});
  for (int frame = 0; frame < 4; ++frame) {
    attached.settle();
  }
  EXPECT_EQ(attached.status.snapshot().tag(), OperationStatus::Tag::succeeded);
  // A second request would meet the scripted failure.
  EXPECT_TRUE(events.with_message("failed to stage display configuration").empty());
  // Id 1 shows that this single Apply opened one transaction and no second.
  EXPECT_EQ(DisplayTransaction::load()->id, 1u);
}

TEST_F(DisplayTransactions, AStoredOutcomeIsNotReportedAgain) {
  {
    // The block ends the first pane's life, so what the next one knows of the kept transaction
    // comes from the device.
    AttachedPane attached;
    attached.settle_probe();
    ASSERT_EQ(carry_out(attached, SetOutputScale{"DP-1", "150%"}).substr(0, 10), "succeeded:");
    ASSERT_EQ(carry_out(attached, Apply{}), applied);
    ASSERT_EQ(carry_out(attached, Confirm{}), "succeeded: Display changes kept.");
  }
  AttachedPane reopened;
  reopened.settle_probe();
  // A reopened pane that took the stored outcome for news would answer this request with "Display
  // changes kept."
  EXPECT_EQ(carry_out(reopened, SetBrightness{0.4}), "succeeded: Brightness set to 40%.");
}

// A rotation picked while a mode is on test is another change: however the
// test ends (nobody keeps it, Revert now, Keep), the rotation stays staged on
// the layout the test left, and applying it stores the rotation alone.
TEST_F(DisplayTransactions, ARotationPickedDuringTheTestStaysStagedWhateverEndsTheTest) {
  // Taken before any pass changes it: it supplies the expected mode for the two endings that go
  // back, and the reset at the end of each pass.
  const Json committed = device.displays()["config"];
  const std::string fhd = "1920 × 1080 @ 60 Hz";
  const struct {
    std::string name;
    std::function<void(AttachedPane&)> end;
    // The mode stored once the rotation is applied and kept.
    Json mode;
  } ends[] = {
      {"the automatic restore",
       [this](AttachedPane& attached) {
         set_clock(start_seconds + 16);
         attached.now = attached.now.after(std::chrono::seconds(2));
         attached.sync();
         EXPECT_EQ(DisplayTransaction::load()->state, 5);
       },
       committed["DP-1"]["mode"]},
      {"Revert now",
       [this](AttachedPane& attached) {
         EXPECT_EQ(carry_out(attached, Revert{}), "succeeded: Display changes reverted.");
       },
       committed["DP-1"]["mode"]},
      {"Keep",
       [this](AttachedPane& attached) {
         EXPECT_EQ(carry_out(attached, Confirm{}), "succeeded: Display changes kept.");
       },
       {{"width", 1920}, {"height", 1080}, {"refresh_mhz", 60000}}},
  };
  for (const auto& each : ends) {
    SCOPED_TRACE(each.name);
    // The automatic restore leaves the clock 16 seconds ahead, so each pass sets it back.
    set_clock(start_seconds);
    AttachedPane attached;
    attached.settle_probe();
    ASSERT_EQ(carry_out(attached, SetModeLabel{"DP-1", fhd}).substr(0, 10), "succeeded:");
    ASSERT_EQ(carry_out(attached, Apply{}), applied);
    // Staged while the full HD mode is on test, on top of that layout.
    ASSERT_EQ(carry_out(attached, SetTransformLabel{"DP-1", "Portrait right"}).substr(0, 10), "succeeded:");

    each.end(attached);
    const auto& staged = attached.pane.staged_configuration();
    ASSERT_TRUE(staged.has_value()) << "the rotation is still asked for";
    // "Portrait right" is rotate90; "Portrait left" is rotate270.
    EXPECT_EQ(staged->outputs.at("DP-1").transform, settings_store::hardware::OutputTransform::rotate90);
    EXPECT_EQ(attached.text(display_output_key("DP-1", "transform")), "Portrait right");
    EXPECT_TRUE(shows(attached, "Apply display changes"));

    // A second transaction, now for the rotation. The mode checked after it must be the one the
    // first test left: full HD after Keep, the committed one otherwise.
    ASSERT_EQ(carry_out(attached, Apply{}), applied);
    ASSERT_EQ(carry_out(attached, Confirm{}), "succeeded: Display changes kept.");
    EXPECT_EQ(device.displays()["config"]["DP-1"]["transform"], "rotate90");
    EXPECT_EQ(device.displays()["config"]["DP-1"]["mode"], each.mode);
    EXPECT_FALSE(attached.pane.staged_configuration());
    // Puts the stored configuration back. Otherwise the next pass would find the rotation already
    // stored, and picking it again would stage nothing.
    kavo_test::write_device(device.sandbox, [&] {
      auto reset = device.document();
      reset["displays"]["config"] = committed;
      return reset.dump(2);
    }());
  }
}

// A staged value set back to what the outputs show leaves nothing to apply,
// also while a layout is on test.
TEST_F(DisplayTransactions, AStagedValueSetBackToTheActiveOneLeavesNothingToApply) {
  const std::string unchanged = "succeeded: The display configuration already has this setting.";
  AttachedPane attached;
  attached.settle_probe();
  ASSERT_EQ(carry_out(attached, SetOutputScale{"DP-1", "125%"}).substr(0, 10), "succeeded:");
  ASSERT_TRUE(shows(attached, "Apply display changes"));
  // 100% is the committed scale, so the staged configuration equals the active one again and is
  // dropped instead of being kept as an empty change.
  EXPECT_EQ(carry_out(attached, SetOutputScale{"DP-1", "100%"}), unchanged);
  EXPECT_FALSE(attached.pane.staged_configuration());
  EXPECT_TRUE(shows(attached, "No unapplied display changes."));
  EXPECT_FALSE(shows(attached, "Revert now")) << "nothing to revert while nothing is staged";
  EXPECT_EQ(carry_out(attached, Apply{}), "failed: There are no staged display changes to apply.");

  ASSERT_EQ(carry_out(attached, SetOutputScale{"DP-1", "150%"}).substr(0, 10), "succeeded:");
  ASSERT_EQ(carry_out(attached, Apply{}), applied);
  ASSERT_EQ(carry_out(attached, SetTransformLabel{"DP-1", "Upside down"}).substr(0, 10), "succeeded:");
  // The comparison is with the layout on test, not with the stored one: that still has the old
  // scale, and against it the 150% would count as a change left to apply.
  EXPECT_EQ(carry_out(attached, SetTransformLabel{"DP-1", "Landscape"}), unchanged);
  EXPECT_EQ(carry_out(attached, Confirm{}), "succeeded: Display changes kept.");
  EXPECT_EQ(device.displays()["config"]["DP-1"]["scale"], 1.5);
  EXPECT_FALSE(attached.pane.staged_configuration()) << "the test's own layout is kept, nothing more";
  EXPECT_TRUE(shows(attached, "No unapplied display changes."));
}

// A page opened while the brightness and an Apply an earlier page handed
// over still run changes nothing as it opens: it shows them running, then
// their result, which the program answered.
TEST_F(DisplayTransactions, APageOpenedWhileChangesRunShowsThemRunningThenTheirResult) {
  AttachedPane first;
  first.settle_probe();
  ASSERT_EQ(carry_out(first, SetOutputScale{"DP-1", "125%"}).substr(0, 10), "succeeded:");
  // One sync hands each request to the workers without running them, so both are still open when
  // the second page appears. The ids are noted to look up their results later.
  first.request(SetBrightness{0.4});
  first.sync();
  const OperationId brightness = first.status.last;
  first.request(Apply{});
  first.sync();
  const OperationId apply = first.status.last;

  // Built from the first pane, it shares that pane's held work and its operation records, as a
  // reopened page would.
  AttachedPane reopened(first);
  reopened.settle_probe();
  EXPECT_NEAR(reopened.number("display.brightness").value_or(0.0), 0.4, 1e-6) << "the slider shows the level being set";
  EXPECT_TRUE(shows(reopened, "Applying display configuration"));
  // The device still has its old level while the slider shows 0.4: settling the new page's probe
  // must not run the work that is held.
  EXPECT_EQ(device.displays()["backlight"], 0.5);
  EXPECT_FALSE(device.displays().contains("transaction"));

  // Exactly two jobs: the brightness and the Apply. A third would mean that the reopened page had
  // started one itself.
  EXPECT_EQ(first.workers->run_all(), 2u);
  reopened.sync();
  EXPECT_EQ(reopened.status.records->status_of(brightness),
            OperationStatus::succeeded(AttachedPane::text_of(SetBrightness{0.4}), "Brightness set to 40%."));
  // The constant starts with "succeeded: ", which carry_out adds; the record holds the bare
  // message, so the prefix is cut off.
  EXPECT_EQ(
      reopened.status.records->status_of(apply),
      OperationStatus::succeeded(AttachedPane::text_of(Apply{}), applied.substr(std::string("succeeded: ").size())));
  EXPECT_EQ(device.displays()["backlight"], 0.4);
  EXPECT_TRUE(shows(reopened, "Keep this display configuration?"));
  // The reopened page can keep a layout that an earlier page applied.
  EXPECT_EQ(carry_out(reopened, Confirm{}), "succeeded: Display changes kept.");
  EXPECT_EQ(device.displays()["config"]["DP-1"]["scale"], 1.25);
  EXPECT_FALSE(reopened.pane.staged_configuration());
}

TEST(DisplayCountdown, RoundsUpTheSecondsLeft) {
  // Times are in milliseconds: 14'200 left is 14.2 seconds and rounds up to 15, while 15'000 is
  // exactly 15 and must not become 16.
  const std::uint64_t now = 1'000'000;
  // State 1, the default here, is a transaction still waiting for an answer and the one that
  // counts down.
  auto with_deadline = [](std::optional<std::uint64_t> deadline, std::uint8_t state = 1) {
    DisplayTransaction transaction;
    transaction.state = state;
    transaction.deadline = deadline;
    return std::optional(transaction);
  };
  EXPECT_EQ(display_countdown(with_deadline(now + 14'200), now), 15u);
  EXPECT_EQ(display_countdown(with_deadline(now + 15'000), now), 15u);
  // A deadline just passed gives 0; plain unsigned subtraction would wrap to a huge number
  // instead.
  EXPECT_EQ(display_countdown(with_deadline(now - 1), now), 0u);
  EXPECT_EQ(display_countdown(with_deadline(std::nullopt), now), 0u);
  EXPECT_EQ(display_countdown(std::nullopt, now), 0u);
  // An answered transaction keeps its deadline, but nothing counts down to it.
  EXPECT_EQ(display_countdown(with_deadline(now + 9'000, 4), now), 0u);
  EXPECT_EQ(display_countdown(with_deadline(now + 9'000, 5), now), 0u);
}

} // namespace
} // namespace settings::panes
