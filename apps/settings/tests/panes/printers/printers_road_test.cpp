// The Printers page in the running window on the simulated device: the
// section's actions invoked as an agent invokes them, and what the page
// shows before and after.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/printers/printer_ids.hpp"
#include "panes/printers/printers_pane.hpp"

#include <os_actions/printing.hpp>
#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/badge.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;

// Target of the section's own actions, such as refresh and discover. Queues and jobs are addressed
// one by one, as in "settings.printer:Office_Laser" and "settings.print-job:42".
constexpr std::string_view printers_id = "settings.section:printers";
// The tests click at the middle of a button's rectangle, so the rows they use have to lie inside
// the window; the height leaves room for all the cards.
constexpr kavo_ui::SurfaceSize tall_window{1280, 2000, 1.0};

// Drives the whole application on a device file in a sandbox. A test calls open() first, then acts
// through the action road or by clicks, and compares two separate views of the result: the texts
// on the page and the records in the simulated device's store.
class PrintersRoad : public kavo_test::SectionWindow {
public:
  // The built-in device, with the faults given.
  void open(const sim::Json& faults = sim::Json::object()) {
    auto document = sim::default_document();
    // Maps a call such as "printers.jobs" to the error text it is to give; an empty object means
    // no call fails.
    document["faults"] = faults;
    // Written before the window opens, so that the first poll already reads this device and its
    // faults.
    kavo_test::write_device(sandbox, document.dump());
    open_section(SettingsSection::printers, kavo_test::window_of(tall_window));
    // One frame lets the pane start its first poll, and the wait then runs to its end. The wait
    // asks only that the poll has ended, not that it succeeded, so a device with faults opens too.
    // A failed ASSERT leaves open() but not the calling test.
    driver->run_frame();
    ASSERT_TRUE(kavo_test::run_until(*driver, [this] { return !pane().is_refreshing(); }));
  }

  // Looked up on each call, because open() may run several times in one test and replace the
  // window. The Printers section must be on display.
  PrintersPane& pane() { return *kavo_test::find_widget<PrintersPane>(driver->root()); }
  std::vector<std::string> page() { return kavo_test::page_texts(driver->root()); }
  bool shows(std::string_view text) { return kavo_test::shows(page(), text); }
  std::vector<std::string> card_titles() {
    std::vector<std::string> titles;
    for (const auto* card : kavo_test::find_all<kavo_ui::Card>(pane())) {
      // A card without a title gives an empty text, so positions in the list still match the cards
      // on the page.
      titles.push_back(card->title().value_or(""));
    }
    return titles;
  }

  // Starts the action and runs frames until it has an outcome, so it suits only actions that end
  // by themselves; a removal waits for a person and goes through start_removal and outcome_of.
  RoadOutcome invoke(std::string_view action, std::string_view resource = printers_id) {
    auto ticket = road->invoke(driver->loop(), resource, action, {});
    if (!ticket) {
      // ASSERT cannot be used in a function that returns a value. The failure is recorded and an
      // empty outcome returned, so the caller's own checks still run.
      ADD_FAILURE() << ticket.error().display();
      return {};
    }
    auto outcome = kavo_test::await_road_outcome(*driver, *road, *ticket);
    if (!outcome) {
      ADD_FAILURE() << "no outcome";
      return {};
    }
    return *outcome;
  }

  // Starts the action and runs frames until its removal waits for the
  // confirmation; the ticket to poll.
  std::string start_removal(std::string_view resource) {
    auto ticket = road->invoke(driver->loop(), resource, "remove", {});
    EXPECT_TRUE(ticket.has_value());
    // The action has no outcome yet at this point. The pane's pending removal is the sign that the
    // request has arrived and waits for its confirmation.
    EXPECT_TRUE(kavo_test::run_until(*driver, [this] { return pane().removal_pending().has_value(); }));
    // The row offers its confirmation from the next layout on.
    driver->pump();
    return ticket.value_or("");
  }
  // The second half of a removal: runs frames until the ticket from start_removal has its outcome,
  // after the test has confirmed or abandoned it.
  std::optional<RoadOutcome> outcome_of(const std::string& ticket) {
    return kavo_test::await_road_outcome(*driver, *road, ticket);
  }
  void click(std::string_view id) {
    auto* button = kavo_test::find_widget<kavo_ui::Button>(driver->root(), id);
    ASSERT_NE(button, nullptr) << id;
    // The rectangle is read at the moment of the click, as an earlier layout may have placed the
    // button elsewhere. Edges at 100 and 180 give a click at 140.
    const auto rect = button->get_rect();
    driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  }
  // The queues' "name:state:default" records in device.json, and a job's state.
  std::vector<std::string> stored_queues() {
    std::vector<std::string> records;
    // Read through the printing actions and not from the page, so a page that merely looks right
    // does not pass.
    const auto queues = os_actions::printing::queues().value();
    for (const auto& queue : queues) {
      // The state is written as its number. Pausing Office_Laser turns "Office_Laser:0" into
      // "Office_Laser:2", and enabling it turns it back.
      records.push_back(queue.name + ":" + std::to_string(static_cast<int>(queue.state)) +
                        (queue.is_default ? ":default" : ""));
    }
    return records;
  }
  std::optional<os_actions::printing::JobState> stored_job_state(std::string_view id) {
    const auto jobs = os_actions::printing::jobs().value();
    for (const auto& job : jobs) {
      if (job.id == id) {
        return job.state;
      }
    }
    // A job that is not listed at all gives no value, which a test can tell apart from a job
    // listed as canceled.
    return std::nullopt;
  }
  // The labels of the queue's buttons on the page.
  std::vector<std::string> queue_buttons(std::string_view queue) {
    std::vector<std::string> labels;
    // The labels come in the order of this list, whatever the layout, and a button the row does
    // not have is left out. A default queue has no "default" button, so its labels begin with
    // "Pause" or "Resume".
    for (const auto* action : {"default", "enabled", "cancel_remove", "remove", "confirm_remove"}) {
      if (const auto* button =
              kavo_test::find_widget<kavo_ui::Button>(driver->root(), printer_control_id(action, queue))) {
        labels.push_back(button->label());
      }
    }
    return labels;
  }
  // Runs frames one at a time until `done` holds; whether the page showed
  // `line` as its status line on the way (the poll that follows an outcome
  // replaces it as soon as it answers).
  bool shows_status_on_the_way(std::string_view line, const std::function<bool()>& done) {
    bool shown = false;
    for (int round = 0; round < 64; ++round) {
      driver->run_frame();
      // Once seen, the line counts as shown for the rest of the run, since the following poll may
      // clear it in the very next frame.
      shown = shown || pane().shown_status() == line;
      // `done` is not called before the line has been seen. A caller whose `done` polls for an
      // outcome therefore cannot finish on the outcome alone.
      if (shown && done()) {
        return true;
      }
      // While a change or poll is running, the loop waits for its wake; otherwise the 64 rounds
      // could be used up before a worker had answered. With nothing running there is no wake to
      // wait for, and the next frame follows directly.
      if ((pane().is_changing() || pane().is_refreshing()) && !kavo_test::wait_for_wake(*driver)) {
        return false;
      }
    }
    return false;
  }
  // After any of them the runner takes the next operation.
  void expect_next_operation_accepted() {
    // An operation still held open would keep this refresh from succeeding, so the check shows
    // that the one before has fully ended.
    auto outcome = invoke("refresh");
    EXPECT_EQ(outcome.kind, RoadOutcome::Kind::succeeded);
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(PrintersRoad, TheDefaultDeviceShowsItsQueuesJobsAndScanner) {
  open();
  for (const auto* text : {"Printers",
                           "Office_Laser",
                           "Pause",
                           "Remove…",
                           "Default · accepting jobs",
                           "Supplies: Black toner 64%",
                           "Home_Inkjet",
                           "Make default",
                           "Resume",
                           "Configured · Paused by the user",
                           "Supplies: Black ink 22% · Colour ink 47%",
                           "Nearby",
                           "Current activity",
                           "42 → Office_Laser",
                           "quarterly-report.pdf · 471 KB · alex",
                           "Printing · 3 of 12 impressions · 25% · job-printing",
                           "43 → Home_Inkjet",
                           "boarding-pass.pdf · 90 KB · alex",
                           "Held · Page progress not reported · job-hold-until-specified",
                           "Scanners",
                           "Lobby Colour MFP (eSCL)"}) {
    EXPECT_TRUE(shows(text)) << text;
  }
  // The scanner "Lobby Colour MFP (eSCL)" is on the page, yet this must be false: the text has to
  // match as a whole, not as part of a longer one.
  EXPECT_FALSE(shows("Lobby Colour MFP")) << "nothing is searched for before Find printers";
  std::vector<std::string> badges;
  for (const auto* badge : kavo_test::find_all<kavo_ui::Badge>(pane())) {
    badges.push_back(badge->text());
  }
  // Comparing the full list also rules out badges beyond the two queues' own.
  EXPECT_EQ(badges, (std::vector<std::string>{"Ready", "Paused"}));
}

TEST_F(PrintersRoad, RefreshEndsWithItsPollsAnswer) {
  open();
  auto outcome = invoke("refresh");
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome.message, printer_text::refreshed);
  // The first card carries the page's state in its title: "Printers" when all was read, "Printer
  // needs attention" after a failure.
  EXPECT_EQ(card_titles().front(), "Printers");
}

TEST_F(PrintersRoad, ARefreshWhoseJobsCannotBeReadFailsAndThePageSaysWhy) {
  // The fault is there from the first poll on, so the page already has the problem before the
  // refresh is invoked.
  open({{"printers.jobs", "cups: forbidden"}});
  auto outcome = invoke("refresh");
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(outcome.message, "Jobs: cups: forbidden");
  EXPECT_EQ(card_titles().front(), "Printer needs attention");
  EXPECT_TRUE(shows("Jobs: cups: forbidden"));
}

TEST_F(PrintersRoad, DiscoverListsTheNearbyPrinterWithItsAddButton) {
  open();
  auto outcome = invoke("discover");
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome.message, printer_text::discovery_finished);
  EXPECT_TRUE(shows("Lobby Colour MFP"));
  EXPECT_TRUE(shows("IPP Everywhere · colour, duplex"));
  EXPECT_TRUE(shows("Add"));
}

// A click searches as the discover action does, but no operation is started, so the window's own
// status line stays empty.
TEST_F(PrintersRoad, FindPrintersClickedInTheWindowSearchesWithoutAnOperation) {
  open();
  auto* button = kavo_test::find_widget<kavo_ui::Button>(driver->root(), discover_printers_id);
  ASSERT_NE(button, nullptr);
  const auto rect = button->get_rect();
  driver->click({(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  // A click has no ticket to wait on, so the found printer appearing on the page marks the end of
  // the search.
  ASSERT_TRUE(kavo_test::run_until(*driver, [this] { return shows("Lobby Colour MFP"); }));
  EXPECT_TRUE(shows("Find printers"));
  EXPECT_EQ(dynamic_cast<SettingsApp&>(driver->root()).held().status_line(), "");
}

// The actions build on each other, and each expected record includes what the earlier ones
// changed. Reordering them changes the expected values.
TEST_F(PrintersRoad, QueueAndJobActionsChangeTheDeviceAndThePage) {
  open();
  ASSERT_EQ(stored_queues(), (std::vector<std::string>{"Office_Laser:0:default", "Home_Inkjet:2"}));
  auto outcome = invoke("set-default", "settings.printer:Home_Inkjet");
  EXPECT_EQ(outcome.kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome.message, printer_text::operation_completed);
  // Making one queue the default takes the mark from the other, and leaves Home_Inkjet paused.
  EXPECT_EQ(stored_queues(), (std::vector<std::string>{"Office_Laser:0", "Home_Inkjet:2:default"}));
  // The outcome arrives when the device has changed, but the page follows only with the next poll,
  // so that poll must end before the buttons are compared.
  ASSERT_TRUE(kavo_test::run_until(*driver, [this] { return !pane().is_refreshing(); }));
  // "Make default" has moved to the queue that lost the mark.
  EXPECT_EQ(queue_buttons("Office_Laser"), (std::vector<std::string>{"Make default", "Pause", "Remove…"}));
  EXPECT_EQ(queue_buttons("Home_Inkjet"), (std::vector<std::string>{"Resume", "Remove…"}));

  EXPECT_EQ(invoke("pause", "settings.printer:Office_Laser").kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(stored_queues(), (std::vector<std::string>{"Office_Laser:2", "Home_Inkjet:2:default"}));
  ASSERT_TRUE(kavo_test::run_until(*driver, [this] { return !pane().is_refreshing(); }));
  EXPECT_EQ(invoke("enable", "settings.printer:Office_Laser").kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(stored_queues(), (std::vector<std::string>{"Office_Laser:0", "Home_Inkjet:2:default"}));

  EXPECT_EQ(invoke("cancel", "settings.print-job:42").kind, RoadOutcome::Kind::succeeded);
  // The job stays in the list as canceled; it is not removed from it.
  EXPECT_EQ(stored_job_state("42"), os_actions::printing::JobState::canceled);
}

// The same fault is met twice. Through the road the error becomes the request's outcome as well as
// the page's status line; after a click nobody waits for an outcome, and only the page shows it.
TEST_F(PrintersRoad, AFailedCancelFailsTheRequestOrOnlyShowsOnThePage) {
  const std::string error = "cups: not-authorized";
  open({{"printers.cancel_job", error}});
  // Started directly on the road, because invoke() would run all the frames itself and the passing
  // status line could not be watched.
  auto ticket = road->invoke(driver->loop(), "settings.print-job:42", "cancel", {});
  ASSERT_TRUE(ticket);
  std::optional<RoadOutcome> outcome;
  EXPECT_TRUE(shows_status_on_the_way(error, [&] {
    // The last argument false only asks for the outcome; true would give the operation up. A poll
    // that fails counts as no outcome yet.
    auto polled = road->poll(driver->loop(), *ticket, false);
    outcome = polled ? *polled : std::nullopt;
    return outcome.has_value();
  }));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(outcome->message, error);

  ASSERT_TRUE(kavo_test::run_until(*driver, [this] { return !pane().is_refreshing(); }));
  // The click is only queued, so that each frame after it can be watched.
  const auto* button = kavo_test::find_widget<kavo_ui::Button>(driver->root(), job_control_id("cancel", "43"));
  ASSERT_NE(button, nullptr);
  const auto rect = button->get_rect();
  const kavo_ui::Point at{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
  // A move, a press and a release at the same point make up the click.
  driver->loop().queue_event(kavo_ui::Event{kavo_ui::Event::PointerMove{at}});
  driver->loop().queue_event(
      kavo_ui::Event{kavo_ui::Event::PointerButtonChange{kavo_ui::PointerButton::Primary, true, at}});
  driver->loop().queue_event(
      kavo_ui::Event{kavo_ui::Event::PointerButtonChange{kavo_ui::PointerButton::Primary, false, at}});
  // Ends only when the error has been seen and is gone again with the change finished, so both its
  // appearance and its clearing are checked.
  EXPECT_TRUE(shows_status_on_the_way(
      error, [this] { return pane().shown_status() == std::nullopt && !pane().is_changing(); }));
  EXPECT_EQ(dynamic_cast<SettingsApp&>(driver->root()).held().status_line(), "");
  // The refused cancel left the job as it was.
  EXPECT_EQ(stored_job_state("43"), os_actions::printing::JobState::held);
}

// The remove action only opens the confirmation; the printer goes when the person presses the
// second button, and only then does the agent's request succeed.
TEST_F(PrintersRoad, ARemovalEndsWithItsConfirmation) {
  open();
  const auto ticket = start_removal("settings.printer:Home_Inkjet");
  // While the confirmation is open, "Cancel" stands in place of "Resume" and "Remove printer" in
  // place of "Remove…".
  EXPECT_EQ(queue_buttons("Home_Inkjet"), (std::vector<std::string>{"Make default", "Cancel", "Remove printer"}));
  // The person reads the confirmation first: it takes no press before.
  driver->advance(kavo_ui::Button::confirmation_wait);
  click(printer_control_id("confirm_remove", "Home_Inkjet"));
  auto outcome = outcome_of(ticket);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, RoadOutcome::Kind::succeeded);
  EXPECT_EQ(outcome->message, printer_text::operation_completed);
  EXPECT_EQ(stored_queues(), (std::vector<std::string>{"Office_Laser:0:default"}));
  expect_next_operation_accepted();
}

// Five ways for a pending removal to end without its confirmation. In each of them the request
// must get an outcome, both queues must stay as they were, and the next operation must be
// accepted.
TEST_F(PrintersRoad, ARemovalNobodyConfirmsEndsWithoutRemovingAnything) {
  struct Case {
    std::string name;
    // What happens instead of the confirmation; an outcome when it gives one at once.
    std::function<std::optional<RoadOutcome>(PrintersRoad&, const std::string& ticket)> act;
    RoadOutcome::Kind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"another queue's Remove… is pressed",
       [](PrintersRoad& t, const std::string&) -> std::optional<RoadOutcome> {
         // Opens the other queue's confirmation instead, which ends the request for Home_Inkjet.
         // Office_Laser stays too, as nobody confirms that one either.
         t.click(printer_control_id("remove", "Office_Laser"));
         return std::nullopt;
       },
       RoadOutcome::Kind::failed,
       std::string(printer_text::removal_not_confirmed)},
      {"the person presses its Cancel",
       [](PrintersRoad& t, const std::string&) -> std::optional<RoadOutcome> {
         t.click(printer_control_id("cancel_remove", "Home_Inkjet"));
         return std::nullopt;
       },
       RoadOutcome::Kind::failed,
       std::string(printer_text::removal_not_confirmed)},
      {"the person presses Escape",
       [](PrintersRoad& t, const std::string&) -> std::optional<RoadOutcome> {
         t.driver->key(kavo_ui::KeyCode::Escape);
         return std::nullopt;
       },
       RoadOutcome::Kind::failed,
       std::string(printer_text::removal_not_confirmed)},
      {"another section is selected",
       [](PrintersRoad& t, const std::string&) -> std::optional<RoadOutcome> {
         // Leaving the section closes the pane the request waits in, so the outcome speaks of the
         // closed pane and not of a missing confirmation.
         dynamic_cast<SettingsApp&>(t.driver->root()).select_section(SettingsSection::sound);
         t.driver->run_frame();
         return std::nullopt;
       },
       RoadOutcome::Kind::failed,
       "The Settings pane was closed before the operation finished."},
      {"the agent gives up",
       [](PrintersRoad& t, const std::string& ticket) -> std::optional<RoadOutcome> {
         // True gives the operation up, and this same poll already returns its outcome, so there
         // is nothing left to wait for.
         auto polled = t.road->poll(t.driver->loop(), ticket, true);
         EXPECT_TRUE(polled.has_value());
         return polled.value_or(std::nullopt);
       },
       RoadOutcome::Kind::cancelled,
       std::string(kavo_ui::cancelled_message)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes the default device and opens the window again, so no case sees what the one before it
    // left behind.
    open();
    const auto ticket = start_removal("settings.printer:Home_Inkjet");
    auto outcome = c.act(*this, ticket);
    // The acts of a person return nothing, and their outcome is collected from the ticket here.
    if (!outcome) {
      outcome = outcome_of(ticket);
    }
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, c.kind);
    EXPECT_EQ(outcome->message, c.message);
    EXPECT_EQ(stored_queues(), (std::vector<std::string>{"Office_Laser:0:default", "Home_Inkjet:2"}));
    // Giving up must also withdraw the confirmation from the page. Otherwise a person could still
    // confirm a removal that the agent no longer asks for.
    if (c.kind == RoadOutcome::Kind::cancelled) {
      driver->run_frame();
      driver->pump();
      EXPECT_EQ(queue_buttons("Home_Inkjet"), (std::vector<std::string>{"Make default", "Resume", "Remove…"}));
    }
    // Holds for the case that ends on the Sound section as well: the refresh is accepted with
    // another section on display.
    expect_next_operation_accepted();
  }
}

} // namespace
} // namespace settings::panes
