/*
 * Tests the time calls against a device document kept in a sandbox. A test first writes the
 * document with load, optionally with faults, then calls os_actions::time and compares the answer,
 * the error or the document read back from disk. The clock tests fix the instant with "now", so
 * their expected dates and times do not depend on when they run. Zone data is either what the
 * machine provides or files written under the sandbox and named by "zoneinfo".
 */
#include <os_actions/time.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/temp_dir.hpp>

#include "tzif_fixture.hpp"

#include <gtest/gtest.h>

using sim::Json;

namespace {

class TimeService : public ::testing::Test {
protected:
  // Replaces the whole document, so a loop can call it once per case and nothing from the case
  // before remains. A fault maps the name of a call, such as "time.set_ntp", to the error text it
  // must return.
  void load(const Json& time, const Json& faults = Json::object()) {
    kavo_test::write_file(device_file(), Json{{"time", time}, {"faults", faults}}.dump(2));
  }
  // Parses the file anew at each call, so it shows what a setter really wrote, not what it
  // answered.
  Json stored_time() const { return Json::parse(kavo_test::read_file(device_file()))["time"]; }
  std::filesystem::path device_file() const { return sandbox.state / "kavo" / "device.json"; }

  kavo_test::XdgSandbox sandbox;
};

// The zones stand out of alphabetical order so that sorting is visible. "ntp" and "synchronized"
// disagree on purpose: a status that derived one from the other would fail the first test.
const Json tokyo = {
    {"timezone", "Asia/Tokyo"},
    {"ntp", false},
    {"synchronized", true},
    {"source", "ntp.example"},
    {"timezones", {"Europe/Berlin", "Asia/Tokyo", "UTC"}},
};

} // namespace

TEST_F(TimeService, ReportsAndChangesTheDevicesClockSettings) {
  load(tokyo);
  auto status = os_actions::time::get_time_sync_status();
  EXPECT_EQ(status.timezone, "Asia/Tokyo");
  EXPECT_EQ(status.source, "ntp.example");
  EXPECT_EQ(status.ntp, false);
  EXPECT_EQ(status.synchronized, true);
  // Sorted by name, although the document lists Europe/Berlin first.
  EXPECT_EQ(os_actions::time::list_timezones().value(),
            (std::vector<std::string>{"Asia/Tokyo", "Europe/Berlin", "UTC"}));

  ASSERT_TRUE(os_actions::time::set_ntp(true));
  ASSERT_TRUE(os_actions::time::set_timezone("Europe/Berlin"));
  EXPECT_EQ(stored_time()["ntp"], true);
  EXPECT_EQ(stored_time()["timezone"], "Europe/Berlin");
  EXPECT_EQ(os_actions::time::get_ntp().value(), true);
}

TEST_F(TimeService, TheClockIsSynchronizedExactlyWhileNetworkTimeIsOn) {
  load(tokyo);
  // The first round sets ntp to the false it already has, while "synchronized" is still true in
  // the document. It must turn false all the same, so the setter cannot skip its work when ntp is
  // unchanged.
  for (bool enabled : {false, true, false}) {
    ASSERT_TRUE(os_actions::time::set_ntp(enabled));
    auto status = os_actions::time::get_time_sync_status();
    EXPECT_EQ(status.ntp, enabled);
    EXPECT_EQ(status.synchronized, enabled);
  }
  EXPECT_EQ(stored_time()["source"], "ntp.example") << "the source stays";
}

TEST_F(TimeService, RefusesAZoneItDoesNotAccept) {
  load(tokyo);
  auto refused = os_actions::time::set_timezone("Mars/Olympus_Mons");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "invalid or not installed time zone \"Mars/Olympus_Mons\"");
  EXPECT_EQ(stored_time()["timezone"], "Asia/Tokyo");
}

TEST_F(TimeService, InjectedFailuresAreTheErrorsOfTheCalls) {
  load(tokyo,
       {{"time.set_timezone", "Access denied: interactive authentication required"},
        {"time.set_ntp", "NTP not supported"},
        {"time.list_timezones", "Failed to read list of time zones"}});
  EXPECT_EQ(os_actions::time::set_timezone("UTC").error(), "Access denied: interactive authentication required");
  EXPECT_EQ(os_actions::time::set_ntp(true).error(), "NTP not supported");
  EXPECT_EQ(os_actions::time::list_timezones().error(), "Failed to read list of time zones");
  // Comparing the whole object also catches a refused call that wrote part of its change.
  EXPECT_EQ(stored_time(), tokyo);
}

TEST_F(TimeService, AnUnavailableServiceFailsEveryCall) {
  // A copy, because the other tests load the same constant.
  auto time = tokyo;
  time["available"] = false;
  load(time);
  const std::string text = "the time service is not available";
  EXPECT_EQ(os_actions::time::set_ntp(true).error(), text);
  EXPECT_EQ(os_actions::time::get_ntp().error(), text);
  EXPECT_EQ(os_actions::time::list_timezones().error(), text);
  EXPECT_EQ(os_actions::time::set_timezone("UTC").error(), text);
  auto status = os_actions::time::get_time_sync_status();
  // The status call has no error to return, so an unavailable service shows as four empty
  // optionals. An empty ntp is not the same as an ntp that is off.
  EXPECT_FALSE(status.timezone || status.source || status.ntp || status.synchronized);
}

TEST_F(TimeService, WithoutAListTheZonesComeFromTheTzdataOfTheDevice) {
  // Zones and links are given in both the short and the long spelling (Z and Zone, L and Link). A
  // link's own name is its last field, so "L Asia/Tokyo Japan" adds Japan. The comment, the rule
  // line and the continuation line "1 c CE%sT" must add no name.
  kavo_test::write_file(sandbox.dir / "zoneinfo" / "tzdata.zi",
                        "# version 2024a\n"
                        "R E 1981 ma - Mar lastSu 1u 1 S\n"
                        "Z Europe/Paris 0:9:21 - LMT 1891 Mar 16\n"
                        "1 c CE%sT\n"
                        "Z Asia/Tokyo 9:18:59 - LMT 1887 D 31 15u\n"
                        "L Europe/Paris Europe/Monaco\n"
                        "Zone Etc/UTC 0 - UTC\n"
                        "Link Etc/UTC UTC\n"
                        "L Asia/Tokyo Japan\n");
  // There is no "timezones" key here, which is what sends list_timezones to tzdata.zi.
  load({{"timezone", "Asia/Tokyo"}, {"zoneinfo", (sandbox.dir / "zoneinfo").string()}});
  EXPECT_EQ(os_actions::time::list_timezones().value(),
            (std::vector<std::string>{"Asia/Tokyo", "Etc/UTC", "Europe/Monaco", "Europe/Paris", "Japan", "UTC"}));

  load({{"zoneinfo", (sandbox.dir / "missing").string()}});
  EXPECT_EQ(os_actions::time::list_timezones().error(),
            "the time zone list cannot be read from " + (sandbox.dir / "missing" / "tzdata.zi").string());
}

TEST_F(TimeService, TheClockReadsInTheDevicesZone) {
  // 2026-12-12 13:05:00 UTC.
  const double instant = 1797080700;
  struct Case {
    std::string zone;
    std::string date;
    std::string h24;
    std::string h12;
  };
  // At 13:05 UTC, Kiritimati at +14 reaches 27:05, which is 03:05 on the 13th. Pago Pago at -11
  // reads 02:05 on the same day. The 24-hour form pads the hour with a zero and the 12-hour form
  // does not: 02:05 against 2:05 AM.
  const std::vector<Case> cases = {
      {"Europe/Amsterdam", "Saturday 12 December 2026", "14:05", "2:05 PM"},
      {"Asia/Tokyo", "Saturday 12 December 2026", "22:05", "10:05 PM"},
      {"Pacific/Pago_Pago", "Saturday 12 December 2026", "02:05", "2:05 AM"},
      {"Pacific/Kiritimati", "Sunday 13 December 2026", "03:05", "3:05 AM"},
  };
  for (const auto& c : cases) {
    load({{"timezone", c.zone}, {"now", instant}});
    EXPECT_EQ(os_actions::time::now_date().value(), c.date) << c.zone;
    EXPECT_EQ(os_actions::time::now_clock(true).value(), c.h24) << c.zone;
    EXPECT_EQ(os_actions::time::now_clock(false).value(), c.h12) << c.zone;
  }
}

TEST_F(TimeService, TheClockFailsWithTheService) {
  load({{"timezone", "UTC"}, {"available", false}});
  EXPECT_EQ(os_actions::time::now_date().error(), "the time service is not available");
  EXPECT_EQ(os_actions::time::now_clock(true).error(), "the time service is not available");
}

TEST_F(TimeService, TheClockReadsTheZoneFileOfTheDevicesFolder) {
  // 2026-12-12 13:05:00 UTC.
  const double instant = 1797080700;
  struct Case {
    std::string name;
    std::string rule;
    std::string date;
    std::string h24;
    std::string h12;
  };
  // The sign in a rule is the reverse of the offset: "<-14>14" is 14 hours behind UTC, so 13:05
  // becomes 23:05 the day before. "<+1055>-10:55" gives exactly 24:00, which must read as 00:00 of
  // the next day and as 12:00 AM.
  const std::vector<Case> cases = {
      {"the day before", "<-14>14", "Friday 11 December 2026", "23:05", "11:05 PM"},
      {"minutes of the offset", "<+1045>-10:45", "Saturday 12 December 2026", "23:50", "11:50 PM"},
      {"midnight", "<+1055>-10:55", "Sunday 13 December 2026", "00:00", "12:00 AM"},
      {"noon", "<-0105>1:05", "Saturday 12 December 2026", "12:00", "12:00 PM"},
  };
  const auto zoneinfo = sandbox.dir / "zoneinfo";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With one type at offset 0 and no transitions, the footer rule alone decides the time. The
    // same file is overwritten for each case, so a zone remembered from the previous round would
    // fail here.
    kavo_test::write_file(zoneinfo / "Test" / "Zone", kavo_test::bytes_of({'2', {{0, 0}}, {}, c.rule}));
    load({{"timezone", "Test/Zone"}, {"zoneinfo", zoneinfo.string()}, {"now", instant}});
    EXPECT_EQ(os_actions::time::now_date().value(), c.date);
    EXPECT_EQ(os_actions::time::now_clock(true).value(), c.h24);
    EXPECT_EQ(os_actions::time::now_clock(false).value(), c.h12);
  }
  load({{"timezone", "Nowhere/Zone"}, {"zoneinfo", zoneinfo.string()}, {"now", instant}});
  EXPECT_EQ(os_actions::time::now_clock(false).value(), "1:05 PM") << "an unknown zone reads as UTC";
}

TEST_F(TimeService, TheClockStandsWhereTheDeviceSaysWithinTheYearsItCanShow) {
  struct Case {
    std::string name;
    double now;
    std::string date;
    std::string h24;
  };
  // Half a second before the epoch must round down to 23:59:59. Cutting the fraction off would
  // give 00:00 on 1 January 1970.
  const std::vector<Case> cases = {
      {"a fraction of a second before the epoch", -0.5, "Wednesday 31 December 1969", "23:59"},
      {"the first instant of year 1", -62135596800.0, "Monday 1 January 1", "00:00"},
      {"the last instant of year 9999", 253402300799.0, "Friday 31 December 9999", "23:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load({{"timezone", "UTC"}, {"now", c.now}});
    EXPECT_EQ(os_actions::time::now_date().value(), c.date);
    EXPECT_EQ(os_actions::time::now_clock(true).value(), c.h24);
  }
  const std::string outside = "the clock cannot be formatted: the device's clock stands outside the years 1 to 9999";
  // The first two values lie one second outside either end. 1e300 fits no 64-bit integer, so the
  // range has to be checked before the double is converted.
  for (double now : {-62135596801.0, 253402300800.0, 1e300}) {
    load({{"timezone", "UTC"}, {"now", now}});
    EXPECT_EQ(os_actions::time::now_date().error(), outside) << now;
    EXPECT_EQ(os_actions::time::now_clock(false).error(), outside) << now;
  }
}
