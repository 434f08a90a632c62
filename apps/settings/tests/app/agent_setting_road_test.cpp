// An agent's set-setting reaches the pane that owns it: the window shows the
// setting's section first, and the value is written after that pane's first
// sync, so the pane's own seeds never overwrite it.

#include "stand_in_pane.hpp"

#include "panes/appearance/appearance_pane.hpp"
#include "prefs/settings_document.hpp"
#include "prefs/text_assistance.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/widgets/toggle.hpp>
#include <settings_store/sections.hpp>
#include <settings_store/shortcuts.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <nlohmann/json.hpp>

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

// A toggle invoked while another section is shown says and does what the
// stored value calls for: it turns a stored "on" off, and the other way round.
TEST(AgentSettingRoad, AToggleOfASectionNotShownFlipsTheStoredValue) {
  const struct {
    std::string_view resource;
    std::string_view action;
    bool stored;
    std::function<void(bool)> store;
    std::function<bool()> read;
    std::string_view label;
  } cases[] = {
      {"settings.section:keyboard_shortcuts",
       "vim-mode",
       true,
       [](bool on) { ASSERT_TRUE(settings_store::DesktopControlsConfig{.vim_navigation = on}.save()); },
       [] { return settings_store::DesktopControlsConfig::load().vim_navigation; },
       "Turn off Vim-style desktop navigation"},
      {mouse_keyboard_id,
       "spell-checking",
       false,
       [](bool on) {
         ASSERT_TRUE(settings_store::update_section(text_assistance_section, {{"check_spelling", on}}));
       },
       [] { return load_text_assistance().check_spelling; },
       "Turn on spell checking while typing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    RoadWindow w;
    c.store(c.stored);
    ASSERT_EQ(w.app().current_section(), SettingsSection::network);
    auto spec = w.road->find_action(w.driver->loop(), InvocationOrigin::agent, c.resource, c.action);
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->label, c.label);
    auto outcome = kavo_test::invoke_on_road(*w.driver, *w.road, c.resource, c.action);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->kind, RoadOutcome::Kind::completed) << outcome->message;
    w.driver->loop().request_frame();
    w.driver->pump();
    EXPECT_EQ(c.read(), !c.stored);
  }
}

// A switch's value in settings.json.
std::optional<bool> stored_switch(std::string_view section, std::string_view member) {
  auto path = settings_json_path();
  auto json = nlohmann::json::parse(kavo_test::read_file(path.value_or("")), nullptr, false);
  if (!json.is_object() || !json.contains(section) || !json[section].contains(member) ||
      !json[section][member].is_boolean()) {
    return std::nullopt;
  }
  return json[section][member].get<bool>();
}

std::optional<bool> stored_large_cursor() {
  return stored_switch("accessibility", "large_cursor");
}

// Another agent's "open" of another section, or its operation there, taken in
// the same frame as a set-setting, must not drop the pane before it took the
// value: the value is stored in every round, whichever came first.
TEST(AgentSettingRoad, ASetSettingBesideAnotherSectionsOpenOrOperationIsStoredEveryRound) {
  RoadWindow w;
  struct Other {
    std::string_view resource;
    std::string_view action;
  };
  const Other others[] = {{"settings.section:network", "open"}, {mouse_keyboard_id, "tap-to-click"}};
  for (int round = 0; round < 30; ++round) {
    const bool on = round % 2 == 0;
    const bool setting_first = (round / 2) % 2 == 0;
    const Other& other = others[(round / 4) % 2];
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << other.action
                                      << (setting_first ? " after" : " before") << " the set-setting");
    if (setting_first) {
      // Shown and synced: the set-setting runs at once.
      w.app().select_section(SettingsSection::accessibility);
      w.driver->run_frame();
    }
    auto other_args = other.action == "open" ? ActionArgs() : ActionArgs().set("value", on);
    auto invoke_setting = [&] {
      return w.road->invoke(
          w.driver->loop(), "settings.section:accessibility", "large-cursor", ActionArgs().set("value", on));
    };
    auto invoke_other = [&] { return w.road->invoke(w.driver->loop(), other.resource, other.action, other_args); };
    auto first = setting_first ? invoke_setting() : invoke_other();
    auto second = setting_first ? invoke_other() : invoke_setting();
    ASSERT_TRUE(first && second);
    const std::string setting = setting_first ? *first : *second;
    const std::string opened = setting_first ? *second : *first;
    std::optional<RoadOutcome> setting_outcome;
    std::optional<RoadOutcome> other_outcome;
    for (int frame = 0; frame < 32 && !(setting_outcome && other_outcome); ++frame) {
      w.driver->run_frame();
      if (!setting_outcome) {
        setting_outcome = w.poll(setting);
      }
      if (!other_outcome) {
        other_outcome = w.poll(opened);
      }
    }
    ASSERT_TRUE(setting_outcome && other_outcome);
    w.driver->pump();
    EXPECT_EQ(setting_outcome->kind, RoadOutcome::Kind::completed) << setting_outcome->message;
    EXPECT_NE(other_outcome->kind, RoadOutcome::Kind::rejected) << other_outcome->message;
    EXPECT_EQ(stored_large_cursor(), on);
  }
}

// A person flips a switch on the page shown while an agent's request would
// switch the page: in the same frame, or in the frame after the flip (its
// switch wrote the edit, which the pane takes at the next sync). The request
// waits for that sync, so the person's edit is stored in every round, and so
// is what the agent asked for.
TEST(AgentSettingRoad, APersonsEditBesideAnAgentsRequestThatSwitchesThePageIsStoredEveryRound) {
  RoadWindow w;
  // The page as the person sees it, built by the slow tick at the latest.
  auto show_appearance = [&w] {
    w.app().select_section(SettingsSection::appearance);
    w.driver->pump();
    w.driver->advance(std::chrono::seconds(1));
    return kavo_test::find_widget<Toggle>(w.driver->root(), panes::appearance_high_contrast_key);
  };
  auto* contrast = show_appearance();
  // Where the person's Tab put the focus; it comes back to the switch
  // whenever the page is shown again.
  ASSERT_NE(contrast, nullptr);
  contrast->set_focus(true);
  w.driver->loop().request_frame();
  w.driver->pump();

  struct Other {
    std::string_view resource;
    std::string_view action;
    bool takes_value;
  };
  const Other others[] = {{"settings.section:accessibility", "large-cursor", true},
                          {"settings.section:network", "open", false},
                          {"settings.section:time_date", "24-hour", true}};
  for (int round = 0; round < 30; ++round) {
    const bool on = round % 2 == 0;
    const bool same_frame = (round / 2) % 2 == 0;
    const Other& other = others[(round / 4) % 3];
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << other.action
                                      << (same_frame ? " in the frame of the flip" : " in the frame after it"));
    contrast = show_appearance();
    ASSERT_NE(contrast, nullptr);
    ASSERT_TRUE(contrast->is_focused());
    const bool contrast_before = stored_switch("appearance", "high_contrast").value_or(false);

    w.driver->loop().queue_event(Event{Event::KeyPress{KeyCode::Space, false, {}, {}}});
    if (!same_frame) {
      w.driver->run_frame();
    }
    // The agent's request comes as the bridge brings it: a task of the
    // frame, after its input.
    std::optional<std::string> ticket;
    w.driver->loop().post([&](FrameLoop& loop) {
      auto args = other.takes_value ? ActionArgs().set("value", on) : ActionArgs();
      auto invoked = w.road->invoke(loop, other.resource, other.action, args);
      ticket = invoked.value_or("");
    });
    std::optional<RoadOutcome> outcome;
    for (int frame = 0; frame < 32 && !outcome; ++frame) {
      w.driver->run_frame();
      if (ticket) {
        outcome = w.poll(*ticket);
      }
      // A request that shows another section waits for the person to pause.
      if (frame == 16) {
        w.driver->advance(kavo_ui::ActionRoad::person_pause);
      }
    }
    ASSERT_TRUE(outcome) << "no outcome";
    w.driver->pump();
    EXPECT_EQ(stored_switch("appearance", "high_contrast"), !contrast_before) << "the person's flip was lost";
    EXPECT_TRUE(outcome->kind == RoadOutcome::Kind::completed || outcome->kind == RoadOutcome::Kind::succeeded)
        << outcome->message;
    if (other.action == "large-cursor") {
      EXPECT_EQ(stored_large_cursor(), on);
    }
  }
}

} // namespace
} // namespace settings
