#include "stand_in_pane.hpp"

#include "prefs/settings_document.hpp"

#include <kavo_ui/layout.hpp>
#include <kavo_ui/text.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace settings {
namespace {

using namespace kavo_ui;
using kavo_ui::testing::Driver;
using test::StandInWindow;

constexpr std::string_view wifi_on = R"({"SetWifiEnabled":{"enabled":true}})";
// The form the status reports: the kind, a colon, then the document of wifi_on, so the two
// constants have to change together.
constexpr std::string_view wifi_on_text = R"(settings.network-operation:{"SetWifiEnabled":{"enabled":true}})";

// The window takes this kind only as an Effect; tests pass Update to see it declined.
StartOutcome
start_wifi(StandInWindow& w, std::uint64_t ticket, OperationClass operation_class = OperationClass::Effect) {
  return w.driver->start(Driver::ticket(ticket), operation_class, "settings.network-operation", wifi_on);
}

// Records are compared whole, so the code and the two empty trailing fields count as much as the
// message.
CompletionRecord failed_record(std::uint64_t ticket, std::string_view message) {
  return CompletionRecord{
      Driver::ticket(ticket),
      CompletionRecord::Failed{"device_local_operation_failed", std::string(message), std::nullopt, 0}};
}

TEST(DeviceLocalRunner, HandsWifiToTheNetworkPaneAndReportsItsOutcome) {
  StandInWindow w(SettingsSection::network, DeviceLocalRequest::tag_of<NetworkOperation>());
  // Leaves the pane's section first, so that the start has to bring it back for the check on the
  // current section to mean anything.
  w.app().select_section(SettingsSection::sound);
  w.driver->pump();

  // An operation that is not handled must leave the window free, or the start of ticket 1 below
  // would be turned away.
  EXPECT_TRUE(start_wifi(w, 2, OperationClass::Update).is_not_handled());
  EXPECT_FALSE(w.app().is_busy());

  ASSERT_EQ(start_wifi(w, 1), StartOutcome::accepted());
  EXPECT_EQ(w.app().current_section(), SettingsSection::network);
  // Looked at before any frame has run: the request is published but the pane has not taken it
  // yet.
  DeviceLocalRequest request = w.app().device_local_request_cell().snapshot();
  EXPECT_EQ(request.tag(), DeviceLocalRequest::tag_of<NetworkOperation>());
  EXPECT_EQ(request.operation,
            DeviceLocalRequest::of(NetworkOperation(network_operation::SetWifiEnabled{true})).operation);
  EXPECT_EQ(running_status(w.app()), OperationStatus::running(std::string(wifi_on_text)));
  EXPECT_TRUE(w.app().is_busy());

  // One operation runs at a time, even when the second is the same as the first. The empty poll of
  // ticket 1 means it is still running, not that it is unknown.
  EXPECT_EQ(start_wifi(w, 2), StartOutcome::rejected("another device-local Settings operation is still running"));
  EXPECT_EQ(w.driver->poll(Driver::ticket(1)), std::nullopt);
  EXPECT_TRUE(w.app().is_busy());

  // This frame lets the pane take the request, which empties the cell although the operation has
  // not ended.
  w.driver->run_frame();
  ASSERT_EQ(w.record->taken.size(), 1U);
  EXPECT_EQ(w.app().device_local_request_cell().snapshot().tag(), DeviceLocalRequest::Tag::none);

  // The pane ends the operation through the record it was given when it took the request; it never
  // sees the ticket.
  w.app().held().end(w.record->taken_records.front(), std::string("Wi-Fi enabled."));
  // Polling the rejected ticket yields nothing and must not use up the outcome that waits for
  // ticket 1.
  EXPECT_EQ(w.driver->poll(Driver::ticket(2)), std::nullopt);
  EXPECT_EQ(w.driver->poll(Driver::ticket(1)),
            (CompletionRecord{Driver::ticket(1), CompletionRecord::Succeeded{{}, std::nullopt, "Wi-Fi enabled."}}));
  EXPECT_EQ(running_status(w.app()), OperationStatus::idle());
  EXPECT_FALSE(w.app().is_busy());
  // An outcome is reported once; the same ticket polled again gives nothing.
  EXPECT_EQ(w.driver->poll(Driver::ticket(1)), std::nullopt);
}

TEST(DeviceLocalRunner, RejectsWithoutPublishingAnything) {
  struct Case {
    const char* name;
    std::string_view kind;
    std::string_view document;
    // Only the start of the message is compared, so the parser may add detail after it.
    std::string message;
  };
  // In the first document the brace that opens the inner object is character 19 and the one that
  // closes it is 20, which is where the missing field is noticed: hence column 20. The second
  // document is a valid one sent under the wrong kind, so the kind decides how a document is read.
  const std::vector<Case> cases = {
      {"a document its kind cannot read",
       "settings.network-operation",
       R"({"SetWifiEnabled":{}})",
       "missing field `enabled` at line 1 column 20"},
      {"an operation of another kind", "settings.power-operation", wifi_on, "unknown variant `SetWifiEnabled`"},
  };
  for (const auto& c : cases) {
    StandInWindow w(SettingsSection::network, DeviceLocalRequest::tag_of<NetworkOperation>());
    auto started = w.driver->start(Driver::ticket(1), OperationClass::Effect, c.kind, c.document);
    // Null when the start was accepted or not handled, so the assertion also tells a rejection
    // from both.
    const auto* rejected = std::get_if<OperationRejected>(&started.value);
    ASSERT_NE(rejected, nullptr) << c.name;
    EXPECT_TRUE(rejected->message.starts_with(c.message)) << c.name << ": " << rejected->message;
    EXPECT_FALSE(w.app().is_busy()) << c.name;
    EXPECT_EQ(running_status(w.app()), OperationStatus::idle()) << c.name;
    EXPECT_EQ(w.app().device_local_request_cell().snapshot().tag(), DeviceLocalRequest::Tag::none) << c.name;
    // A rejected start must not occupy the window: the next one is accepted straight away.
    EXPECT_EQ(start_wifi(w, 2), StartOutcome::accepted()) << c.name;
  }
}

TEST(DeviceLocalRunner, HandsDeviceMeshOperationsToTheirPane) {
  StandInWindow w(SettingsSection::devices_sync, DeviceLocalRequest::tag_of<DeviceMeshOperation>());
  ASSERT_EQ(w.driver->start(Driver::ticket(1),
                            OperationClass::Effect,
                            "settings.device-mesh-operation",
                            R"({"SetRole":{"role":"Home"}})"),
            StartOutcome::accepted());
  EXPECT_EQ(w.app().current_section(), SettingsSection::devices_sync);
  // The request is still in the cell because no frame has run since the start; the frame below
  // hands it to the pane.
  EXPECT_EQ(w.app().device_local_request_cell().snapshot().tag(), DeviceLocalRequest::tag_of<DeviceMeshOperation>());
  w.driver->run_frame();
  EXPECT_EQ(w.record->taken.size(), 1U);
}

// How an operation that is not finished ends: cancelled while its request
// is untaken or only waits for a confirmation, failed when its pane goes.
TEST(DeviceLocalRunner, EndsAnUnfinishedHandOff) {
  using Step = std::function<void(StandInWindow&)>;
  // Each case starts ticket 1, runs one frame, performs its step and polls once.
  // pane_takes_request decides whether that frame hands the request over, cancel is passed to the
  // poll, and an empty reported means the operation goes on.
  struct Case {
    const char* name;
    bool pane_takes_request;
    Step before_poll;
    bool cancel;
    std::optional<CompletionRecord> reported;
  };
  const auto cancelled =
      CompletionRecord{Driver::ticket(1), CompletionRecord::Cancelled{"The operation was cancelled."}};
  const auto closed = failed_record(1, "The Settings pane was closed before the operation finished.");
  // Needs a pane that has taken the request, since back() on an empty list is undefined.
  const auto published = [](StandInWindow& w) {
    w.app().held().end(w.record->taken_records.back(), std::string("Wi-Fi enabled."));
  };
  // Publishing the section only asks for the change; the frame carries it out and takes the pane
  // away.
  const auto leave = [](StandInWindow& w) {
    w.app().section_request_cell().publish(SettingsSection::sound);
    w.driver->run_frame();
  };
  const std::vector<Case> cases = {
      {"cancelled while untaken", false, [](StandInWindow&) {}, true, cancelled},
      {"cancelled while waiting for a confirmation",
       true,
       [](StandInWindow& w) { w.app().held().await_confirmation(w.record->taken_records.back()); },
       true,
       cancelled},
      {"a cancel does not stop a pane at work", true, [](StandInWindow&) {}, true, std::nullopt},
      {"another section selected while untaken", false, leave, false, closed},
      {"another section selected while the pane works", true, leave, false, closed},
      {"a search rebuilds the content",
       true,
       [](StandInWindow& w) {
         w.app().search_text_cell().publish(std::string("wi"));
         w.driver->run_frame();
       },
       false,
       closed},
      {"a new UI scale rebuilds the shell",
       true,
       [](StandInWindow& w) {
         // Lays the window out by hand at a scale of 1.5, which makes it rebuild its shell and so
         // drop the pane. The tree and registry are thrown away; only the effect on the operation
         // matters.
         FixedAdvanceTextMeasurer measurer;
         LayoutTree tree;
         WidgetRegistry registry;
         LayoutContext context(1.5F, measurer);
         w.app().build_layout(tree, context, registry);
       },
       false,
       closed},
      {"a published outcome stays when the section is left",
       true,
       [&](StandInWindow& w) {
         // The order is the point of the case: leaving first would end the operation as closed
         // before the outcome was given.
         published(w);
         leave(w);
       },
       false,
       CompletionRecord{Driver::ticket(1), CompletionRecord::Succeeded{{}, std::nullopt, "Wi-Fi enabled."}}},
      {"a published outcome is reported on a cancel poll",
       true,
       published,
       true,
       CompletionRecord{Driver::ticket(1), CompletionRecord::Succeeded{{}, std::nullopt, "Wi-Fi enabled."}}},
  };
  for (const auto& c : cases) {
    StandInWindow w(SettingsSection::network, DeviceLocalRequest::tag_of<NetworkOperation>());
    // Set before the frame below, the first one in which the pane could take the request.
    w.pane_shown->takes_requests = c.pane_takes_request;
    ASSERT_EQ(start_wifi(w, 1), StartOutcome::accepted()) << c.name;
    w.driver->run_frame();
    c.before_poll(w);

    EXPECT_EQ(w.driver->poll(Driver::ticket(1), c.cancel), c.reported) << c.name;
    // With nothing reported the operation still holds the window, so the checks for an idle window
    // below do not apply.
    if (!c.reported) {
      EXPECT_TRUE(w.app().is_busy()) << c.name;
      continue;
    }
    EXPECT_EQ(w.app().device_local_request_cell().snapshot().tag(), DeviceLocalRequest::Tag::none) << c.name;
    EXPECT_EQ(running_status(w.app()), OperationStatus::idle()) << c.name;
    EXPECT_FALSE(w.app().is_busy()) << c.name;
    EXPECT_EQ(start_wifi(w, 2), StartOutcome::accepted()) << c.name;
  }
}

TEST(DeviceLocalRunner, AppliesInputPreferencesAtOnceAndReportsThemOnThePoll) {
  StandInWindow w(SettingsSection::network, DeviceLocalRequest::tag_of<NetworkOperation>());
  const auto settings_file = w.sandbox.config / "kavo" / "settings.json";
  // The value goes into the document as raw text, so it has to be a valid JSON number.
  const auto start_speed = [&](std::uint64_t ticket, std::string_view value) {
    return w.driver->start(Driver::ticket(ticket),
                           OperationClass::Effect,
                           "settings.input-operation",
                           R"({"SetTouchpadPointerSpeed":{"value":)" + std::string(value) + "}}");
  };

  // The range is not checked by the answer to the start: 1.5 is accepted, selects the section, and
  // fails only on the poll. No settings file appears, so nothing was stored.
  ASSERT_EQ(start_speed(1, "1.5"), StartOutcome::accepted());
  EXPECT_EQ(w.app().current_section(), SettingsSection::mouse_keyboard);
  EXPECT_EQ(w.driver->poll(Driver::ticket(1)), failed_record(1, "input value must be between 0.0 and 1.0"));
  EXPECT_FALSE(std::filesystem::exists(settings_file));

  // 1 is the upper end of the range and is allowed. Given as an integer, it shows as 1.0 in the
  // status, which is read before the poll reports the outcome.
  ASSERT_EQ(start_speed(2, "1"), StartOutcome::accepted());
  EXPECT_EQ(w.app().held().status_of(w.app().held().of_ticket(Driver::ticket(2))),
            OperationStatus::succeeded(R"(settings.input-operation:{"SetTouchpadPointerSpeed":{"value":1.0}})",
                                       "touchpad speed updated"));
  EXPECT_FALSE(w.app().is_busy()) << "applied at once, it needs no page: the next is taken";
  EXPECT_EQ(
      w.driver->poll(Driver::ticket(2)),
      (CompletionRecord{Driver::ticket(2), CompletionRecord::Succeeded{{}, std::nullopt, "touchpad speed updated"}}));
  EXPECT_EQ(SettingsPrefs::load().input.touchpad_pointer_speed, 1.0);
  EXPECT_EQ(running_status(w.app()), OperationStatus::idle());
}

TEST(DeviceLocalRunner, AStartWithAnotherClassOrKindTakesTheDefaultPath) {
  StandInWindow w(SettingsSection::network, DeviceLocalRequest::tag_of<NetworkOperation>());
  EXPECT_TRUE(start_wifi(w, 1, OperationClass::Update).is_not_handled());
  // The default path asks the children, down to the pane.
  ASSERT_FALSE(w.record->invoked.empty());
  EXPECT_EQ(w.record->invoked.front(), "settings.network-operation " + std::string(wifi_on));
  EXPECT_EQ(running_status(w.app()), OperationStatus::idle());
  // Here the class is right and the kind unknown. That is declined and not rejected, unlike a
  // known kind with a document it cannot read.
  EXPECT_TRUE(
      w.driver->start(Driver::ticket(1), OperationClass::Effect, "settings.unknown-operation", "{}").is_not_handled());
  EXPECT_FALSE(w.app().is_busy());
}

} // namespace
} // namespace settings
