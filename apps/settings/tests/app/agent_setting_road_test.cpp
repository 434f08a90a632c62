// An agent's set-setting reaches the pane that owns it: the window shows the
// setting's section first, and the value is written after that pane's first
// sync, so the pane's own seeds never overwrite it.

#include "stand_in_pane.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_ui/action_road.hpp>

#include <gtest/gtest.h>

namespace settings {
namespace {

using namespace kavo_ui;
using kavo_actions::ActionArgs;
using kavo_ui::testing::Driver;

constexpr std::string_view mouse_keyboard_id = "settings.section:mouse_keyboard";
constexpr std::string_view check_spelling_key = "text.check_spelling";

std::optional<bool> read_flag(const StateDocument& document, std::string_view key) {
  auto value = document.get(ObjId::root(), key);
  if (!value || !*value || (*value)->scalar() == nullptr) {
    return std::nullopt;
  }
  return (*value)->scalar()->as_bool();
}

// Seeds spell checking on at its first sync, as a pane that loads its store
// would, and records what it reads at every later sync.
class SeedingPane : public Column {
public:
  explicit SeedingPane(std::shared_ptr<std::vector<std::optional<bool>>> read) : read(std::move(read)) {}

  void sync(StateDocument& document, SyncContext& context) override {
    if (std::exchange(first, false)) {
      (void)document.put(ObjId::root(), check_spelling_key, true);
    } else {
      read->push_back(read_flag(document, check_spelling_key));
    }
    Column::sync(document, context);
  }

private:
  bool first = true;
  std::shared_ptr<std::vector<std::optional<bool>>> read;
};

struct RoadWindow {
  explicit RoadWindow(PaneFactory panes = build_pane) {
    driver = std::move(Driver::open(settings_launch_description(std::move(panes))).value());
    road = &kavo_test::install_action_road(*driver);
    driver->pump();
  }

  SettingsApp& app() { return dynamic_cast<SettingsApp&>(driver->root()); }

  std::string invoke_spell_checking() {
    auto ticket = road->invoke(driver->loop(), mouse_keyboard_id, "spell-checking", ActionArgs());
    EXPECT_TRUE(ticket) << ticket.error().display();
    return ticket.value_or("");
  }

  std::optional<RoadOutcome> poll(const std::string& ticket) {
    auto outcome = road->poll(driver->loop(), ticket, false);
    return outcome ? *outcome : std::nullopt;
  }

  kavo_test::XdgSandbox sandbox;
  std::unique_ptr<Driver> driver;
  ActionRoad* road = nullptr;
};

TEST(AgentSettingRoad, SpellCheckingFromAnotherSectionIsInTheDocumentAfterThePanesFirstSync) {
  RoadWindow w;
  ASSERT_EQ(w.app().current_section(), SettingsSection::network);
  auto ticket = w.invoke_spell_checking();
  EXPECT_EQ(w.app().current_section(), SettingsSection::mouse_keyboard);
  EXPECT_EQ(w.poll(ticket), std::nullopt) << "the new pane syncs first";
  w.driver->pump();
  auto outcome = w.poll(ticket);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->kind, RoadOutcome::Kind::completed) << outcome->message;
  EXPECT_EQ(read_flag(w.driver->document(), check_spelling_key), false);
}

TEST(AgentSettingRoad, ThePanesSeedDoesNotOverwriteTheAgentsValue) {
  auto read = std::make_shared<std::vector<std::optional<bool>>>();
  RoadWindow w(replacing_pane(SettingsSection::mouse_keyboard, [read](SettingsSection, const PaneCells&) {
    return std::unique_ptr<Widget>(std::make_unique<SeedingPane>(read));
  }));
  auto ticket = w.invoke_spell_checking();
  w.driver->pump();
  ASSERT_TRUE(w.poll(ticket).has_value());
  w.driver->loop().request_frame();
  w.driver->pump();
  ASSERT_FALSE(read->empty());
  EXPECT_EQ(read->front(), false) << "the pane reads the agent's value at its next sync";
  EXPECT_EQ(read_flag(w.driver->document(), check_spelling_key), false);
}

TEST(AgentSettingRoad, OnTheShowingSyncedPaneTheValueIsWrittenAtOnce) {
  auto read = std::make_shared<std::vector<std::optional<bool>>>();
  RoadWindow w(replacing_pane(SettingsSection::mouse_keyboard, [read](SettingsSection, const PaneCells&) {
    return std::unique_ptr<Widget>(std::make_unique<SeedingPane>(read));
  }));
  w.app().select_section(SettingsSection::mouse_keyboard);
  w.driver->run_frame();
  ASSERT_EQ(read_flag(w.driver->document(), check_spelling_key), true);

  auto ticket = w.invoke_spell_checking();
  EXPECT_EQ(read_flag(w.driver->document(), check_spelling_key), false) << "no frame ran";
  EXPECT_EQ(w.poll(ticket), std::nullopt) << "answered after the sync that takes the value";
  w.driver->run_frame();
  auto outcome = w.poll(ticket);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->kind, RoadOutcome::Kind::completed);
}

} // namespace
} // namespace settings
