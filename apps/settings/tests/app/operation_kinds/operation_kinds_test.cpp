// Every operation kind an agent can ask for, asked with its system service
// held busy while its page goes (another section is shown, the section is
// opened again, or the page is built anew): once the service is let go it
// is answered as what was done, and the system and the stored files agree.
// "The Settings pane was closed before the operation finished." is never the
// answer of a request its page had started.

#include "operation_kinds/operation_kinds.hpp"

#include "actions/section_open.hpp"
#include "app/launch_description.hpp"
#include "app/settings_app.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <os_actions/system_path.hpp>
#include <sim/device_store.hpp>
#include <stored_file/stored_file.hpp>

#include <accounts/vault.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace settings::operation_kinds {
namespace {

std::vector<KindRow> every_row() {
  std::vector<KindRow> rows;
  for (auto section_rows : {network_rows,
                            bluetooth_rows,
                            devices_sync_rows,
                            sound_rows,
                            displays_rows,
                            storage_rows,
                            printers_rows,
                            users_rows,
                            agent_models_rows,
                            updates_rows,
                            power_rows,
                            mouse_keyboard_rows,
                            time_date_rows,
                            accounts_rows}) {
    std::ranges::move(section_rows(), std::back_inserter(rows));
  }
  return rows;
}

std::string case_name(const ::testing::TestParamInfo<KindRow>& info) {
  std::string name;
  for (char c : info.param.name) {
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  return name;
}

// The value at the pointer; null when it is missing.
Json value_at(const Json& document, const std::string& pointer) {
  const Json::json_pointer at(pointer);
  return document.contains(at) ? document.at(at) : Json();
}

// Whether the value reads as the probe expects: "…" stands for any value.
bool probed(const Json& value, const Json& expected) {
  return expected == "…" ? !value.is_null() : value == expected;
}

Json read_json(const std::filesystem::path& file) {
  return Json::parse(stored_file::read(file).value_or("{}"), nullptr, false);
}

// Where a row's file is: a system file of the device, or one of the
// configuration folder.
std::filesystem::path file_of(const kavo_test::XdgSandbox& sandbox, const std::string& path) {
  return path.starts_with('/') ? os_actions::system_path(path) : sandbox.config / path;
}

bool holds_line(const std::filesystem::path& file, const std::string& line) {
  std::istringstream lines(stored_file::read(file).value_or(""));
  for (std::string read; std::getline(lines, read);) {
    if (read == line) {
      return true;
    }
  }
  return false;
}

// Whether the answer reads as expected: a trailing "…" matches any end.
// Answers every account check as its row says, asking no server.
class RowProber final : public AccountProber {
public:
  explicit RowProber(std::string answer) : answer(std::move(answer)) {}
  ProbeResult probe(const accounts::Account&, std::string_view) const override {
    if (answer.starts_with('!')) {
      return std::unexpected(answer.substr(1));
    }
    return answer;
  }

private:
  std::string answer;
};

bool reads_as(const std::string& answer, const std::string& expected) {
  const std::string any = "…";
  if (expected.ends_with(any)) {
    return answer.starts_with(expected.substr(0, expected.size() - any.size()));
  }
  return answer == expected;
}

class OperationKinds : public kavo_test::SectionWindow, public ::testing::WithParamInterface<KindRow> {
protected:
  void SetUp() override {
    Json device = sim::default_document();
    device.merge_patch(GetParam().device);
    kavo_test::write_device(sandbox, device.dump(2));
    for (const auto& file : GetParam().written) {
      kavo_test::write_file(file_of(sandbox, file.path), file.text);
    }
    if (!GetParam().secrets.empty()) {
      auto vault = accounts::vault::SecretVault::open();
      for (const auto& [id, secret] : GetParam().secrets) {
        vault.put(id, accounts::vault::SecretRecord{secrets::SecretText(secret)});
      }
      ASSERT_TRUE(vault.try_save());
    }
    const auto window = kavo_test::window_of(kavo_ui::SurfaceSize{1280, 1800, 1.0});
    if (GetParam().probed) {
      open_on_road(settings_launch_description(build_pane, std::make_shared<RowProber>(*GetParam().probed)), window);
    } else {
      open_on_road(window);
    }
    driver->pump();
  }

  std::string invoke(const Asked& asked) {
    auto ticket = road->invoke(driver->loop(), asked.resource, asked.action, kavo_actions::ActionArgs{asked.arguments});
    EXPECT_TRUE(ticket) << asked.action << ": " << (ticket ? "" : ticket.error().display());
    return ticket.value_or("");
  }

  std::optional<kavo_ui::RoadOutcome> polled(const std::string& ticket) {
    return kavo_test::peek_outcome(*driver, *road, ticket);
  }

  // "<kind>: <message>" once it has ended, the workers included.
  std::string answer_of(const std::string& ticket) {
    return kavo_test::outcome_text(*driver, *road, ticket, kavo_test::Patience{512, true});
  }

  // Holds the row's device operations busy, and its writes when it asks,
  // or lets them go.
  void hold(const KindRow& row, bool held) {
    if (row.held_writes && held) {
      disk.emplace();
      if (!row.write_fails.empty()) {
        disk->fail_with(row.write_fails);
      }
    } else if (disk) {
      disk->open();
    }
    hold_operations(row.held, held);
  }

  void hold_operations(const std::vector<std::string>& operations, bool held) {
    for (const auto& operation : operations) {
      auto changed = sim::device().update(sim::holds_key, "hold", [&](sim::Json& holds) -> sim::Result {
        holds[operation] = held;
        return {};
      });
      ASSERT_TRUE(changed) << changed.error();
    }
  }

  // The person reads the confirmation the request waits for, then presses it.
  void confirm(const std::string& id) {
    const auto* shown = wheel_into_view(id);
    ASSERT_NE(shown, nullptr) << "the page never offered " << id;
    driver->advance(kavo_ui::Button::confirmation_wait);
    click_on(*wheel_into_view(id));
  }

  void show_another_section() {
    const SettingsSection other = GetParam().section == SettingsSection::region_formats
                                      ? SettingsSection::about
                                      : SettingsSection::region_formats;
    app().section_request_cell().publish(other);
    run_frames(2);
    ASSERT_EQ(app().current_section(), other);
  }

  void let_the_page_go(PageGoes how) {
    switch (how) {
    case PageGoes::another_section:
      show_another_section();
      return;
    case PageGoes::same_section_again:
      show_another_section();
      app().section_request_cell().publish(GetParam().section);
      run_frames(2);
      ASSERT_EQ(app().current_section(), GetParam().section);
      return;
    case PageGoes::rebuilt:
      // A search builds the content anew, the section's page with it.
      app().search_text_cell().publish(std::string("a"));
      run_frames(2);
      return;
    }
  }

  // Whether the section's page shows the texts one after another; the
  // section is shown first when another is.
  ::testing::AssertionResult page_shows(const std::vector<std::string>& texts) {
    if (app().current_section() != GetParam().section) {
      app().section_request_cell().publish(GetParam().section);
      run_frames(2);
    }
    std::vector<std::string> shown;
    const bool found = kavo_test::run_until(*driver, [&] {
      shown = kavo_test::page_texts(driver->root(), {.dropdown_choices = true});
      return !std::ranges::search(shown, texts).empty();
    });
    if (found) {
      return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure() << "the page shows:";
    for (const auto& text : shown) {
      failure << " \"" << text << "\"";
    }
    return failure;
  }

  kavo_test::XdgSandbox sandbox;
  std::optional<kavo_test::SlowDisk> disk;
};

TEST_P(OperationKinds, IsAnsweredAsWhatWasDoneWhateverBecameOfItsPage) {
  const KindRow& row = GetParam();
  for (const auto& asked : row.before) {
    const auto answer = answer_of(invoke(asked));
    ASSERT_TRUE(answer.starts_with("succeeded") || answer.starts_with("completed")) << asked.action << ": " << answer;
  }
  hold(row, true);
  const std::string ticket = invoke(row.asked);
  ASSERT_FALSE(ticket.empty());
  if (!row.confirmed.empty()) {
    ASSERT_NO_FATAL_FAILURE(confirm(row.confirmed));
  }
  // Its page takes the request and hands its work over.
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return !app().is_busy(); })) << "the page never carried it out";
  const bool held = !row.held.empty() || row.held_writes;
  if (held) {
    ASSERT_FALSE(polled(ticket)) << "answered while its service was held: the row holds the wrong operation";
  }
  ASSERT_NO_FATAL_FAILURE(let_the_page_go(row.page));
  if (disk) {
    EXPECT_FALSE(disk->waited_on_owner()) << "the window's thread never writes";
  }
  if (held) {
    EXPECT_FALSE(polled(ticket)) << "answered before its service was let go";
  }
  if (!row.running.empty()) {
    ASSERT_NE(row.page, PageGoes::another_section) << "the row shows a page of its section while it runs";
    EXPECT_TRUE(page_shows(row.running)) << "the new page shows it running";
  }
  hold(row, false);

  const std::string answer = answer_of(ticket);
  EXPECT_TRUE(reads_as(answer, row.answer)) << answer;
  EXPECT_EQ(answer.find(pane_closed_message), std::string::npos);
  for (const auto& asked : row.after) {
    const auto later = answer_of(invoke(asked));
    EXPECT_TRUE(later.starts_with("succeeded") || later.starts_with("completed")) << asked.action << ": " << later;
  }
  const Json device = read_json(kavo_test::device_file(sandbox));
  for (const auto& probe : row.system) {
    EXPECT_PRED2(probed, value_at(device, probe.pointer), probe.value) << "the system at " << probe.pointer;
  }
  const Json stored = read_json(sandbox.config / "kavo" / "settings.json");
  for (const auto& probe : row.stored) {
    EXPECT_PRED2(probed, value_at(stored, probe.pointer), probe.value) << "settings.json at " << probe.pointer;
  }
  const Json store = read_json(sandbox.config / "kavo" / "settings-store.json");
  for (const auto& probe : row.store) {
    EXPECT_PRED2(probed, value_at(store, probe.pointer), probe.value) << "settings-store.json at " << probe.pointer;
  }
  for (const auto& probe : row.files) {
    const auto file = file_of(sandbox, probe.path);
    EXPECT_EQ(holds_line(file, probe.line), probe.held) << probe.path << ": " << probe.line << "\n"
                                                        << stored_file::read(file).value_or("(unreadable)");
  }
  if (!row.shown.empty()) {
    EXPECT_TRUE(page_shows(row.shown)) << "the section's page shows how it ended";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OperationKinds, ::testing::ValuesIn(every_row()), case_name);

// The operation an encoded action carries: its kind and variant
// ("settings.power-operation SetProfile"), or none for a set-setting or an
// open.
std::optional<std::string> operation_of(const kavo_actions::EncodedAction& encoded) {
  if (std::ranges::find(settings_operation_kinds, encoded.operation_type) == settings_operation_kinds.end() ||
      encoded.operation_type == open_pane_kind) {
    return std::nullopt;
  }
  // A variant without fields is written as its name alone.
  const Json payload = Json::parse(encoded.payload, nullptr, false);
  if (payload.is_string()) {
    return encoded.operation_type + " " + payload.get<std::string>();
  }
  if (!payload.is_object() || payload.empty()) {
    return encoded.operation_type + " (unreadable)";
  }
  return encoded.operation_type + " " + payload.begin().key();
}

// The published actions by the kind of their resource (a section by its
// id, any other resource by its type, "settings.printer") and their id.
std::string kind_key(std::string_view resource, std::string_view action) {
  const bool section = resource.starts_with("settings.section:");
  return std::string(section ? resource : resource.substr(0, resource.find(':'))) + " " + std::string(action);
}

void collect_actions(const kavo_actions::Resource& node, std::map<std::string, kavo_actions::ActionSpec>& actions) {
  for (const auto& spec : node.actions) {
    // An agent is refused a privileged action.
    if (!spec.is_privileged) {
      actions.try_emplace(kind_key(node.id, spec.id), spec);
    }
  }
  for (const auto& child : node.children) {
    collect_actions(child, actions);
  }
}

// Every operation an action can carry: each option of each choice, both
// ends of each switch.
std::set<std::string> operations_of(const kavo_actions::ActionSpec& spec) {
  std::vector<Json> arguments{Json::object()};
  for (const auto& param : spec.params) {
    std::vector<Json> values;
    for (const auto& option : param.options) {
      values.emplace_back(option);
    }
    if (param.kind == kavo_actions::ParamKind::boolean) {
      values = {true, false};
    }
    std::vector<Json> grown;
    for (const auto& base : arguments) {
      for (const auto& value : values) {
        grown.push_back(base);
        grown.back()[param.name] = value;
      }
    }
    if (!values.empty()) {
      arguments = std::move(grown);
    }
  }
  std::set<std::string> operations;
  for (const auto& argument : arguments) {
    if (auto operation = operation_of(spec.encode(kavo_actions::ActionArgs{argument}))) {
      operations.insert(*operation);
    }
  }
  return operations;
}

class OperationKindTable : public kavo_test::SectionWindow {
protected:
  // The default device with what every row starts from (its device and its
  // files), so the tree also publishes the resources only some rows have:
  // accounts, print jobs, users.
  void SetUp() override {
    Json device = sim::default_document();
    for (const auto& row : every_row()) {
      Json patch = row.device;
      patch.erase("faults");
      patch.erase("holds");
      device.merge_patch(patch);
      for (const auto& file : row.written) {
        kavo_test::write_file(file_of(sandbox, file.path), file.text);
      }
    }
    kavo_test::write_device(sandbox, device.dump(2));
    open_on_road(kavo_test::window_of(kavo_ui::SurfaceSize{1280, 1800, 1.0}));
    driver->pump();
  }

  kavo_test::XdgSandbox sandbox;
};

// Each operation the tree publishes is asked by a row.
TEST_F(OperationKindTable, HasARowForEveryOperationTheTreePublishes) {
  std::map<std::string, kavo_actions::ActionSpec> actions;
  for (const auto& tree : app().resources(driver->document())) {
    collect_actions(tree, actions);
  }
  std::set<std::string> published;
  for (const auto& [key, spec] : actions) {
    published.merge(operations_of(spec));
  }
  std::set<std::string> asked;
  for (const auto& row : every_row()) {
    const auto action = actions.find(kind_key(row.asked.resource, row.asked.action));
    if (action != actions.end()) {
      if (auto operation = operation_of(action->second.encode(kavo_actions::ActionArgs{row.asked.arguments}))) {
        asked.insert(*operation);
      }
    }
  }
  std::vector<std::string> missing;
  std::ranges::set_difference(published, asked, std::back_inserter(missing));
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
  EXPECT_GT(published.size(), 50U) << "the tree publishes its operations";
}

} // namespace
} // namespace settings::operation_kinds
