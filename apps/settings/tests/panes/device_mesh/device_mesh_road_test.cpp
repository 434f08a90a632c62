// The Devices & Sync page in the window, driven as an agent and as a person
// would: the section's actions through the action road, a click on a bound
// control, and the page read back.

#include "device_mesh_fixture.hpp"
#include "panes/frame/save_failure.hpp"

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "identity/device_fleet.hpp"

#include <agent_bridge/protocol.hpp>
#include <kavo_test/identity_fixture.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/watched_writes.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/agent_server.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/badge.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <runtime_identity/unix.hpp>

#include <cstdlib>
#include <functional>

namespace settings::panes {
namespace {

using kavo_actions::ActionArgs;
using kavo_test::find_widget;
using kavo_test::page_texts;
using kavo_test::shows;
using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;

constexpr std::string_view section_id = "settings.section:devices_sync";
// The apply is a process of its own whose end wakes the window: frames run
// until it has ended, waiting for that wake in between.
constexpr kavo_test::Patience apply_patience = kavo_test::worker_patience;

// Runs the whole app in a simulated window on top of the pane's fixture, so that a request passes
// through the action road, the window's frames and the page before its outcome comes back.
class DeviceMeshRoad : public DeviceMeshFixture {
protected:
  void SetUp() override {
    // The surface is 3200 high so that the lower cards are laid out within it and can be clicked
    // without scrolling.
    open_on_road(kavo_test::window_of(kavo_ui::SurfaceSize{1280, 3200, 1.0}));
    driver->pump();
  }

  // The frame after the selection lets the section's page come up, and the pump then handles what
  // that frame set off, so callers find a finished page.
  void show_page() {
    app().select_section(SettingsSection::devices_sync);
    driver->run_frame();
    driver->pump();
  }

  // Invokes an action and runs frames until it is answered. A refused call is recorded as a test
  // failure and yields a default outcome, so the caller's own checks still run.
  RoadOutcome agent(std::string_view action, ActionArgs args) {
    auto outcome = kavo_test::invoke_on_road(*driver, *road, section_id, action, std::move(args), apply_patience);
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome.value_or(RoadOutcome{});
  }

  // Looked up at each call and not kept, because leaving the section and coming back gives another
  // pane.
  DeviceMeshPane& pane() {
    auto* found = find_widget<DeviceMeshPane>(driver->root());
    EXPECT_NE(found, nullptr);
    return *found;
  }

  // Texts, buttons and the dropdowns' choices.
  std::vector<std::string> texts() { return page_texts(pane(), {true, true}); }

  // Kept apart from texts(), since a row's state such as "Revoked" is told by its badge and some
  // tests check that no sentence says it.
  std::vector<std::string> badges() {
    std::vector<std::string> shown;
    for (const auto* badge : kavo_test::find_all<kavo_ui::Badge>(pane())) {
      shown.push_back(badge->text());
    }
    return shown;
  }

  // Whether the agent's "state" is answered, on the window's thread.
  bool answers_state() {
    // The flag is set by the reply callback and read right after the call, so true means that the
    // answer came at once, without waiting for a frame or a worker.
    bool answered = false;
    kavo_ui::answer_request(
        driver->loop(), *road, agent_bridge::StateRequest{}, [&](const nlohmann::ordered_json&) { answered = true; });
    return answered;
  }

  // Takes the first badge in the pane, so it suits pages where the home peer's badge comes first.
  // Without a badge the text is empty.
  std::string home_peer_badge() {
    const auto* badge = find_widget<kavo_ui::Badge>(pane());
    return badge != nullptr ? badge->text() : std::string();
  }

  // Clicks the first button with the label, as a person would.
  bool click(std::string_view label) {
    for (auto* button : kavo_test::find_all<kavo_ui::Button>(pane())) {
      if (button->label() == label) {
        // The click goes through the window at the button's centre, so hit testing takes part. A
        // button reaching from 100 to 300 is pressed at 200.
        const auto rect = button->get_rect();
        driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
        driver->pump();
        return true;
      }
    }
    return false;
  }
  // Clicks a confirmation once the person has read it: it takes no press
  // before it has been on screen for a while.
  bool confirm(std::string_view label) {
    driver->advance(kavo_ui::Button::confirmation_wait);
    return click(label);
  }

  // The page as a picture, when the variable names a file.
  void picture(const char* variable) {
    // Without the variable nothing is written, and an ordinary run leaves no pictures behind.
    if (const char* shot = std::getenv(variable)) {
      ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
    }
  }
};

TEST_F(DeviceMeshRoad, AnAlwaysOnServerIsReportedOnlyOnceTheApplyHasSaved) {
  hold_applies(true);
  // Invoking returns a ticket at once; the outcome has to be polled for, which lets the test look
  // at the time in between.
  auto ticket = road->invoke(driver->loop(), section_id, "role", ActionArgs().set("choice", "Always-on server"));
  ASSERT_TRUE(ticket) << ticket.error().display();
  // Gives a request that ends too early twenty frames in which to show it.
  for (int frame = 0; frame < 20; ++frame) {
    driver->run_frame();
  }
  auto polled = road->poll(driver->loop(), *ticket, false);
  // The result has two layers: an error if the poll itself failed, and otherwise an outcome that
  // stays empty while the action runs.
  ASSERT_TRUE(polled) << polled.error();
  EXPECT_FALSE(*polled) << "still running while the apply is held";
  EXPECT_TRUE(shows(texts(), "Saving changes…"));

  hold_applies(false);
  // A poll error counts as no outcome yet, so it ends in the patience running out and the
  // assertion below failing.
  auto outcome = kavo_test::poll_frames(
      *driver,
      [&]() -> std::optional<RoadOutcome> {
        auto again = road->poll(driver->loop(), *ticket, false);
        return again ? *again : std::nullopt;
      },
      apply_patience);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome->message, device_mesh_saved_message);
  driver->pump();

  // The file is checked besides the answer, because the message promises that the configuration
  // was saved.
  auto written = kavo_relay::RelayConfig::load(relay_config_file);
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_EQ(written->role, kavo_relay::DeviceRole::always_on);
  const auto shown = texts();
  EXPECT_TRUE(shows(shown, "Always-on server"));
  EXPECT_TRUE(shows(shown, "Saved"));
  EXPECT_TRUE(shows(shown, "Device services"));
  EXPECT_TRUE(shows(shown, "Home peer"));
}

// Agents' changes asked while the tool holds an apply, the section left
// meanwhile: the first apply answers the first, the one that carried the
// others answers each of them, and the relay file holds them all.
TEST_F(DeviceMeshRoad, ChangesAskedWhileAnApplyRunsAreEachAnsweredAfterThePageWent) {
  // The page is opened first, so that the changes are taken by a page which the test can then
  // leave.
  show_page();
  hold_applies(true);
  std::vector<std::string> tickets;
  for (const auto* action : {"compute", "app-serving", "inbound-relay"}) {
    auto ticket = road->invoke(driver->loop(), section_id, action, ActionArgs().set("value", true));
    ASSERT_TRUE(ticket) << ticket.error().display();
    tickets.push_back(*ticket);
    // Waits until the window has taken this change before asking the next. Leaving the section
    // earlier could catch a request that was still on its way.
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return !app().is_busy(); })) << "handed to the window";
  }
  // From here on no Devices & Sync page exists to answer the tickets.
  app().select_section(SettingsSection::about);
  driver->pump();
  hold_applies(false);
  // The tickets are polled in the order they were asked, though the last two end with the same
  // apply.
  for (const auto& ticket : tickets) {
    auto outcome = kavo_test::poll_frames(
        *driver,
        [&]() -> std::optional<RoadOutcome> {
          auto polled = road->poll(driver->loop(), ticket, false);
          return polled ? *polled : std::nullopt;
        },
        apply_patience);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, RoadOutcome::Kind::succeeded) << outcome->message;
    EXPECT_EQ(outcome->message, device_mesh_saved_message);
  }
  // Two runs for three changes: compute went alone, and app-serving and inbound-relay followed
  // together.
  EXPECT_EQ(home_peer_tool_runs(), 2);
  auto written = kavo_relay::RelayConfig::load(relay_config_file);
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_TRUE(written->compute && written->app_serving && written->inbound_relay);
}

// The tool is not allowed to start its work, and that has to reach the agent as a failure and the
// person as a line on the page.
TEST_F(DeviceMeshRoad, ARefusedApprovalEndsTheRequestFailed) {
  write_device(R"({"faults":{"polkit.authorize":""}})");
  const auto outcome = agent("role", ActionArgs().set("choice", "Always-on server"));
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::failed);
  // The code names the kind of failure in a fixed form, and the message carries the reason.
  EXPECT_EQ(outcome.code, "device_local_operation_failed");
  EXPECT_EQ(outcome.message, "Not saved: administrator approval was not granted");
  EXPECT_TRUE(shows(texts(), "Not saved: administrator approval was not granted"));
}

TEST_F(DeviceMeshRoad, AnUnreadableRelayFileRunsNoTool) {
  // Valid TOML with a value of the wrong type, so the error comes from reading the key and not
  // from the parser.
  kavo_test::write_file(relay_file_of_device(), "compute = \"yes\"\n");
  const auto outcome = agent("compute", ActionArgs().set("value", true));
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::failed);
  // The message names the path as the device knows it, not the sandbox file that stands in for it.
  EXPECT_EQ(outcome.message, "Configuration could not be read: /etc/kavo/relay.toml: 'compute' must be true or false");
  EXPECT_EQ(home_peer_tool_runs(), 0);
}

// Follows the page from a personal device to a serving one: the home peer and service cards are
// absent at first and appear with the role. A service is then switched by a click.
TEST_F(DeviceMeshRoad, ServingShowsTheHomePeerAndTheServicesWhichAClickChanges) {
  show_page();
  auto shown = texts();
  EXPECT_TRUE(shows(shown, "Personal device"));
  EXPECT_TRUE(shows(shown, "Download when opened"));
  EXPECT_TRUE(shows(shown, "Choose Always-on server to make this device your always-on sync home."));
  EXPECT_TRUE(shows(shown, "Your workspaces appear here as soon as they are opened."));
  // Checked before the role changes, so that their later presence is shown to come from it.
  EXPECT_FALSE(shows(shown, "Home peer"));
  EXPECT_FALSE(shows(shown, "Device services"));

  EXPECT_EQ(agent("role", ActionArgs().set("choice", "Available while active")).kind, RoadOutcome::Kind::succeeded);
  shown = texts();
  EXPECT_TRUE(shows(shown, "Home peer"));
  EXPECT_EQ(home_peer_badge(), "Offline") << "no relay metrics on this device";
  EXPECT_TRUE(shows(shown, "Device services"));

  const auto* compute = kavo_test::find_control<kavo_ui::Toggle>(pane(), "device_mesh.compute");
  ASSERT_NE(compute, nullptr);
  EXPECT_FALSE(compute->is_on());
  // The position is read just before the click, since the new cards have moved the controls.
  const auto rect = compute->get_rect();
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  // The click leaves a context naming the preference it belongs to. Asking takes it away, so a
  // second call finds nothing and one click cannot be reported twice.
  auto context = pane().commit_context();
  ASSERT_TRUE(context && context->resource);
  EXPECT_EQ(context->resource->id, "settings.preference:devices-sync");
  EXPECT_FALSE(pane().commit_context()) << "answered once";
  const bool saved =
      kavo_test::poll_frames(
          *driver,
          [&]() -> std::optional<bool> {
            auto written = kavo_relay::RelayConfig::load(relay_config_file);
            return written && written->compute && !pane().applying() ? std::optional(true) : std::nullopt;
          },
          apply_patience)
          .value_or(false);
  ASSERT_TRUE(saved);
  driver->pump();
  // The switch is found again because the page may have been rebuilt during the apply, which would
  // leave the earlier pointer behind.
  EXPECT_TRUE(kavo_test::find_control<kavo_ui::Toggle>(pane(), "device_mesh.compute")->is_on());
}

TEST_F(DeviceMeshRoad, AnAgentsContinuityChoiceIsSavedShownAndRecorded) {
  show_page();
  const auto outcome = agent("continuity-media", ActionArgs().set("value", true));
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome.message, device_mesh_saved_message);

  // The stored record supplies the time for the line expected below, as it comes from the clock
  // and cannot be written into the test.
  const auto stored = stored_continuity();
  EXPECT_EQ(stored.at("media"), true) << stored;
  ASSERT_EQ(stored.at("audit").size(), 1U);
  EXPECT_EQ(stored.at("audit")[0].at("capability"), "media");
  driver->pump();
  const auto* media = kavo_test::find_control<kavo_ui::Toggle>(pane(), "device_mesh.continuity.media");
  ASSERT_NE(media, nullptr);
  EXPECT_TRUE(media->is_on());
  EXPECT_TRUE(shows(texts(),
                    "Media allowed · local record " +
                        std::to_string(stored.at("audit")[0].at("recorded_at_secs").get<std::uint64_t>())));
}

// The page shows the record as it read it; a member edited by hand since is
// read before the next change writes the section, whoever asks for it.
TEST_F(DeviceMeshRoad, AContinuityMemberEditedByHandWhileThePageShowsIsKeptByTheNextChange) {
  // The two ways of changing the switch differ just in this function; the steps around it are
  // shared so that both meet the same edited file.
  struct Case {
    std::string name;
    std::function<void()> change_media;
  };
  const std::vector<Case> cases = {
      {"an agent",
       [&] {
         EXPECT_EQ(agent("continuity-media", ActionArgs().set("value", true)).kind, RoadOutcome::Kind::succeeded);
       }},
      {"a click",
       [&] {
         click_on(*kavo_test::find_control<kavo_ui::Toggle>(pane(), "device_mesh.continuity.media"));
         // A click brings back no outcome, so the stored value is awaited. The agent's call has
         // already waited for its own.
         ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return stored_continuity().value("media", false); }));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before the page opens, so that the page reads a record without the member added
    // later.
    kavo_test::write_file(settings_store_file(), R"({"continuity": {}})");
    show_page();
    // The edit starts from the file as it is now and adds one member, as a person with an editor
    // would.
    auto edited = nlohmann::json::parse(kavo_test::read_file(settings_store_file()));
    edited["continuity"]["notifications"] = true;
    kavo_test::write_file(settings_store_file(), edited.dump(2));
    driver->pump();
    c.change_media();
    const auto stored = stored_continuity();
    EXPECT_EQ(stored.value("media", false), true);
    EXPECT_EQ(stored.value("notifications", false), true) << "the member edited by hand is kept";
    // Leaves the section, so that the next case starts with a newly opened page and not with this
    // one's record.
    app().select_section(SettingsSection::about);
    driver->pump();
  }
}

TEST_F(DeviceMeshRoad, AFailedContinuitySaveEndsFailedAndShowsUnderTheSwitches) {
  show_page();
  // The store breaks after the page has read it, so the failure belongs to the save and not to the
  // loading.
  break_settings_store();
  const auto failed = agent("continuity-clipboard", ActionArgs().set("value", true));
  EXPECT_EQ(failed.kind, RoadOutcome::Kind::failed);
  ASSERT_TRUE(failed.message.starts_with(setting_not_saved_prefix)) << failed.message;
  EXPECT_TRUE(shows(texts(), failed.message));
  driver->pump();
  const auto* clipboard = kavo_test::find_control<kavo_ui::Toggle>(pane(), "device_mesh.continuity.clipboard");
  ASSERT_NE(clipboard, nullptr);
  EXPECT_FALSE(clipboard->is_on()) << "the switch shows the stored choice again";

  // With the obstacle gone the same request works, and the earlier error has to leave the page.
  std::filesystem::remove(sandbox.config / "kavo");
  EXPECT_EQ(agent("continuity-clipboard", ActionArgs().set("value", true)).kind, RoadOutcome::Kind::succeeded);
  EXPECT_FALSE(shows(texts(), failed.message));
}

TEST_F(DeviceMeshRoad, AServiceNamingNoCapabilityFailsOnTheRoot) {
  show_page();
  // Sends the encoded operation itself instead of one of the section's actions, which allows a
  // service name that stands for no capability.
  EXPECT_EQ(kavo_test::run_operation(*driver,
                                     Driver::ticket(1),
                                     kavo_ui::OperationClass::Effect,
                                     device_mesh_operation::kind,
                                     R"({"SetService":{"service":"continuity.bogus","enabled":true}})",
                                     apply_patience),
            "failed: unsupported Continuity capability");
  EXPECT_EQ(home_peer_tool_runs(), 0);
}

TEST_F(DeviceMeshRoad, TheContinuityAndRoamingCardsFollowTheFirstCard) {
  show_page();
  // The texts come in page order, so picking out the known titles gives the order of the cards.
  // Comparing the whole list also catches a title that is missing or shown twice.
  std::vector<std::string> titles;
  for (const auto& text : texts()) {
    for (const auto* title : {"Continue across devices",
                              "Continuity privacy",
                              "Current Continuity route",
                              "Roaming settings & Wi-Fi",
                              "Recent Continuity activity",
                              "Device availability"}) {
      if (text == title) {
        titles.push_back(text);
      }
    }
  }
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Continue across devices",
                                      "Continuity privacy",
                                      "Current Continuity route",
                                      "Roaming settings & Wi-Fi",
                                      "Recent Continuity activity",
                                      "Device availability"}));
}

TEST_F(DeviceMeshRoad, ContinuityGoesToTheFirstOtherTrustedDeviceAndMovesOnWhenItIsDecommissioned) {
  kavo_test::IdentityFixture fleet;
  // The fleet has to be on disk before the page opens and reads it.
  fleet.write();
  show_page();
  EXPECT_EQ(agent("continuity-enabled", ActionArgs().set("value", true)).kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(agent("continuity-clipboard", ActionArgs().set("value", true)).kind, RoadOutcome::Kind::succeeded);
  // The applies these started end first: their "Saved" would take the status
  // line from the revocation's.
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return shows(texts(), "Saved"); }));
  // The expected fingerprint is worked out from the fixture's key, which ties the text to the
  // laptop and not to some other device.
  const auto laptop_fingerprint = key_fingerprint(kavo_test::test_key(kavo_test::IdentityFixture::laptop));
  auto shown = texts();
  EXPECT_TRUE(shows(shown, "Share copied text and images with the current certified device. Active for Laptop."));
  EXPECT_TRUE(shows(shown,
                    "Certified by your Kavo identity · fingerprint " + laptop_fingerprint +
                        ". Private keys and pairing credentials never appear here."));
  EXPECT_TRUE(shows(shown, "Your trusted devices"));

  // The first press opens the question of why access ends; the revocation starts with the
  // confirmation further down.
  ASSERT_TRUE(click("Decommission"));
  EXPECT_TRUE(shows(texts(), "Why is access ending?"));
  // The cards lie below an ordinary window; the driver's surface is tall.
  const char* shot = std::getenv("KAVO_DEVICES_SYNC_TRUST_PNG");
  if (shot != nullptr) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), shot));
  }
  ASSERT_TRUE(confirm("Revoke access"));
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return shows(badges(), "Revoked"); })) << "written on a worker";

  // The file is parsed again to prove what was stored: one entry, naming the laptop's key, whose
  // verification succeeds. No reason was picked on the page, so Retired is the preselected one.
  auto written = read_stored_fleet(kavo_test::read_file(fleet.fleet_file()));
  ASSERT_TRUE(written) << written.error().text;
  ASSERT_EQ(written->revocations.size(), 1U);
  EXPECT_EQ(written->revocations[0].revoked_device_public_key, kavo_test::test_key(kavo_test::IdentityFixture::laptop));
  EXPECT_EQ(written->revocations[0].reason, RevocationReason::Retired);
  EXPECT_TRUE(kavo_user_identity::revocation::verify_revocation_entry(written->revocations[0]));

  shown = texts();
  // No personal pairing ran here, so the row's badge alone tells it.
  EXPECT_FALSE(shows(shown, "Laptop can no longer access your workspaces"));
  EXPECT_TRUE(shows(badges(), "Revoked"));
  EXPECT_FALSE(shows(shown, "Decommission"));
  // With the laptop revoked, the next trusted device takes over and both the route and the
  // fingerprint change to the home server.
  EXPECT_TRUE(shows(shown, "Share copied text and images with the current certified device. Active for Home server."));
  EXPECT_TRUE(shows(shown,
                    "Certified by your Kavo identity · fingerprint " +
                        key_fingerprint(kavo_test::test_key(kavo_test::IdentityFixture::server)) +
                        ". Private keys and pairing credentials never appear here."));
  if (shot != nullptr) {
    ASSERT_TRUE(kavo_ui::launch::write_screenshot(driver->loop(), std::string(shot) + ".revoked.png"));
  }
}

// The counterpart of the test above: once a pairing has run on this page, a revocation is also
// told in a sentence, and that sentence must not appear twice.
TEST_F(DeviceMeshRoad, AfterAPersonalPairingARevocationShowsItsLineOnce) {
  kavo_test::IdentityFixture fleet;
  fleet.write();
  show_page();
  ASSERT_TRUE(click("Add device"));
  // The offer arrives some frames after the press, so its button has to be awaited before it can
  // be confirmed.
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return shows(texts(), "Approve Kitchen tablet · 105274"); }));
  ASSERT_TRUE(confirm("Approve Kitchen tablet · 105274"));
  // The pairing must have ended before the revocation begins, because the sentence is expected for
  // a page on which it ran.
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return shows(texts(), "Personal device added"); }));
  ASSERT_TRUE(click("Decommission"));
  ASSERT_TRUE(confirm("Revoke access"));
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return shows(badges(), "Revoked"); }));
  const auto shown = texts();
  EXPECT_EQ(std::ranges::count(shown, "Laptop can no longer access your workspaces"), 1);
  EXPECT_TRUE(shows(badges(), "Revoked"));
  picture("KAVO_DEVICES_SYNC_PAIRED_PNG");
}

// Revoking a device writes the fleet file on a worker: while the disk holds
// that write, frames are drawn, the agent's "state" is answered and the
// row says the revocation is being written; it shows as revoked once the
// write has landed.
TEST_F(DeviceMeshRoad, ARevocationIsWrittenOffTheWindowsThread) {
  kavo_test::IdentityFixture fleet;
  fleet.write();
  // Set up before the revocation starts, since it has to catch the first write to the fleet file
  // and hold it.
  kavo_test::WatchedWrites watched({fleet.fleet_file()});
  show_page();
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return shows(texts(), "Decommission"); }));
  ASSERT_TRUE(click("Decommission"));
  ASSERT_TRUE(confirm("Revoke access"));
  // From here until the release the write is known to be stuck, so what the next checks see
  // happens during it.
  ASSERT_TRUE(watched.reached()) << "the fleet file is being written";

  // Counting exactly four more frames shows that drawing went on; a window waiting for the disk
  // could not have drawn them.
  const auto frames = driver->loop().stats().frames;
  run_frames(4);
  EXPECT_EQ(driver->loop().stats().frames, frames + 4);
  EXPECT_TRUE(answers_state()) << "the state is answered while the disk holds the write";
  // Found by a key made from the laptop's public key, as the label changes while the revocation is
  // written.
  const auto* row = kavo_test::find_control<kavo_ui::Button>(
      pane(), personal_device_key("revoke", kavo_test::test_key(kavo_test::IdentityFixture::laptop)));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->label(), revoking_label);
  // Disabled for the time of the write, so that a second press cannot revoke the same device
  // again.
  EXPECT_FALSE(row->is_enabled());
  EXPECT_FALSE(shows(badges(), "Revoked"));

  // The write can land only after this, so the wait for the badge has to follow it.
  watched.release();
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return shows(badges(), "Revoked"); }));
  auto written = read_stored_fleet(kavo_test::read_file(fleet.fleet_file()));
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_EQ(written->revocations.size(), 1U);
  // The window's thread must not have flushed the watched file at any time, including the moment
  // after the release.
  EXPECT_TRUE(watched.flushed_on_window_thread().empty()) << "the window's thread flushed nothing";
}

// A personal approval first finds the identity folder, which writes the
// default identity when it is missing: on a worker, the page saying the
// approval runs, and the approval starts once it is found.
TEST_F(DeviceMeshRoad, AnApprovalWhoseIdentityFolderIsMissingFindsItOffTheWindowsThread) {
  // Without this variable the default identity folder is used, which is the one that can be
  // created when it is missing.
  kavo_test::ScopedEnv default_identity{"KAVO_IDENTITY_ROOT", std::nullopt};
  show_page();
  ASSERT_TRUE(click("Add device"));
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return shows(texts(), "Approve Kitchen tablet · 105274"); }));
  // Removed after the offer has appeared, so that the approval is the step that finds the folder
  // gone.
  std::filesystem::remove_all(sandbox.data / "kavo" / "identities");
  // Watches the files of the default identity, and is in place before the confirmation that causes
  // them to be written.
  kavo_test::WatchedWrites watched(runtime_identity::unix::default_identity_files());
  ASSERT_TRUE(confirm("Approve Kitchen tablet · 105274"));
  ASSERT_TRUE(watched.reached()) << "the default identity is being written";

  run_frames(4);
  EXPECT_TRUE(answers_state()) << "the state is answered while the disk holds the write";
  EXPECT_TRUE(shows(texts(), "Approving Kitchen tablet with code 105274…"));
  // The pane counts as pairing even before the approval proper has begun, so the wait for the
  // folder is not mistaken for an idle page.
  EXPECT_TRUE(pane().pairing());

  watched.release();
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return shows(texts(), "Personal device added"); }));
  EXPECT_TRUE(watched.flushed_on_window_thread().empty()) << "the window's thread flushed nothing";
}

} // namespace
} // namespace settings::panes
