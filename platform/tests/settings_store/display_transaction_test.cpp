/*
 * Follows a display change from request to its end: kept, reverted or rejected. The fixture holds
 * its own clock and writes it into the device document, so deadlines pass without sleeping. The
 * tests compare two views: current_mode for what the output runs now, and DisplayConfig::load for
 * what is saved. Progress shows when something is read, so a test moves the clock or the script
 * first and then loads.
 */
#include <settings_store/display_snapshot.hpp>
#include <settings_store/display_transaction.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace settings_store::hardware;
using sim::Json;

namespace {

constexpr OutputMode plan_full_hd{1920, 1080, 60000};
// The mode DP-1 runs before a plan is applied, so seeing it again shows that the old layout is
// back.
constexpr OutputMode plan_uhd{3840, 2160, 60000};

class DisplayTransactionStore : public ::testing::Test {
protected:
  // An edit that changes nothing still writes the file, which fixes the clock before a test reads
  // anything.
  void SetUp() override {
    edit([](Json&) {});
  }

  Json document() const { return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox))); }
  // Starts from the file as it stands, so whatever the code under test has stored there survives
  // the edit. The default document is used just for the first write, when no file exists yet.
  void edit(const std::function<void(Json&)>& change) {
    auto changed = document_or_default();
    changed["time"]["now"] = now_seconds;
    change(changed);
    kavo_test::write_device(sandbox, changed.dump(2));
  }
  void pass(double seconds) {
    now_seconds += seconds;
    edit([](Json&) {});
  }
  // The snapshot must exist when this is called. An unknown connector and an output without a
  // current mode both give nullopt.
  std::optional<OutputMode> current_mode(const std::string& connector) {
    auto snapshot = DisplayHardwareSnapshot::load();
    for (const auto& output : snapshot->outputs) {
      if (output.connector == connector) {
        return output.current_mode;
      }
    }
    return std::nullopt;
  }
  // The committed layout with DP-1 on full HD.
  static DisplayConfig plan() {
    // Built on the configuration saved at the time of the call, so the sandbox must be set up
    // first.
    auto config = DisplayConfig::load();
    config.outputs["DP-1"].mode = plan_full_hd;
    config.outputs["DP-1"].scale = 1.25;
    return config;
  }

  kavo_test::XdgSandbox sandbox;
  double now_seconds = 1796998500.0;

private:
  Json document_or_default() const {
    return std::filesystem::exists(kavo_test::device_file(sandbox)) ? document() : sim::default_document();
  }
};

TEST_F(DisplayTransactionStore, AKeptPlanBecomesTheCommittedConfiguration) {
  EXPECT_FALSE(DisplayTransaction::load());
  EXPECT_EQ(unix_ms(), 1796998500000u);
  const auto committed = DisplayConfig::load();
  auto requested = DisplayTransaction::request(plan());
  ASSERT_TRUE(requested) << requested.error();
  // The returned value still has state 0; the waiting state appears once the transaction is
  // loaded.
  EXPECT_EQ(requested->state, 0);
  auto waiting = DisplayTransaction::load();
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->id, requested->id);
  EXPECT_EQ(waiting->state, transaction_state::awaiting_confirmation);
  // Fifteen seconds after the request: 1796998500000 + 15000 milliseconds.
  EXPECT_EQ(waiting->deadline, 1796998515000u);
  EXPECT_EQ(current_mode("DP-1"), plan_full_hd);
  EXPECT_EQ(DisplayConfig::load(), committed) << "applied, not yet kept";
  EXPECT_FALSE(DisplayTransaction::request(plan())) << "one transaction at a time";

  ASSERT_TRUE(DisplayTransaction::request_confirmation(*waiting));
  EXPECT_EQ(DisplayTransaction::load()->state, transaction_state::kept);
  EXPECT_EQ(DisplayConfig::load(), plan());
  EXPECT_EQ(current_mode("DP-1"), plan_full_hd);
  // The local copy still says it is waiting, so the refusal has to come from the stored state.
  EXPECT_FALSE(DisplayTransaction::request_confirmation(*waiting)) << "only a waiting transaction is kept";
  // A kept transaction no longer blocks a new request, and the next id follows on by one.
  auto next = DisplayTransaction::request(DisplayConfig::load());
  ASSERT_TRUE(next);
  EXPECT_EQ(next->id, requested->id + 1);
}

TEST_F(DisplayTransactionStore, TheOldLayoutComesBackByRevertOrAtTheDeadline) {
  const auto committed = DisplayConfig::load();
  {
    SCOPED_TRACE("the deadline passes unanswered");
    ASSERT_TRUE(DisplayTransaction::request(plan()));
    ASSERT_EQ(DisplayTransaction::load()->state, transaction_state::awaiting_confirmation);
    // At 14.9 seconds the plan is still waiting; the next 0.1 reaches the deadline of 15, and
    // reaching it is enough to revert.
    pass(14.9);
    EXPECT_EQ(DisplayTransaction::load()->state, transaction_state::awaiting_confirmation);
    pass(0.1);
    // Read before DisplayTransaction::load, so that it is the snapshot read that triggers the
    // revert.
    EXPECT_EQ(current_mode("DP-1"), plan_uhd) << "any read moves it on";
    EXPECT_EQ(DisplayTransaction::load()->state, transaction_state::reverted);
    EXPECT_EQ(DisplayConfig::load(), committed);
  }
  {
    SCOPED_TRACE("a revert");
    ASSERT_TRUE(DisplayTransaction::request(plan()));
    auto waiting = DisplayTransaction::load();
    EXPECT_EQ(current_mode("DP-1"), plan_full_hd);
    ASSERT_TRUE(DisplayTransaction::request_revert(*waiting));
    EXPECT_EQ(DisplayTransaction::load()->state, transaction_state::reverted);
    EXPECT_EQ(current_mode("DP-1"), plan_uhd);
    EXPECT_EQ(DisplayConfig::load(), committed);
    EXPECT_FALSE(DisplayTransaction::request_revert(*waiting));
  }
}

TEST_F(DisplayTransactionStore, AScriptedCompositorRejectsOrFails) {
  const struct {
    std::string name;
    Json compositor;
    std::optional<std::string> reason;
  } cases[] = {
      {"with a reason",
       {{"rejects", true}, {"reason", "The monitor cannot drive 1080p."}},
       "The monitor cannot drive 1080p."},
      {"without a reason", {{"rejects", true}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit([&](Json& d) { d["displays"]["compositor"] = c.compositor; });
    // The request itself succeeds even when the compositor rejects the plan; the rejection is
    // found by loading. The second pass also shows that a rejected transaction does not block the
    // next.
    ASSERT_TRUE(DisplayTransaction::request(plan()));
    auto rejected = DisplayTransaction::load();
    EXPECT_EQ(rejected->state, transaction_state::rejected);
    EXPECT_EQ(rejected->reason, c.reason);
    EXPECT_EQ(current_mode("DP-1"), plan_uhd);
  }
  // Unlike a rejection, this fault makes the request itself fail with the scripted text.
  edit([](Json& d) { d["faults"]["displays.request"] = "The compositor is not running."; });
  auto refused = DisplayTransaction::request(plan());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The compositor is not running.");
}

} // namespace
