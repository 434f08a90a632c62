#pragma once
// The Time & Date page of a test's own device, opened in the window through
// the test driver: the device's "time" section with its clock pinned, the
// page's texts read back, and its controls found by id.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "section_list/settings_section.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes::testing {

using Json = nlohmann::json;

// 2026-12-12 13:05:00 UTC: 14:05 in Amsterdam, 22:05 in Tokyo.
inline constexpr double pinned_now = 1797080700;

inline Json time_section() {
  return {{"available", true},
          {"timezone", "Europe/Amsterdam"},
          {"ntp", true},
          {"synchronized", true},
          {"source", "pool.ntp.org"},
          {"timezones", {"Asia/Tokyo", "Europe/Amsterdam", "Europe/Berlin", "UTC"}},
          {"now", pinned_now}};
}

class TimeDateWindow {
public:
  // Writes the device and opens the window on Time & Date.
  void open(const Json& time = time_section(), const Json& faults = Json::object()) {
    kavo_test::write_device(sandbox, Json{{"time", time}, {"faults", faults}}.dump(2));
    auto opened = kavo_ui::testing::Driver::open(settings_launch_description());
    ASSERT_TRUE(opened) << opened.error();
    driver = std::move(*opened);
    app().select_section(SettingsSection::time_date);
    driver->pump();
  }

  SettingsApp& app() { return dynamic_cast<SettingsApp&>(driver->root()); }
  std::vector<std::string> texts() { return kavo_test::page_texts(driver->root(), kavo_test::without_buttons); }
  // The text shown right after the row's label; empty when there is none.
  std::string value_of(std::string_view label) {
    const auto shown = texts();
    const auto found = std::ranges::find(shown, label);
    return found == shown.end() || found + 1 == shown.end() ? std::string() : *(found + 1);
  }
  kavo_ui::Toggle* toggle(std::string_view id) { return kavo_test::find_widget<kavo_ui::Toggle>(driver->root(), id); }
  kavo_ui::Dropdown* zone_selector() {
    return kavo_test::find_widget<kavo_ui::Dropdown>(driver->root(), "time.timezone");
  }
  Json stored_time() const { return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)))["time"]; }

  kavo_test::XdgSandbox sandbox;
  std::unique_ptr<kavo_ui::testing::Driver> driver;
};

} // namespace settings::panes::testing
