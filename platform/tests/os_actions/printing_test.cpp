#include <os_actions/printing.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

using namespace os_actions::printing;
using sim::Json;

TEST(Printing, ReadsQueuesAndJobsWithTheirStates) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(
      sandbox,
      Json{{"printers",
            {{"queues",
              {{{"name", "Laser"},
                {"state", "paused"},
                {"is_default", true},
                {"reasons", {"paused", 7}},
                {"supplies", {{{"name", "Toner"}, {"level", 12}}, {{"name", "Drum"}}}}},
               {{"name", "Inkjet"}, {"state", "offline"}, {"accepting_jobs", false}, {"message", "Unplugged"}},
               {{"name", "Plotter"}}}},
             {"jobs",
              {{{"id", "7"},
                {"name", "a.pdf"},
                {"user", "sam"},
                {"printer", "Laser"},
                {"state", "held"},
                {"size_bytes", 5000000000LL},
                {"impressions_total", 4}},
               {{"id", "8"}}}}}}}
          .dump());

  auto queues = os_actions::printing::queues();
  ASSERT_TRUE(queues) << queues.error();
  ASSERT_EQ(queues->size(), 3U);
  EXPECT_EQ((*queues)[0],
            (PrintQueue{"Laser",
                        {"paused"},
                        std::vector<PrinterSupply>{{"Toner", 12}, {"Drum", {}}},
                        false,
                        {},
                        true,
                        true,
                        QueueState::paused}));
  EXPECT_EQ(static_cast<int>((*queues)[0].state), 2);
  EXPECT_EQ((*queues)[1].state, QueueState::offline);
  EXPECT_FALSE((*queues)[1].accepting_jobs);
  EXPECT_EQ((*queues)[1].message, "Unplugged");
  EXPECT_EQ((*queues)[2].state, QueueState::ready);
  EXPECT_FALSE((*queues)[2].supplies);

  auto jobs = os_actions::printing::jobs();
  ASSERT_TRUE(jobs) << jobs.error();
  EXPECT_EQ(*jobs,
            (std::vector<PrintJob>{{"7", "a.pdf", "sam", "Laser", {}, {}, 4, 5000000000ULL, JobState::held},
                                   {"8", "", "", "", {}, {}, {}, 0, {}}}));
}

TEST(Printing, FailsWithTheServicesTextOrOnABrokenList) {
  struct Case {
    std::string name;
    Json document;
    std::string queues_error;
    std::string jobs_error;
  };
  const std::vector<Case> cases = {
      {"scripted failures",
       {{"printers", Json::object()},
        {"faults", {{"printers.queues", "cups: server-error-busy"}, {"printers.jobs", "cups: forbidden"}}}},
       "cups: server-error-busy",
       "cups: forbidden"},
      {"an unavailable service",
       {{"printers", {{"available", false}}}},
       "the printers service is not available",
       "the printers service is not available"},
      {"an unknown state",
       {{"printers",
         {{"queues", {{{"name", "Laser"}, {"state", "jammed"}}}}, {"jobs", {{{"id", "1"}, {"state", "lost"}}}}}}},
       "the printers service's queue list is malformed",
       "the printers service's job list is malformed"},
  };
  for (const auto& c : cases) {
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, c.document.dump());
    EXPECT_EQ(os_actions::printing::queues(), std::unexpected(c.queues_error)) << c.name;
    EXPECT_EQ(os_actions::printing::jobs(), std::unexpected(c.jobs_error)) << c.name;
  }
}

TEST(Printing, TheBuiltInLaptopHasAPausedQueueAndJobs) {
  kavo_test::XdgSandbox sandbox;
  auto queues = os_actions::printing::queues();
  auto jobs = os_actions::printing::jobs();
  ASSERT_TRUE(queues && jobs);
  EXPECT_TRUE(std::ranges::any_of(*queues, [](const PrintQueue& q) { return q.state == QueueState::paused; }));
  EXPECT_TRUE(std::ranges::any_of(*queues, [](const PrintQueue& q) { return q.state != QueueState::paused; }));
  EXPECT_FALSE(jobs->empty());
}

TEST(Printing, ReadsDiscoveredPrintersAndScannersAndTheirFaults) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox,
                          Json{{"printers",
                                {{"discovered",
                                  {{{"id", "ipps://lobby.local/"}, {"name", "Lobby"}, {"info", "colour"}},
                                   {{"id", "ipp://hall.local/"}, {"name", "Hall"}}}},
                                 {"scanners", {{{"device", "airscan:e0:Lobby"}, {"name", "Lobby scanner"}}}}}}}
                              .dump());
  EXPECT_EQ(discover_driverless(),
            (std::vector<DiscoveredPrinter>{{"ipps://lobby.local/", "Lobby", "colour"},
                                            {"ipp://hall.local/", "Hall", std::nullopt}}));
  EXPECT_EQ(scanners(), (std::vector<Scanner>{{"airscan:e0:Lobby", "Lobby scanner"}}));

  kavo_test::write_device(sandbox,
                          Json{{"printers", {{"scanners", {{{"name", "no device"}}}}}},
                               {"faults", {{"printers.discover_driverless", "avahi: timeout"}}}}
                              .dump());
  EXPECT_EQ(discover_driverless(), std::unexpected(std::string("avahi: timeout")));
  EXPECT_EQ(scanners(), std::unexpected(std::string("the printers service's scanner list is malformed")));
}

TEST(Printing, ProgressIsTheShareOfImpressionsDone) {
  struct Case {
    std::optional<std::uint32_t> completed;
    std::optional<std::uint32_t> total;
    std::optional<std::uint8_t> percent;
  };
  const std::vector<Case> cases = {
      {3, 12, 25},
      {3, 10, 30},
      {0, 4, 0},
      {12, 12, 100},
      {15, 12, 100},
      {3, 0, {}},
      {3, {}, {}},
      {{}, 12, {}},
  };
  for (const auto& c : cases) {
    PrintJob job;
    job.impressions_completed = c.completed;
    job.impressions_total = c.total;
    EXPECT_EQ(job.progress_percent(), c.percent) << c.completed.value_or(999) << " of " << c.total.value_or(999);
  }
}
