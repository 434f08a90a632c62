// An agent's choice written in another letter case does what the option
// does, for every choice parameter the published tree carries: the road
// hands the pane the option's own spelling, or refuses. It is never answered
// as done while the pane, which compares exactly, changes nothing.

#include "actions/state_values.hpp"
#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "shown_sections.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_actions::ActionArgs;
using kavo_actions::Resource;
using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;

struct ChoiceCase {
  std::string resource;
  std::string action;
  std::string param;
  std::string option;
};

// "Dark" gives "dARK"; none when the text has no ASCII letter to turn.
std::optional<std::string> other_case(const std::string& text) {
  std::string turned = text;
  for (char& c : turned) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && std::isalpha(byte) != 0) {
      c = static_cast<char>(std::islower(byte) != 0 ? std::toupper(byte) : std::tolower(byte));
    }
  }
  return turned == text ? std::nullopt : std::optional<std::string>(turned);
}

void collect(const Resource& node, std::vector<ChoiceCase>& cases) {
  for (const auto& spec : node.actions) {
    for (const auto& param : spec.params) {
      auto turnable =
          std::ranges::find_if(param.options, [](const std::string& o) { return other_case(o).has_value(); });
      if (turnable != param.options.end()) {
        cases.push_back({node.id, spec.id, param.name, *turnable});
      }
    }
  }
  for (const auto& child : node.children) {
    collect(child, cases);
  }
}

// The key a set-setting payload writes.
std::optional<std::string> setting_key(std::string_view operation) {
  const auto colon = operation.find(':');
  auto json = nlohmann::json::parse(operation.substr(colon + 1), nullptr, false);
  if (!json.is_object() || !json.contains("SetSetting")) {
    return std::nullopt;
  }
  return json["SetSetting"].value("key", std::string());
}

std::vector<ChoiceCase> published_choices(SettingsApp& app, kavo_ui::StateDocument& document) {
  std::vector<ChoiceCase> cases;
  for (const auto& tree : app.resources(document)) {
    collect(tree, cases);
  }
  return cases;
}

struct Window {
  kavo_test::XdgSandbox sandbox;
  std::unique_ptr<Driver> driver = std::move(Driver::open(settings_launch_description()).value());
  kavo_ui::ActionRoad& road = kavo_test::install_action_road(*driver);
  SettingsApp& app() { return dynamic_cast<SettingsApp&>(driver->root()); }
};

TEST(AgentChoiceCase, TheTreePublishesChoicesInManySections) {
  Window w;
  w.driver->pump();
  EXPECT_GE(published_choices(w.app(), w.driver->document()).size(), 25U);
}

// A section's choices at a time, so that the long walk can run in parts.
class AgentChoiceCaseOf : public ::testing::TestWithParam<SettingsSection> {};

TEST_P(AgentChoiceCaseOf, EveryPublishedChoiceInAnotherCaseIsCarriedInTheOptionsSpellingOrRefused) {
  Window w;
  auto& driver = w.driver;
  auto& road = w.road;
  driver->pump();
  const std::string section = "settings.section:" + std::string(GetParam().id());
  std::vector<ChoiceCase> cases;
  for (const auto& tree : w.app().resources(driver->document())) {
    for (const auto& node : tree.children) {
      if (node.id == section) {
        collect(node, cases);
      }
    }
  }
  int settings_asked = 0;
  int settings_completed = 0;

  for (const auto& c : cases) {
    SCOPED_TRACE(c.resource + " " + c.action + " " + c.param + "=" + c.option);
    // What the option itself would run, by the action as published now.
    auto spec = road.find_action(driver->loop(), kavo_ui::InvocationOrigin::agent, c.resource, c.action);
    if (!spec) {
      continue; // gone after an earlier case changed the device
    }
    auto exact = spec->encode(ActionArgs().set(c.param, c.option));
    const bool is_setting = setting_key(exact.operation_type + ":" + exact.payload).has_value();
    settings_asked += is_setting ? 1 : 0;
    auto ticket = road.invoke(driver->loop(), c.resource, c.action, ActionArgs().set(c.param, *other_case(c.option)));
    if (!ticket) {
      EXPECT_EQ(ticket.error().display().find("must be one of the offered options"), std::string::npos)
          << ticket.error().display();
      continue;
    }
    auto poll = [&] { return road.poll(driver->loop(), *ticket, false).value_or(std::nullopt); };
    auto outcome = kavo_test::poll_frames(*driver, poll, kavo_test::worker_patience);
    if (!outcome) {
      // One that waits for the person (a display change to keep) is
      // withdrawn, so the next operation is not refused as busy.
      auto cancelled = road.poll(driver->loop(), *ticket, true).value_or(std::nullopt);
      outcome = cancelled ? cancelled : kavo_test::poll_frames(*driver, poll, kavo_test::worker_patience);
      ASSERT_TRUE(outcome) << "still running";
    }
    driver->pump();
    if (outcome->kind != RoadOutcome::Kind::completed && outcome->kind != RoadOutcome::Kind::succeeded) {
      continue;
    }
    settings_completed += is_setting && outcome->kind == RoadOutcome::Kind::completed ? 1 : 0;
    EXPECT_EQ(outcome->operation, exact.operation_type + ":" + exact.payload);
    if (auto key = setting_key(outcome->operation.value_or(""))) {
      driver->loop().request_frame();
      driver->pump();
      EXPECT_EQ(state_text_at(driver->document(), *key), c.option) << "the pane took the value";
    }
  }
  EXPECT_EQ(settings_completed, settings_asked) << "the set-setting choices are carried out";
}

INSTANTIATE_TEST_SUITE_P(Sections, AgentChoiceCaseOf, ::testing::ValuesIn(SIDEBAR_ORDER), [](const auto& info) {
  return section_test_name(info.param);
});

} // namespace
} // namespace settings
