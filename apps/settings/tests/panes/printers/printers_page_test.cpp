// What the Printers page shows: the ids of its buttons, the queue and job
// rows, the size texts and the cards, built from the pane's fields.

#include "printers_fixture.hpp"

#include "panes/printers/print_job_row.hpp"
#include "panes/printers/printer_ids.hpp"
#include "panes/printers/printer_queue_row.hpp"

#include <kavo_ui/widgets/badge.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>

#include <gtest/gtest.h>

namespace settings::panes::testing {
namespace {

using printing::JobState;
using printing::QueueState;

// Checks what the page and its rows show by building widgets and reading back their labels, ids,
// titles and texts. Most tests call the row and text functions directly on hand-made queues and
// jobs, with no pane involved. The last two open a whole pane over the scripted service and
// rebuild the page after each step, since a page already built keeps the state it was built from.
// The small collectors at the top turn a widget tree into plain lists, so order and count are
// compared along with the words.
std::vector<std::string> button_labels(kavo_ui::Widget& widget) {
  std::vector<std::string> labels;
  for (const auto* button : kavo_test::find_all<kavo_ui::Button>(widget)) {
    labels.push_back(button->label());
  }
  return labels;
}

// Also checks each button it passes: a press is stored under the state key, so a key that differed
// from the id would leave the press where nobody looks for that id. A button without an id adds an
// empty string, which keeps the list as long as the row's buttons.
std::vector<std::string> button_ids(kavo_ui::Widget& widget) {
  std::vector<std::string> out;
  for (const auto* button : kavo_test::find_all<kavo_ui::Button>(widget)) {
    out.push_back(button->id().value_or(""));
    EXPECT_EQ(button->state_key(), button->id()) << "a press is recorded under the button's own id";
  }
  return out;
}

std::vector<std::string> card_titles(kavo_ui::Widget& widget) {
  std::vector<std::string> titles;
  for (const auto* card : kavo_test::find_all<kavo_ui::Card>(widget)) {
    titles.push_back(card->title().value_or(""));
  }
  return titles;
}

TEST(PrinterIds, SegmentsAndItemIds) {
  EXPECT_EQ(control_id_segment("Office Laser-2"), "office_laser_2");
  // In UTF-8 this letter takes two bytes and the emoji below takes four, yet each becomes a single
  // underscore, so the replacement does not go byte by byte.
  EXPECT_EQ(control_id_segment("é"), "_");
  EXPECT_EQ(control_id_segment("a😀b"), "a_b");
  EXPECT_EQ(printer_control_id("default", "hp"), "settings.printers.default.hp");
  EXPECT_EQ(job_control_id("cancel", "42"), "settings.printers.job.cancel.42");
  // A segment that is not the name itself carries the name's hash.
  EXPECT_EQ(printer_control_id("default", "Office Laser-2").substr(0, 41), "settings.printers.default.office_laser_2-");
  // The prefix "settings.printers.default." has 26 characters, "office_laser_2" has 14 and the
  // dash 1, which makes 41; the hash adds 16. The name "hp" above equals its own segment and so
  // carries no hash.
  EXPECT_EQ(printer_control_id("default", "Office Laser-2").size(), 41U + 16U);
}

TEST(PrinterIds, NamesThatReadAlikeGetDifferentIdsInEveryButton) {
  auto first = printer_queue_row(queue_named("Office_Laser-2"), false);
  auto second = printer_queue_row(queue_named("office_laser_2"), false);
  auto first_confirm = printer_queue_row(queue_named("Office_Laser-2"), true);
  auto second_confirm = printer_queue_row(queue_named("office_laser_2"), true);
  auto a = button_ids(*first);
  auto b = button_ids(*second);
  // A row shows its confirm button only while it is confirming, so that id comes from a second
  // row, where it is the last button. With the three ordinary buttons this makes the four ids
  // compared below.
  a.push_back(button_ids(*first_confirm).back());
  b.push_back(button_ids(*second_confirm).back());
  ASSERT_EQ(a.size(), 4U);
  ASSERT_EQ(b.size(), 4U);
  // This name is already its own segment and keeps the plain id. The other name differs from its
  // segment, so its hash is what sets the two apart.
  EXPECT_EQ(b[0], "settings.printers.default.office_laser_2");
  for (std::size_t index = 0; index < a.size(); ++index) {
    EXPECT_NE(a[index], b[index]);
  }
}

TEST(PrintersPage, SizeTexts) {
  // The unit changes at exactly 1048576 bytes; one byte less still reads as 1024 KB. A single byte
  // shows as 1 KB, so only an empty job reads 0 KB. 482113 / 1024 is about 470.8 and shows as 471.
  // The last size does not fit in 32 bits, and it stays in MB: 5000000000 / 1048576 is about
  // 4768.4.
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {1048576, "1.0 MB"},
      {1048575, "1024 KB"},
      {1, "1 KB"},
      {0, "0 KB"},
      {482113, "471 KB"},
      {5000000000, "4768.4 MB"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(job_size_text(bytes), text) << bytes;
  }
}

TEST(PrintersPage, QueueRows) {
  struct Case {
    std::string name;
    printing::PrintQueue queue;
    std::string badge;
    std::vector<std::string> buttons;
    std::string status;
  };
  auto queue = [](QueueState state, bool is_default, bool accepting) {
    auto q = queue_named("Q");
    q.state = state;
    q.is_default = is_default;
    q.accepting_jobs = accepting;
    return q;
  };
  auto with_reasons = queue(QueueState::offline, false, true);
  with_reasons.reasons = {"media-empty", "toner-low"};
  auto with_message = queue(QueueState::printing, true, true);
  with_message.reasons = {"media-empty"};
  with_message.message = "Load paper";
  // A default queue has no "Make default" button, and a paused one offers Resume in place of
  // Pause. In the status text, refusing jobs displaces the default wording, and a message
  // displaces the reasons. Of the two reasons given, the expected text names the first.
  const std::vector<Case> cases = {
      {"a paused default queue",
       queue(QueueState::paused, true, true),
       "Paused",
       {"Resume", "Remove…"},
       "Default · accepting jobs"},
      {"a paused default queue refusing jobs",
       queue(QueueState::paused, true, false),
       "Paused",
       {"Resume", "Remove…"},
       "Not accepting new jobs"},
      {"reasons without a message",
       with_reasons,
       "Offline",
       {"Make default", "Pause", "Remove…"},
       "Configured · media-empty"},
      {"a message before the reasons", with_message, "Printing", {"Pause", "Remove…"}, "Default · Load paper"},
      {"another ready queue",
       queue(QueueState::ready, false, true),
       "Ready",
       {"Make default", "Pause", "Remove…"},
       "Accepting jobs"},
  };
  for (const auto& c : cases) {
    auto row = printer_queue_row(c.queue, false);
    auto* badge = kavo_test::find_widget<kavo_ui::Badge>(*row);
    ASSERT_NE(badge, nullptr) << c.name;
    EXPECT_EQ(badge->text(), c.badge) << c.name;
    EXPECT_EQ(button_labels(*row), c.buttons) << c.name;
    EXPECT_TRUE(kavo_test::shows(kavo_test::page_texts(*row), c.status)) << c.name;
  }
  EXPECT_EQ(queue_state_tone(QueueState::paused), 2);
  EXPECT_EQ(queue_state_tone(QueueState::ready), 0);

  // The queue is a default one, so there is no "Make default" button and the two confirmation
  // buttons are the whole row.
  auto confirming = printer_queue_row(queue(QueueState::ready, true, true), true);
  EXPECT_EQ(button_labels(*confirming), (std::vector<std::string>{"Cancel", "Remove printer"}))
      << "its Cancel stands in the place of Pause, so nothing moves";
}

TEST(PrintersPage, SupplyLines) {
  // One queue is filled in step by step, so each check relies on the fields set before it.
  auto q = queue_named("Q");
  EXPECT_EQ(queue_supplies_text(q), "Live IPP details unavailable");
  q.live_details = true;
  EXPECT_EQ(queue_supplies_text(q), "Supply levels not reported by this printer");
  // A list that is set but empty means that nothing is installed, which reads differently from a
  // list that was never set.
  q.supplies = std::vector<printing::PrinterSupply>{};
  EXPECT_EQ(queue_supplies_text(q), "Supplies: none installed");
  q.supplies = std::vector<printing::PrinterSupply>{{"Black ink", 22}, {"Waste", std::nullopt}};
  EXPECT_EQ(queue_supplies_text(q), "Supplies: Black ink 22% · Waste — level not reported");
}

TEST(PrintersPage, JobRows) {
  struct Case {
    std::optional<JobState> state;
    std::vector<std::string> buttons;
  };
  // A stopped job can be both retried and cancelled, a failed one only retried. A job with no
  // state can still be cancelled, while one whose state was not recognised offers nothing.
  const std::vector<Case> cases = {
      {JobState::stopped, {"Retry", "Cancel"}},
      {JobState::completed, {}},
      {JobState::unrecognised, {}},
      {JobState::failed, {"Retry"}},
      {JobState::held, {"Cancel"}},
      {std::nullopt, {"Cancel"}},
  };
  for (const auto& c : cases) {
    auto job = job_numbered("7");
    job.state = c.state;
    auto row = print_job_row(job);
    EXPECT_EQ(button_labels(*row), c.buttons) << job_state_label(c.state);
  }

  auto printing_job = job_numbered("7");
  printing_job.state = JobState::printing;
  printing_job.impressions_completed = 3;
  printing_job.impressions_total = 10;
  EXPECT_EQ(job_progress_text(printing_job), "Printing · 3 of 10 impressions · 30%");
  // With a total of zero there is nothing to take a share of, so the text falls back to the plain
  // count. The reason is added at the end.
  printing_job.impressions_total = 0;
  printing_job.reasons = {"job-printing"};
  EXPECT_EQ(job_progress_text(printing_job), "Printing · 3 impressions completed · job-printing");
  // State and progress each have their own wording for a missing value, and the reason is still
  // shown after them.
  printing_job.impressions_completed.reset();
  printing_job.state.reset();
  EXPECT_EQ(job_progress_text(printing_job), "State not reported · Page progress not reported · job-printing");
}

TEST(PrintersPage, CardsInOrderWithTheProblemFirst) {
  PrintersWorld world;
  world.open();
  auto page = world.pane.fresh_page();
  EXPECT_EQ(card_titles(*page), (std::vector<std::string>{"Printers", "Nearby", "Current activity", "Scanners"}));

  world.script->jobs = std::unexpected("E");
  // The refresh press starts a poll without the clock being moved, so the failed job read arrives
  // with the next answer.
  world.press(refresh_printers_id);
  world.sync();
  world.answer();
  page = world.pane.fresh_page();
  auto titles = card_titles(*page);
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.front(), "Printer needs attention");
  auto texts = kavo_test::page_texts(*page);
  // The error is prefixed with the list it came from and is the second text on the page.
  EXPECT_EQ(texts.at(1), "Jobs: E");
}

TEST(PrintersPage, TheNearbyCaptionFollowsTheSearch) {
  const std::string searching = "Looking for AirPrint/Mopria-compatible IPP printers…";
  const std::string driverless_only =
      "Only driverless IPP printers are offered automatically; legacy drivers are never downloaded silently.";
  PrintersWorld world;
  world.open();
  EXPECT_TRUE(kavo_test::shows(world.page(), driverless_only));
  EXPECT_TRUE(kavo_test::shows(world.page(), "Find printers"));

  // Holding the search open keeps the pane in its searching state while the page is checked.
  world.script->discovery_gate = std::make_shared<std::latch>(1);
  world.press(discover_printers_id);
  world.sync();
  EXPECT_TRUE(kavo_test::shows(world.page(), searching));
  EXPECT_TRUE(kavo_test::shows(world.page(), "Searching…"));
  EXPECT_FALSE(kavo_test::shows(world.page(), driverless_only));

  // The search must be let go before answer(), which waits for the worker's wake.
  world.script->discovery_gate->count_down();
  world.answer();
  EXPECT_TRUE(kavo_test::shows(world.page(), driverless_only));
  EXPECT_FALSE(kavo_test::shows(world.page(), searching));
}

} // namespace
} // namespace settings::panes::testing
