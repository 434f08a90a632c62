#pragma once
// The Settings window on the test driver with the Storage section open on a
// fixture device, the application's cells at hand. The pane's workers are
// held until the test runs them; its synced storage is the device's service
// or the test's own.

#include "app/launch_description.hpp"
#include "app/pane_factory.hpp"
#include "app/settings_app.hpp"
#include "operations/operation_text.hpp"
#include "panes/storage/storage_pane.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/recorded_status.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes::storage_test {

using Json = nlohmann::ordered_json;

// Three applications and a cache directory of three items.
inline Json fixture_storage() {
  return Json::parse(R"({
    "apps": [
      {"name": "Browser", "bytes": 412300000, "category": "installed_apps"},
      {"name": "Mail archive", "bytes": 2264000000, "category": "app_data"},
      {"name": "Notes", "bytes": 3150000, "category": "app_data"}],
    "unavailable_categories": [],
    "cache": {"directory": "/home/alex/.cache/kavo", "items": [
      {"path": "/home/alex/.cache/kavo/browser", "bytes": 300000},
      {"path": "/home/alex/.cache/kavo/photos/thumbnails", "bytes": 1250},
      {"path": "/home/alex/.cache/kavo/mail", "bytes": 999}]}})");
}

class StorageWindow : public kavo_test::SectionWindow {
protected:
  // Writes the device (none: the built-in one) and shows Storage.
  void open(std::optional<Json> device = std::nullopt) {
    if (device) {
      kavo_test::write_device(sandbox, device->dump(2));
    }
    auto shared = cells;
    auto pane_access = access;
    auto pane_workers = held;
    auto storage_pane = [shared, pane_access, pane_workers](SettingsSection, const PaneCells& given) {
      *shared = given;
      auto built = pane_access ? StoragePane(*pane_access) : StoragePane();
      built.use_workers(WorkerStarter::holding(pane_workers));
      return kavo_ui::boxed(
          std::move(built).with_requests(given.device_local_requests).with_status(given.held_operations));
    };
    open_section(SettingsSection::storage,
                 settings_launch_description(replacing_pane(SettingsSection::storage, storage_pane)),
                 kavo_test::window_of(kavo_ui::SurfaceSize{1280, 1800, 1.0}));
    driver->pump();
  }

  // Runs the workers the pane started and the frames their answers bring.
  void settle() {
    while (held->run_all() > 0) {
      driver->pump();
    }
    driver->pump();
  }

  kavo_test::RecordedStatus& status() {
    recorded.records = cells->value().held_operations;
    return recorded;
  }
  DeviceLocalRequestCell& requests() { return cells->value().device_local_requests; }
  StoragePane& pane() { return *kavo_test::find_widget<StoragePane>(driver->root()); }
  std::vector<std::string> page() { return kavo_test::page_texts(pane()); }
  bool shows(std::string_view text) { return kavo_test::shows(page(), text); }

  // The text that follows `label` on the page: a value row's value.
  std::string value_of(std::string_view label) {
    auto texts = page();
    auto found = std::find(texts.begin(), texts.end(), label);
    return found == texts.end() || std::next(found) == texts.end() ? "" : *std::next(found);
  }

  // The texts of the card with the title, its title first; none without one.
  std::vector<std::string> card_texts(std::string_view title) {
    for (auto* card : kavo_test::find_all<kavo_ui::Card>(pane())) {
      if (card->title() == title) {
        return kavo_test::page_texts(*card);
      }
    }
    return {};
  }
  // The titles of the page's cards, in order.
  std::vector<std::string> cards() {
    std::vector<std::string> titles;
    for (auto* card : kavo_test::find_all<kavo_ui::Card>(pane())) {
      if (card->title()) {
        titles.push_back(*card->title());
      }
    }
    return titles;
  }

  // The operation run on the root as the runner gets it from an agent, with
  // the pane's held workers run between frames; its end as a text.
  std::string run(const StorageOperation& operation) {
    auto encoded = encoded_action(storage_operation::kind, operation);
    EXPECT_TRUE(encoded);
    auto ticket = kavo_ui::testing::Driver::ticket(++tickets);
    auto started = driver->start(ticket, kavo_ui::OperationClass::Effect, encoded->operation_type, encoded->payload);
    if (started != kavo_ui::StartOutcome::accepted()) {
      return "not accepted";
    }
    driver->run_frame();
    for (int round = 0; round < 8; ++round) {
      if (auto record = driver->poll(ticket)) {
        if (const auto* done = std::get_if<kavo_ui::CompletionRecord::Succeeded>(&record->outcome)) {
          return "succeeded: " + done->output;
        }
        if (const auto* failed = std::get_if<kavo_ui::CompletionRecord::Failed>(&record->outcome)) {
          return "failed: " + failed->message;
        }
        return "ended otherwise";
      }
      settle();
    }
    return "still running";
  }

  // A person's click on one of the page's buttons.
  void click(std::string_view id) {
    auto* button = kavo_test::find_widget<kavo_ui::Button>(pane(), id);
    ASSERT_NE(button, nullptr) << id;
    const auto at = button->get_rect();
    driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
    driver->pump();
  }

  Json device() const { return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox))); }

  kavo_test::XdgSandbox sandbox;
  std::shared_ptr<HeldWorkers> held = std::make_shared<HeldWorkers>();
  // The synced storage the pane reads; none: the device's service.
  std::optional<SyncedStorageAccess> access;
  std::shared_ptr<std::optional<PaneCells>> cells = std::make_shared<std::optional<PaneCells>>();
  kavo_test::RecordedStatus recorded;
  std::uint64_t tickets = 0;
};

} // namespace settings::panes::storage_test
