// A person's key or press is aimed at the page they saw. An agent's request
// that would show another section waits while the person is at work on the
// page shown, so what they type next still reaches it, and is refused while
// they keep typing; after an agent did show another page, a press counts
// only once the pointer has moved and a key only after the person's next
// pause, never on the page that came unseen. A notice names that page. The
// agent's requests that were answered completed all land.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/accessibility/accessibility_keys.hpp"
#include "panes/appearance/appearance_pane.hpp"
#include "prefs/settings_document.hpp"
#include "sidebar/sidebar_row.hpp"

#include <file_writer/file_writer.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace settings {
namespace {

using namespace std::chrono_literals;
using kavo_actions::ActionArgs;
using kavo_ui::Event;
using kavo_ui::KeyCode;
using kavo_ui::RoadOutcome;
using kavo_ui::Toggle;
using kavo_ui::testing::Driver;

constexpr std::string_view accessibility_id = "settings.section:accessibility";

// A switch's value in settings.json.
std::optional<bool> stored_member(std::string_view section, std::string_view member) {
  auto json = nlohmann::json::parse(kavo_test::read_file(settings_json_path().value_or("")), nullptr, false);
  if (!json.is_object() || !json.contains(section) || !json[section].contains(member) ||
      !json[section][member].is_boolean()) {
    return std::nullopt;
  }
  return json[section][member].get<bool>();
}

std::string stored_settings_text() {
  return kavo_test::read_file(settings_json_path().value_or(""));
}

Event key_press(KeyCode key) {
  return Event{Event::KeyPress{key, false, {}, {}}};
}

class AgentPageSwitch : public ::testing::Test {
protected:
  void SetUp() override {
    driver = std::move(Driver::open(settings_launch_description()).value());
    road = &kavo_test::install_action_road(*driver);
    driver->pump();
  }

  SettingsApp& app() { return dynamic_cast<SettingsApp&>(driver->root()); }
  Toggle* toggle(std::string_view id) { return kavo_test::find_widget<Toggle>(driver->root(), id); }

  // Appearance as the person sees it, high contrast focused as their Tab
  // left it, and nothing typed for a while.
  Toggle* show_appearance() {
    app().select_section(SettingsSection::appearance);
    driver->pump();
    driver->advance(1s);
    Toggle* contrast = toggle(panes::appearance_high_contrast_key);
    EXPECT_NE(contrast, nullptr);
    if (contrast != nullptr) {
      contrast->set_focus(true);
      driver->loop().request_frame();
      driver->pump();
      driver->advance(2s);
    }
    return contrast;
  }

  // An agent's request, as the bridge brings it: a task of the frame, after
  // its input.
  void post_agent(std::string_view resource, std::string_view action, ActionArgs args = ActionArgs()) {
    driver->loop().post([this, resource = std::string(resource), action = std::string(action), args](auto& loop) {
      auto ticket = road->invoke(loop, resource, action, args);
      EXPECT_TRUE(ticket) << ticket.error().display();
      tickets.push_back(ticket.value_or(""));
    });
  }
  std::optional<RoadOutcome> poll(const std::string& ticket) {
    auto outcome = road->poll(driver->loop(), ticket, false);
    return outcome ? *outcome : std::nullopt;
  }
  // Frames until the agent's request has an outcome.
  std::optional<RoadOutcome> outcome_of(std::size_t request) {
    std::optional<RoadOutcome> outcome;
    for (int frame = 0; frame < 32 && !outcome; ++frame) {
      driver->run_frame();
      if (request < tickets.size()) {
        outcome = poll(tickets[request]);
      }
    }
    driver->pump();
    return outcome;
  }
  // Where Accessibility's large-cursor switch stands, as the person saw it
  // earlier.
  kavo_ui::Point large_cursor_point() {
    app().select_section(SettingsSection::accessibility);
    driver->run_frame();
    EXPECT_TRUE(kavo_test::run_until(*driver, [&] { return toggle(panes::a11y_keys::large_cursor) != nullptr; }));
    Toggle* large_cursor = toggle(panes::a11y_keys::large_cursor);
    const auto rect = large_cursor != nullptr ? large_cursor->get_rect() : kavo_ui::Rect{};
    return kavo_ui::Point{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
  }
  void click_on(const kavo_ui::Widget& widget) {
    const auto rect = widget.get_rect();
    driver->click(kavo_ui::Point{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
    driver->pump();
  }
  // An agent opens Accessibility while the person is idle; the focus lands
  // on its large-cursor switch.
  Toggle* agent_opens_accessibility() {
    post_agent(accessibility_id, "open");
    auto opened = outcome_of(tickets.size());
    EXPECT_TRUE(opened && opened->kind == RoadOutcome::Kind::completed);
    EXPECT_EQ(app().current_section(), SettingsSection::accessibility);
    Toggle* large_cursor = toggle(panes::a11y_keys::large_cursor);
    EXPECT_NE(large_cursor, nullptr);
    if (large_cursor != nullptr) {
      large_cursor->set_focus(true);
    }
    return large_cursor;
  }

  kavo_test::XdgSandbox sandbox;
  std::unique_ptr<Driver> driver;
  kavo_ui::ActionRoad* road = nullptr;
  std::vector<std::string> tickets;
};

// The person's Space, then the agent's "open" in the same frame or the next:
// the flip lands on the page the person saw, and the open waits until they
// paused, then shows its section and answers.
TEST_F(AgentPageSwitch, AKeyBeforeAnAgentsOpenReachesThePageThePersonSawAndTheOpenWaitsForThemToPause) {
  for (const bool same_frame : {true, false}) {
    SCOPED_TRACE(same_frame ? "in the frame of the key" : "in the frame after it");
    ASSERT_NE(show_appearance(), nullptr);
    const bool contrast_before = stored_member("appearance", "high_contrast").value_or(false);
    driver->loop().queue_event(key_press(KeyCode::Space));
    if (!same_frame) {
      driver->run_frame();
    }
    post_agent("settings.section:network", "open");
    EXPECT_FALSE(outcome_of(tickets.size() - 1)) << "the open waits while the person is at work";
    EXPECT_EQ(app().current_section(), SettingsSection::appearance);
    EXPECT_EQ(stored_member("appearance", "high_contrast"), !contrast_before) << "the person's flip landed";

    driver->advance(kavo_ui::ActionRoad::person_pause);
    auto opened = outcome_of(tickets.size() - 1);
    ASSERT_TRUE(opened) << "the open goes on once the person paused";
    EXPECT_EQ(opened->kind, RoadOutcome::Kind::completed) << opened->message;
    EXPECT_EQ(app().current_section(), SettingsSection::network);
  }
}

// The agent's open first: keys the person goes on typing after it are not
// taken by the page that came, whichever control has the focus there, for
// as long as they type without a pause; a notice names the page. A key
// after their next pause is theirs, who now sees that page.
TEST_F(AgentPageSwitch, KeysAfterAnAgentOpenedAnotherSectionGoNowhereUntilThePersonPauses) {
  ASSERT_NE(show_appearance(), nullptr);
  Toggle* large_cursor = agent_opens_accessibility();
  ASSERT_NE(large_cursor, nullptr);
  ASSERT_TRUE(road->shown_notice());
  EXPECT_EQ(road->shown_notice()->outcome.message, kavo_ui::agent_opened_notice("Accessibility"));
  const std::string stored = stored_settings_text();
  const bool large_before = large_cursor->is_on();

  driver->advance(50ms);
  for (auto key : {KeyCode::Space, KeyCode::Enter, KeyCode::Tab, KeyCode::Space}) {
    driver->key(key);
  }
  driver->type_text("x");
  for (int key = 0; key < 6; ++key) {
    driver->advance(500ms);
    driver->key(KeyCode::Space);
  }
  driver->pump();
  EXPECT_EQ(stored_settings_text(), stored) << "nothing changed on the page that came";
  ASSERT_EQ(toggle(panes::a11y_keys::large_cursor), large_cursor);
  EXPECT_EQ(large_cursor->is_on(), large_before);
  EXPECT_TRUE(large_cursor->is_focused()) << "not even the focus moved";

  driver->advance(kavo_ui::person_pause);
  driver->key(KeyCode::Space);
  driver->pump();
  EXPECT_EQ(stored_member("accessibility", "large_cursor"), !large_before) << "a key after a pause is taken";
}

// The same for a press: clicks where the pointer stood when the page came
// go nowhere, however long after, also on a control where the page before
// had none; once the person moved the pointer, a click is theirs.
TEST_F(AgentPageSwitch, APressOnAPageAnAgentOpenedCountsOnlyOnceThePointerHasMoved) {
  const kavo_ui::Point at = large_cursor_point();
  ASSERT_NE(show_appearance(), nullptr);
  driver->move_pointer(at);
  driver->advance(2s);
  Toggle* large_cursor = agent_opens_accessibility();
  ASSERT_NE(large_cursor, nullptr);
  const bool large_before = large_cursor->is_on();
  ASSERT_TRUE(large_cursor->get_rect().contains(at));

  for (const auto after : {50ms, 500ms, 1000ms, 3000ms}) {
    driver->advance(after);
    driver->click(at);
    driver->pump();
  }
  EXPECT_EQ(toggle(panes::a11y_keys::large_cursor)->is_on(), large_before) << "the clicks went nowhere";

  driver->move_pointer(kavo_ui::Point{at.x, at.y + 40});
  driver->click(at);
  driver->pump();
  EXPECT_EQ(stored_member("accessibility", "large_cursor"), !large_before) << "a click once the pointer moved is taken";
}

// A person clicks at one point of Appearance every 1.5 s, or every 0.7 s,
// without moving the pointer; an agent asks to open Accessibility just
// after a click. The open waits for the person's pause (or, clicking on
// without one, for the budget), is answered as the page shows, and no later
// click presses the control of Accessibility under the pointer.
TEST_F(AgentPageSwitch, APersonClickingOnNeverPressesAControlOfThePageAnAgentOpened) {
  for (const auto interval : {1500ms, 700ms}) {
    SCOPED_TRACE(::testing::Message() << "a click every " << interval.count() << " ms");
    const kavo_ui::Point at = large_cursor_point();
    ASSERT_NE(show_appearance(), nullptr);
    driver->move_pointer(at);
    driver->advance(2s);
    const auto stored_large = stored_member("accessibility", "large_cursor");
    const std::size_t request = tickets.size();
    std::optional<RoadOutcome> opened;
    std::optional<std::chrono::milliseconds> opened_at;
    std::chrono::milliseconds clicked{0};
    for (int click = 0; click < 12; ++click) {
      driver->click(at);
      if (click == 0) {
        post_agent(accessibility_id, "open");
        driver->pump();
      }
      for (auto step = 0ms; step < interval; step += 100ms) {
        driver->advance(100ms);
        if (!opened) {
          opened = poll(tickets[request]);
          if (app().current_section() == SettingsSection::accessibility) {
            EXPECT_TRUE(opened) << "answered as soon as the page shows";
            opened_at = clicked + step + 100ms;
          }
        }
      }
      clicked += interval;
    }
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->kind, RoadOutcome::Kind::completed) << opened->message;
    ASSERT_TRUE(opened_at);
    EXPECT_LE(*opened_at, std::chrono::milliseconds(kavo_ui::ActionRoad::person_wait_limit) + 100ms);
    EXPECT_EQ(app().current_section(), SettingsSection::accessibility);
    EXPECT_EQ(stored_member("accessibility", "large_cursor"), stored_large) << "no click pressed the page that came";
    app().select_section(SettingsSection::appearance);
    driver->run_frame();
  }
}

// A person types their name into the Add user form without a pause while
// an agent asks to open About: the page stays, every key lands in the form,
// and the agent is refused with a reason it can act on.
TEST_F(AgentPageSwitch, APersonTypingWithoutAPauseKeepsEveryKeyAndTheFormAndTheAgentIsRefused) {
  app().select_section(SettingsSection::users);
  driver->run_frame();
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] {
    return kavo_test::find_control<kavo_ui::Button>(driver->root(), "settings.users.add") != nullptr;
  })) << ::testing::PrintToString(kavo_test::page_texts(*app().shell()->content()));
  driver->advance(1s);
  click_on(*kavo_test::find_control<kavo_ui::Button>(driver->root(), "settings.users.add"));
  const auto* name = kavo_test::find_control<kavo_ui::TextInput>(driver->root(), "users.form.full_name");
  ASSERT_NE(name, nullptr);
  click_on(*name);

  const std::string typed = "Jo Tester of the Night Shift";
  for (std::size_t at = 0; at < typed.size(); ++at) {
    driver->advance(300ms);
    driver->type_text(typed.substr(at, 1));
    if (at == 0) {
      post_agent("settings.section:about", "open");
      driver->pump();
    }
  }
  auto answered = poll(tickets.back());
  ASSERT_TRUE(answered) << "answered within the budget";
  EXPECT_EQ(answered->kind, RoadOutcome::Kind::rejected);
  EXPECT_EQ(answered->message, kavo_ui::person_typing_refusal);
  EXPECT_EQ(app().current_section(), SettingsSection::users);
  name = kavo_test::find_control<kavo_ui::TextInput>(driver->root(), "users.form.full_name");
  ASSERT_NE(name, nullptr) << "the form is still there";
  EXPECT_EQ(name->text(), typed) << "every key landed";
}

// Agents stream changes of another section while the person opens their
// page again, Tabs to a switch, flips it with Space and closes the window
// with Ctrl+Q: the flip is stored, and so is every change an agent was told
// was completed.
TEST_F(AgentPageSwitch, APersonsFlipBeforeCtrlQIsKeptWhileAgentsStreamChangesOfOtherSections) {
  ASSERT_NE(show_appearance(), nullptr);
  const bool contrast_before = stored_member("appearance", "high_contrast").value_or(false);
  ASSERT_NE(stored_member("accessibility", "large_cursor"), true);
  const auto stream_one = [this] {
    post_agent(accessibility_id, "large-cursor", ActionArgs().set("value", true));
    driver->run_frame();
  };
  for (int request = 0; request < 6; ++request) {
    stream_one();
  }
  ASSERT_EQ(app().current_section(), SettingsSection::accessibility) << "the agents took the page";

  const auto contrast_focused = [this] {
    const Toggle* contrast = toggle(panes::appearance_high_contrast_key);
    return contrast != nullptr && contrast->is_focused();
  };
  const SidebarRow* row = nullptr;
  for (const auto* found : kavo_test::find_all<SidebarRow>(*app().shell()->nav())) {
    row = found->section() == SettingsSection::appearance ? found : row;
  }
  ASSERT_NE(row, nullptr);
  const auto rect = row->get_rect();
  driver->click(kavo_ui::Point{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
  stream_one();
  for (int tabs = 0; tabs < 80 && !contrast_focused(); ++tabs) {
    driver->advance(100ms);
    driver->key(KeyCode::Tab);
    stream_one();
  }
  ASSERT_EQ(app().current_section(), SettingsSection::appearance);
  ASSERT_TRUE(contrast_focused());
  driver->advance(300ms);
  driver->key(KeyCode::Space);
  stream_one();
  driver->advance(100ms);
  const kavo_ui::Modifiers control{false, true, false, false};
  driver->inject(Event{Event::KeyPress{KeyCode::Character, false, control, "q"}});
  ASSERT_TRUE(driver->loop().closed());
  ASSERT_TRUE(file_writer::wait_idle(60s));

  EXPECT_EQ(stored_member("appearance", "high_contrast"), !contrast_before) << "the person's flip was kept";
  const bool completed = std::ranges::any_of(tickets, [this](const std::string& ticket) {
    auto outcome = poll(ticket);
    return outcome && outcome->kind == RoadOutcome::Kind::completed;
  });
  ASSERT_TRUE(completed) << "the agents' requests before the person's input landed";
  EXPECT_EQ(stored_member("accessibility", "large_cursor"), true) << "what was completed is stored";
}

} // namespace
} // namespace settings
