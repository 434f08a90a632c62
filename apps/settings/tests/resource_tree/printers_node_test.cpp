/*
 * Checks the printers section at two levels. The first test goes through section_resource with a
 * device description written into a sandbox and looks at the actions of the section itself. The
 * others call printers_section directly with ready-made queue and job lists, or with an error in
 * place of a list, so queue and job nodes can be tested without a print service. Small helpers
 * build those lists and read back the child ids, whose order is part of what is checked.
 */
#include "resource_tree/section_resource.hpp"
#include "section_nodes/printers_resource.hpp"
#include "section_nodes/section_nodes.hpp"

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settings;

TEST(PrintersSection, RefreshAndDiscoverAreOfferedWhetherOrNotPrintingAnswers) {
  // One description says nothing about printers and the other marks them as unavailable; both have
  // to give the same three actions.
  for (const std::string device : {R"({})", R"({"printers": {"available": false}})"}) {
    SCOPED_TRACE(device);
    // A new sandbox for each round keeps the first description out of the second, and the
    // description has to be written before the section is built.
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, device);
    kavo_ui::StateDocument document;
    SettingsPrefs prefs;
    std::vector<accounts::Account> accounts;
    KeyboardLayoutCatalog keyboard_layouts;
    const auto node =
        section_resource(SettingsSection::printers, SectionSources{document, prefs, accounts, keyboard_layouts});
    EXPECT_EQ(node.id, "settings.section:printers");
    std::vector<std::string> ids;
    for (const auto& spec : node.actions) {
      ids.push_back(spec.id);
    }
    // An ASSERT, since the lines below index actions 1 and 2.
    ASSERT_EQ(ids, (std::vector<std::string>{"open", "refresh", "discover"}));
    EXPECT_EQ(node.actions[1].label, "Refresh printers");
    EXPECT_EQ(node.actions[2].label, "Find network printers");
    for (std::size_t index = 1; index < 3; ++index) {
      EXPECT_EQ(node.actions[index].contract.tags, (std::vector<std::string>{"device-local", "printers"}));
      EXPECT_EQ(node.actions[index].mode, kavo_actions::mode_effect);
      EXPECT_FALSE(node.actions[index].is_destructive);
    }
    // An operation without fields is encoded as a bare JSON string, so the quotes belong to the
    // payload. Operations with fields are objects instead, as in
    // {"Remove":{"name":"Office_Laser"}}.
    EXPECT_EQ(node.actions[1].encode(kavo_actions::ActionArgs{}),
              (kavo_actions::EncodedAction{"settings.printer-operation", R"("Refresh")"}));
  }
}

namespace printing = os_actions::printing;

// Sets only the name and the state; the other fields of a queue keep their defaults. The result
// can be passed to printers_section where an std::unexpected would stand for a failed listing.
std::vector<printing::PrintQueue> queues_of(std::vector<std::pair<std::string, printing::QueueState>> entries) {
  std::vector<printing::PrintQueue> queues;
  for (auto& [name, state] : entries) {
    printing::PrintQueue queue;
    queue.name = name;
    queue.state = state;
    queues.push_back(std::move(queue));
  }
  return queues;
}

// A job made here has an id and nothing else, which is why its node is later expected to have the
// id as its title.
std::vector<printing::PrintJob> jobs_of(std::vector<std::string> ids) {
  std::vector<printing::PrintJob> jobs;
  for (auto& id : ids) {
    printing::PrintJob job;
    job.id = id;
    jobs.push_back(std::move(job));
  }
  return jobs;
}

std::vector<std::string> child_ids(const kavo_actions::Resource& node) {
  std::vector<std::string> ids;
  for (const auto& child : node.children) {
    ids.push_back(child.id);
  }
  return ids;
}

TEST(PrintersSection, QueueNodesComeBeforeJobNodesWithTheirActions) {
  const auto node = printers_section(
      queues_of({{"Office_Laser", printing::QueueState::ready}, {"Home Inkjet", printing::QueueState::paused}}),
      jobs_of({"42", "43", "7"}));
  // Both lists keep their input order: "Office_Laser" stays ahead of "Home Inkjet" and job 7 stays
  // last, so nothing is sorted by name or number. The space in "Home Inkjet" goes into the id
  // unchanged.
  ASSERT_EQ(child_ids(node),
            (std::vector<std::string>{"settings.printer:Office_Laser",
                                      "settings.printer:Home Inkjet",
                                      "settings.print-job:42",
                                      "settings.print-job:43",
                                      "settings.print-job:7"}));
  struct Expected {
    std::string id;
    std::string label;
    std::string operation;
    bool destructive;
  };
  // The ASSERT inside needs a lambda that returns void, and it leaves only the lambda: after a
  // wrong action count the test still goes on to the next child.
  auto check = [](const kavo_actions::Resource& child,
                  const std::vector<Expected>& expected,
                  const std::vector<std::string>& tags) {
    SCOPED_TRACE(child.id);
    ASSERT_EQ(child.actions.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
      const auto& action = child.actions[index];
      EXPECT_EQ(action.id, expected[index].id);
      EXPECT_EQ(action.label, expected[index].label);
      EXPECT_EQ(action.is_destructive, expected[index].destructive);
      EXPECT_EQ(action.contract.tags, tags);
      EXPECT_EQ(action.encode(kavo_actions::ActionArgs{}),
                (kavo_actions::EncodedAction{"settings.printer-operation", expected[index].operation}));
    }
  };
  // Queue and job actions carry the two tags of the section's own actions plus a third that tells
  // a queue from a job.
  const std::vector<std::string> queue_tags = {"device-local", "printers", "live-queue"};
  const std::vector<std::string> job_tags = {"device-local", "printers", "live-job"};
  EXPECT_EQ(node.children[0].type, "settings.printer");
  EXPECT_EQ(node.children[0].title, "Office_Laser");
  // A ready queue offers "pause", which encodes enabled as false. The paused queue below has
  // "enable" in the same place, with enabled as true, so the second action follows the state of
  // the queue.
  check(node.children[0],
        {{"set-default", "Set as default printer", R"({"SetDefault":{"name":"Office_Laser"}})", false},
         {"pause", "Pause printer", R"({"SetEnabled":{"name":"Office_Laser","enabled":false}})", false},
         {"remove", "Remove printer", R"({"Remove":{"name":"Office_Laser"}})", true}},
        queue_tags);
  check(node.children[1],
        {{"set-default", "Set as default printer", R"({"SetDefault":{"name":"Home Inkjet"}})", false},
         {"enable", "Enable printer", R"({"SetEnabled":{"name":"Home Inkjet","enabled":true}})", false},
         {"remove", "Remove printer", R"({"Remove":{"name":"Home Inkjet"}})", true}},
        queue_tags);
  EXPECT_EQ(node.children[2].type, "settings.print-job");
  EXPECT_EQ(node.children[2].title, "42");
  // Neither job action counts as destructive, not even "cancel"; among the queue actions only
  // "remove" does.
  check(node.children[2],
        {{"cancel", "Cancel print job", R"({"CancelJob":{"id":"42"}})", false},
         {"retry", "Retry print job", R"({"RetryJob":{"id":"42"}})", false}},
        job_tags);
}

TEST(PrintersSection, AFailingListOnlyLosesItsOwnNodesAndEachListIsCapped) {
  std::vector<std::pair<std::string, printing::QueueState>> many;
  for (int index = 0; index < 300; ++index) {
    many.emplace_back("Q" + std::to_string(index), printing::QueueState::ready);
  }
  // 300 queues go in and the last one kept is Q255, so the first 256 survive. The failed job list
  // adds no child of its own, otherwise the count would be above max_live_nodes.
  const auto capped = printers_section(queues_of(many), std::unexpected(std::string("cups: forbidden")));
  ASSERT_EQ(capped.children.size(), max_live_nodes);
  EXPECT_EQ(capped.children.back().id, "settings.printer:Q255");
  ASSERT_NE(capped.find_action("refresh"), nullptr);

  // The reverse case: the queue listing fails, both jobs are still published, and the section
  // keeps its own actions.
  const auto jobs_only = printers_section(std::unexpected(std::string("cups: forbidden")), jobs_of({"1", "2"}));
  EXPECT_EQ(child_ids(jobs_only), (std::vector<std::string>{"settings.print-job:1", "settings.print-job:2"}));
  ASSERT_NE(jobs_only.find_action("discover"), nullptr);
}

} // namespace
