// The Power pane driven through the application core's cells: the seed from
// the stored preferences, the requests and their outcomes, the gate and the
// controls put back to their applied values.

#include "power_fixture.hpp"

#include "panes/frame/save_failure.hpp"

#include <kavo_test/widget_tree.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using namespace power_operation;
using testing::AttachedPane;
using testing::Json;
using testing::PowerDevice;

using testing::page;

// The first sync must seed the controls from settings.json. Stored minutes that no label names are
// still shown under a listed one, here 7 as "10 minutes" and 20 as "15 minutes", while 0 reads
// "Never". Members missing from the file, such as the power key's, show their defaults.
TEST(PowerPane, TheFirstSyncShowsTheStoredPreferencesOverWhatTheDocumentHeld) {
  PowerDevice device;
  device.store_power({{"auto_suspend", false},
                      {"blank_minutes", 7},
                      {"suspend_minutes", 0},
                      {"saver_suspend_minutes", 20},
                      {"lock_minutes", 0},
                      {"lid_close_action", "lock"}});
  AttachedPane attached;
  // This text is in the document before the first sync. It must give way to the stored 0, shown as
  // "Never", and must not be taken for a person's edit.
  attached.put("power.lock", "30 minutes");
  attached.sync();
  const struct {
    std::string key;
    std::string label;
  } shown[] = {
      {"power.profile", "Balanced"},
      {"power.blank", "10 minutes"},
      {"power.suspend", "Never"},
      {"power.profile_idle.saver", "15 minutes"},
      {"power.profile_idle.balanced", "15 minutes"},
      {"power.profile_idle.performance", "30 minutes"},
      {"power.lock", "Never"},
      {"power.lid", "Lock screen"},
      {"power.power_key", "Suspend"},
      {"power.critical", "Suspend"},
  };
  for (const auto& want : shown) {
    EXPECT_EQ(attached.text(want.key), want.label) << want.key;
  }
  // The switch is held as a boolean and not as a label, so it is read through flag() and stands
  // outside the table.
  EXPECT_EQ(attached.flag("power.auto_suspend"), false);

  // 7 is shown as "10 minutes" but is not 10: choosing it applies 10.
  attached.request(SetBlankTimeout{"10 minutes"});
  // A comparison by label would find nothing to change here, so the 10 written below shows that
  // the stored minutes are what counts.
  EXPECT_EQ(attached.outcome(), "succeeded: Screen blank timeout saved.");
  EXPECT_EQ(device.power_prefs()["blank_minutes"], 10);
}

// Each row ties a request to the member it writes, the value stored and the text it ends with.
// Labels are turned into stored forms on the way: "1 hour" becomes 60, "Never" becomes 0 and "Do
// nothing" becomes "ignore".
TEST(PowerPane, EachRequestChangesItsPreferenceAndEndsWithItsText) {
  const struct {
    std::string name;
    PowerOperation operation;
    std::string key;
    std::string member;
    // Held as JSON so that booleans, minutes and action names can share one column and be compared
    // with the file directly.
    Json stored;
    std::string outcome;
    // Stays empty in the boolean row, whose control is checked as a flag and has no label to show.
    std::string shown = {};
  } cases[] = {
      {"automatic suspend off",
       SetAutoSuspend{false},
       "power.auto_suspend",
       "auto_suspend",
       false,
       "Automatic suspend preference saved."},
      {"lock never",
       SetLockTimeout{"Never"},
       "power.lock",
       "lock_minutes",
       0,
       "Automatic lock timeout saved.",
       "Never"},
      {"default suspend",
       SetSuspendTimeout{"default", "45 minutes"},
       "power.suspend",
       "suspend_minutes",
       45,
       "Suspend timeout saved.",
       "45 minutes"},
      {"saver suspend",
       SetSuspendTimeout{"saver", "1 hour"},
       "power.profile_idle.saver",
       "saver_suspend_minutes",
       60,
       "saver suspend timeout saved.",
       "1 hour"},
      {"balanced suspend",
       SetSuspendTimeout{"balanced", "45 minutes"},
       "power.profile_idle.balanced",
       "balanced_suspend_minutes",
       45,
       "balanced suspend timeout saved.",
       "45 minutes"},
      {"performance suspend",
       SetSuspendTimeout{"performance", "Never"},
       "power.profile_idle.performance",
       "performance_suspend_minutes",
       0,
       "performance suspend timeout saved.",
       "Never"},
      {"lid",
       SetLidAction{"Do nothing"},
       "power.lid",
       "lid_close_action",
       "ignore",
       "Lid-close action saved.",
       "Do nothing"},
      {"power key",
       SetPowerKeyAction{"Lock screen"},
       "power.power_key",
       "power_key_action",
       "lock",
       "Power-key action saved.",
       "Lock screen"},
      {"critical battery",
       SetCriticalAction{"Do nothing"},
       "power.critical",
       "critical_action",
       "ignore",
       "Critical-battery action saved.",
       "Do nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new device and pane for each row keep an earlier row's stored preference from hiding a
    // request that wrote nothing.
    PowerDevice device;
    AttachedPane attached;
    attached.sync();
    attached.request(c.operation);
    EXPECT_EQ(attached.outcome(), "succeeded: " + c.outcome);
    EXPECT_EQ(device.power_prefs()[c.member], c.stored);
    // The idle status keeps the control on its new value.
    attached.status.publish(OperationStatus::idle());
    attached.sync();
    // The type of the stored value picks the reader, since a boolean control has no text and a
    // choice has no flag.
    if (c.stored.is_boolean()) {
      EXPECT_EQ(attached.flag(c.key), c.stored.get<bool>());
    } else {
      EXPECT_EQ(attached.text(c.key), c.shown);
    }
  }
}

// "5 minutes" and "Balanced" are what a device without settings.json already has. The caller still
// gets the normal success text, so it can't tell a change from a repeat, but no file may be
// created.
TEST(PowerPane, ARequestForTheValueInForceEndsWithTheUsualTextAndWritesNothing) {
  PowerDevice device;
  AttachedPane attached;
  attached.sync();
  attached.request(SetLockTimeout{"5 minutes"});
  EXPECT_EQ(attached.outcome(), "succeeded: Automatic lock timeout saved.");
  attached.request(SetProfile{"Balanced"});
  EXPECT_EQ(attached.outcome(), "succeeded: Balanced is now active.");
  EXPECT_FALSE(std::filesystem::exists(device.settings_file()));
}

TEST(PowerPane, ProfileRequestsChangeTheDeviceOrSayWhyNot) {
  PowerDevice device;
  // Performance is left out of the device's list while its label stays a known one, so the request
  // below fails for lack of support and not as an unknown name.
  device.offer({"power-saver", "balanced"});
  AttachedPane attached;
  attached.sync();

  attached.request(SetProfile{"Performance"});
  EXPECT_EQ(attached.outcome(), "failed: Power profile is not supported by this device.");
  EXPECT_EQ(attached.text("power.profile"), "Balanced");
  // The page names the profile that was asked for, whereas the operation's outcome above uses a
  // general text. A change to one wording doesn't carry over to the other.
  EXPECT_TRUE(kavo_test::shows(page(attached.pane), "Performance is not supported by this device."));

  attached.request(SetProfile{"Power Saver"});
  EXPECT_EQ(attached.outcome(), "succeeded: Power Saver is now active.");
  // The device stores the service's name, "power-saver", while requests and controls use the label
  // "Power Saver".
  EXPECT_EQ(device.profiles()["active"], "power-saver");
  EXPECT_TRUE(kavo_test::shows(page(attached.pane), "Power Saver is now active."));

  device.fault("set_power_profile", "E");
  // Opened only now, so that the earlier refusal of Performance can't add to the count of
  // warnings.
  logging::Capture events;
  attached.request(SetProfile{"Balanced"});
  EXPECT_EQ(attached.outcome(), "failed: Could not change the power profile: E");
  // The control returns to the profile last applied, which is Power Saver, and not to the Balanced
  // it showed when the pane opened.
  EXPECT_EQ(attached.text("power.profile"), "Power Saver");
  EXPECT_TRUE(kavo_test::shows(page(attached.pane), "Could not change the power profile: E"));
  auto warnings = events.with_message("power pane dispatch failed");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(*warnings[0].field("op"), "set_power_profile");
  EXPECT_EQ(*warnings[0].field("error"), "E");
  EXPECT_EQ(device.profiles()["active"], "power-saver");
}

// The change is the window's: the next page of the section shows the
// profile asked for while it runs, then what it came to, and a second
// change is refused meanwhile.
TEST(PowerPane, ANewPageShowsTheRunningProfileChangeThenItsEnd) {
  PowerDevice device;
  AttachedPane attached;
  attached.sync();
  // The status goes out before the request, because the request carries the running status it
  // belongs to and the pane matches its work to that.
  attached.status.publish(OperationStatus::running(power_operation_text(SetProfile{"Performance"})));
  attached.requests.publish(DeviceLocalRequest::of(PowerOperation(SetProfile{"Performance"}), attached.status.last));
  attached.sync();

  // A second pane on the same request cell and status records stands for the page opened next. It
  // has its own document, so what it shows must come from the shared state and not from the first
  // pane's controls.
  PowerPane again = PowerPane().with_requests(attached.requests).with_status(attached.status.records);
  kavo_ui::StateDocument frame_document;
  kavo_ui::SyncContext context;
  again.sync(frame_document, context);
  // The device hasn't changed yet, so this label comes from the running change and not from the
  // active profile.
  EXPECT_EQ(state_text_at(again.own_document(), "power.profile"), "Performance");
  EXPECT_EQ(attached.outcome(), "running");
  // The second change has a running status of its own, so its refusal ends that operation and
  // leaves the first one to finish.
  attached.status.publish(OperationStatus::running(power_operation_text(SetProfile{"Power Saver"})));
  attached.requests.publish(DeviceLocalRequest::of(PowerOperation(SetProfile{"Power Saver"}), attached.status.last));
  attached.sync();
  EXPECT_EQ(attached.outcome(), "failed: A change of the device's power is still being carried out.");

  EXPECT_EQ(attached.held->run_all(), 1U);
  // The second pane is synced by hand, so the records have to be moved on here first, as
  // AttachedPane::sync does for its own pane.
  attached.status.records->advance();
  again.sync(frame_document, context);
  EXPECT_EQ(device.profiles()["active"], "performance");
  EXPECT_TRUE(kavo_test::shows(page(again), "Performance is now active."));
  EXPECT_EQ(state_text_at(again.own_document(), "power.profile"), "Performance");
}

TEST(PowerPane, AFailedSaveIsReportedAndTheStoredValueIsShownAgain) {
  PowerDevice device;
  // A folder now stands where settings.json belongs, so the save fails whatever the rights of the
  // user running the test.
  device.block_settings();
  AttachedPane attached;
  attached.sync();
  const std::string stored = attached.text("power.blank");
  // If the stored timeout were already "5 minutes", the request would change nothing, no save
  // would be tried and the failure under test would not occur.
  ASSERT_NE(stored, "5 minutes");
  logging::Capture events;
  attached.request(SetBlankTimeout{"5 minutes"});
  // Only the prefix is compared, since the rest is the error of the failed write and its wording
  // is not fixed here.
  EXPECT_TRUE(attached.outcome().starts_with("failed: " + std::string(setting_not_saved_prefix))) << attached.outcome();
  auto warnings = events.with_message("failed to persist power prefs");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(*warnings[0].field("op"), "power_prefs_save");
  EXPECT_EQ(attached.text("power.blank"), stored) << "the choice shows the stored timeout";
  // The expected line is put together from the logged error, so the page and the log must carry
  // the same reason.
  const std::string line = std::string(setting_not_saved_prefix) + *warnings[0].field("error");
  EXPECT_EQ(attached.pane.page_line(), line) << "the page says why, under its header";
  attached.status.publish(OperationStatus::idle());
  attached.sync();
  // Going idle must not bring the refused choice back once the failure has been reported.
  EXPECT_EQ(attached.text("power.blank"), stored);
}

// Where a pane has a status, a running operation is what turns a changed control into a request.
// Without one the edits are undone within the one sync: the delays return to 10 and 5 minutes, the
// switch returns to on, and no file is written.
TEST(PowerPane, AnEditWithoutARunningOperationIsPutBackInTheSameSync) {
  PowerDevice device;
  AttachedPane attached;
  attached.sync();
  attached.put("power.blank", "1 minute");
  attached.put("power.lock", "1 minute");
  attached.put("power.auto_suspend", false);
  attached.sync();
  EXPECT_EQ(attached.text("power.blank"), "10 minutes");
  EXPECT_EQ(attached.text("power.lock"), "5 minutes");
  EXPECT_EQ(attached.flag("power.auto_suspend"), true);
  EXPECT_FALSE(std::filesystem::exists(device.settings_file()));
}

TEST(PowerPane, WithoutAStatusEveryRecordedChangeActsAndLabelsOutsideTheTablesDoNothing) {
  PowerDevice device;
  DeviceLocalRequestCell requests{DeviceLocalRequest::none()};
  PowerPane pane = PowerPane().with_requests(requests);
  auto held = std::make_shared<HeldWorkers>();
  pane.use_workers(WorkerStarter::holding(held));
  kavo_ui::StateDocument frame_document;
  kavo_ui::SyncContext context;
  // This sync seeds the document. Edits made before it would be overwritten by the stored values
  // and never be seen as changes.
  pane.sync(frame_document, context);
  auto put = [&](std::string_view key, std::string_view text) {
    (void)pane.own_document().put(kavo_ui::ObjId::root(), key, std::string(text));
  };
  // Neither text is a choice of its control: 45 minutes is offered for suspending but not for
  // locking, and "balanced" is the service's name, not the label "Balanced".
  put("power.lock", "45 minutes");
  put("power.profile", "balanced");
  pane.sync(frame_document, context);
  EXPECT_FALSE(std::filesystem::exists(device.settings_file()));
  put("power.profile", "Performance");
  put("power.lid", "Lock screen");
  pane.sync(frame_document, context);
  EXPECT_EQ(held->run_all(), 1U) << "the profile changes on a worker";
  // The sync after the worker has run lets the pane take up the result of the profile change.
  pane.sync(frame_document, context);
  EXPECT_EQ(device.profiles()["active"], "performance");
  EXPECT_EQ(device.power_prefs()["lid_close_action"], "lock");
  // Saving the lid action wrote the lock delay along with it. The 5 shows that the unlisted 45
  // minutes was not kept in memory and slipped into a later save.
  EXPECT_EQ(device.power_prefs()["lock_minutes"], 5);
}

} // namespace
} // namespace settings::panes
