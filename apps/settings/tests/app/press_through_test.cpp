// A double click does one step. Where a confirmation takes the place of the
// button pressed first, or a status line pushes a list down, the second press
// of a double click goes nowhere; the same press made deliberately, after the
// double-click time, does the second step. A confirmation of a destructive or
// trust step takes a press only once it has been on screen for a second. It
// stands in view of the button that asked for it, and has a way out: its
// Cancel, Escape, or a click elsewhere on the page closes it and does nothing.
// The window runs on the simulated device's defaults, with the test driver's
// manual clock and a device clock that stands still.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/display/display_pane.hpp"
#include "panes/frame/pane_frame.hpp"
#include "sidebar/sidebar_row.hpp"

#include <accounts/accounts_store.hpp>
#include <runtime_identity/unix.hpp>
#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/identity_fixture.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/control.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/scrollable.hpp>
#include <kavo_ui/widgets/text.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace settings::press_through {
namespace {

using namespace std::chrono_literals;
using kavo_ui::Point;
using kavo_ui::Rect;
using kavo_ui::testing::Driver;

Point middle(const Rect& rect) {
  return Point{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
}

// The whole window on the default simulated device, tall enough that no
// control of a page needs scrolling to. The device clock stands still: the
// display layout's safety test never runs out, however long a loaded
// machine takes between Apply and Keep.
class Window {
public:
  // `arrange` writes what the page reads beside the device before it opens.
  explicit Window(SettingsSection section,
                  const std::function<void(const kavo_test::XdgSandbox&)>& arrange = {},
                  kavo_ui::SurfaceSize size = kavo_ui::SurfaceSize{1280, 2600, 1.0}) {
    auto device = sim::default_document();
    device["time"]["now"] = 1796998500.0;
    kavo_test::write_device(sandbox, device.dump(2));
    if (arrange) {
      arrange(sandbox);
    }
    kavo_ui::testing::DriverOptions options;
    options.size = size;
    driver = std::move(Driver::open(settings_launch_description(), options).value());
    road = &kavo_test::install_action_road(*driver);
    app().select_section(section);
    driver->run_frame();
    driver->pump();
  }

  SettingsApp& app() { return dynamic_cast<SettingsApp&>(driver->root()); }
  kavo_ui::Widget& content() { return *app().shell()->content(); }
  Rect view() { return kavo_test::find_widget<kavo_ui::Scrollable>(content())->get_rect(); }
  // The button with the id, else the first whose label starts with the text.
  const kavo_ui::Button* button(std::string_view label) {
    if (const auto* found = kavo_test::find_control<kavo_ui::Button>(content(), label)) {
      return found;
    }
    for (const auto* found : kavo_test::find_all<kavo_ui::Button>(content())) {
      if (found->label().starts_with(label)) {
        return found;
      }
    }
    return nullptr;
  }
  bool shows(std::string_view text) { return kavo_test::shows(kavo_test::page_texts(content()), text); }
  const SidebarRow* sidebar_row(SettingsSection section) {
    for (const auto* row : kavo_test::find_all<SidebarRow>(*app().shell()->nav())) {
      if (row->section() == section) {
        return row;
      }
    }
    return nullptr;
  }
  // Whether a text of the page holds the words.
  bool mentions(std::string_view words) {
    return std::ranges::any_of(kavo_test::page_texts(content()),
                               [&](const std::string& text) { return text.find(words) != std::string::npos; });
  }
  // Runs the window until the condition holds, workers answering between frames.
  bool until(const std::function<bool()>& done) { return kavo_test::run_until(*driver, done); }
  // Frames and the workers they start until nothing runs on the road.
  void settle() {
    ASSERT_TRUE(until([&] { return road->in_flight() == 0; }));
    driver->pump();
  }
  // Picks a choice as a click on the open list does.
  void choose(std::string_view id, std::string_view option) {
    auto* dropdown = kavo_test::find_widget<kavo_ui::Dropdown>(content(), id);
    ASSERT_NE(dropdown, nullptr) << id;
    const auto& options = dropdown->options();
    dropdown->choose(static_cast<std::size_t>(std::ranges::find(options, option) - options.begin()));
    driver->loop().request_frame();
    settle();
  }

  kavo_test::XdgSandbox sandbox;
  std::unique_ptr<Driver> driver;
  kavo_ui::ActionRoad* road = nullptr;
};

struct Confirmation {
  std::string name;
  SettingsSection section;
  // What makes the first button appear (a staged change, a fleet).
  std::function<void(Window&)> prepare;
  std::string first;
  std::string second;
  // What a text of the page holds once the second step is done; or, when
  // `gone`, what it no longer holds.
  std::string done;
  bool gone = false;
  // The second step is destructive or grants trust: its button takes a
  // press only once it has been on screen for a second.
  bool waits = true;
  // The confirmation takes the first button's place; otherwise it shows
  // elsewhere on the page, and the presses aimed at it are made there.
  bool in_place = true;
  // What the page reads beside the device (an account, another identity).
  std::function<void(const kavo_test::XdgSandbox&, const kavo_test::IdentityFixture&)> arrange = nullptr;
  // It asks, and Cancel, Escape or a click elsewhere closes it; a layout's
  // Keep has its Revert and its safety timer instead, and a job's Retry asks
  // nothing.
  bool asks = true;
  // Words of the question it asks on the page, which stands in view too.
  std::string question{};
};

// A second identity beside the fixture's active one, which can be removed.
void add_work_identity(const kavo_test::XdgSandbox&, const kavo_test::IdentityFixture& identity) {
  ASSERT_TRUE(
      runtime_identity::unix::add_identity(identity.identities(), "work", "Work", kavo_test::test_seed(2), false));
}

void add_mail_account(const kavo_test::XdgSandbox& sandbox, const kavo_test::IdentityFixture&) {
  kavo_test::write_file(accounts::account_store_path_in(sandbox.config / "kavo"), R"({"accounts":[
    {"id":"m1","type_id":"email","display_name":"Work mail","config":{"display_name":"Work mail",
     "email":"alice@example.test","imap_host":"imap.example.test","imap_port":993,"imap_tls":true,
     "smtp_host":"smtp.example.test","smtp_port":465,"smtp_tls":true,"username":"alice"}}]})");
}

// A paired device's details hold "Forget…".
void open_mouse_details(Window& w) {
  const auto details = [&] {
    return kavo_test::find_control<kavo_ui::Button>(w.content(), "settings.bluetooth.details.dev_38_18_4C_1A_2B_3C");
  };
  ASSERT_TRUE(w.until([&] { return details() != nullptr; }));
  w.driver->advance(1s);
  w.driver->click(middle(details()->get_rect()));
  ASSERT_TRUE(w.until([&] { return w.button("Forget…") != nullptr; }));
}

// A home server paired the deliberate way first.
void pair_home_server(Window& w) {
  ASSERT_TRUE(w.until([&] { return w.button("Pair home server") && w.button("Pair home server")->is_enabled(); }));
  w.driver->advance(1s);
  w.driver->click(middle(w.button("Pair home server")->get_rect()));
  ASSERT_TRUE(w.until([&] { return w.button("Approve") != nullptr; }));
  w.driver->advance(1s);
  w.driver->click(middle(w.button("Approve")->get_rect()));
  ASSERT_TRUE(w.until([&] { return w.button("Remove server") != nullptr; }));
}

std::vector<Confirmation> confirmations() {
  const auto nothing = [](Window&) {};
  return {
      {"Displays: the staged layout is applied, not kept",
       SettingsSection::displays,
       [](Window& w) {
         ASSERT_TRUE(w.until([&] {
           const auto* pane = kavo_test::find_widget<panes::DisplayPane>(w.driver->root());
           return pane != nullptr && !pane->probing();
         }));
         w.choose("display.output.DP-1.transform", "Upside down");
       },
       "Apply",
       "Keep",
       "No unapplied display changes.",
       false,
       true,
       true,
       nullptr,
       false},
      {"Users: the account is not removed",
       SettingsSection::users,
       nothing,
       "Remove…",
       "Remove, keep files",
       "alex · UID 1000",
       true},
      {"Printers: the printer is not removed",
       SettingsSection::printers,
       nothing,
       "Remove…",
       "Remove printer",
       "",
       false},
      {"Printers: a cancelled job is not printed again",
       SettingsSection::printers,
       nothing,
       "Cancel",
       "Retry",
       "",
       false,
       false,
       false,
       nullptr,
       false},
      {"Devices & Sync: a found device is not approved unseen",
       SettingsSection::devices_sync,
       nothing,
       "Add device",
       "Approve",
       "Personal device added",
       false},
      {"Devices & Sync: a device's access is not revoked unread",
       SettingsSection::devices_sync,
       [](Window& w) {
         // A device approved the deliberate way first.
         ASSERT_TRUE(w.until([&] { return w.button("Add device") && w.button("Add device")->is_enabled(); }));
         w.driver->click(middle(w.button("Add device")->get_rect()));
         ASSERT_TRUE(w.until([&] { return w.button("Approve") != nullptr; }));
         w.driver->advance(1s);
         w.driver->click(middle(w.button("Approve")->get_rect()));
         ASSERT_TRUE(w.until([&] { return w.shows("Personal device added"); }));
       },
       "Decommission",
       "Revoke access",
       "can no longer access your workspaces",
       false},
      {"Devices & Sync: a home server is not revoked and removed unread",
       SettingsSection::devices_sync,
       pair_home_server,
       "Remove server",
       "Revoke & remove",
       ""},
      {"Users: the identity and its secret key are not removed",
       SettingsSection::users,
       nothing,
       "settings.users.identity.remove.work",
       "settings.users.identity.confirm_remove.work",
       "work · key",
       true,
       true,
       true,
       add_work_identity},
      {"Bluetooth: the device is not forgotten",
       SettingsSection::bluetooth,
       open_mouse_details,
       "Forget…",
       "Confirm forget",
       "Forgot WH-1000XM4.",
       false,
       true,
       true,
       nullptr,
       true,
       "This removes its bond and keys."},
      {"Agent Models: the installed model is not removed",
       SettingsSection::agent_models,
       nothing,
       "Remove…",
       "Confirm remove",
       "",
       false,
       true,
       true,
       nullptr,
       true,
       "local snapshot. Tasks and workspace data are unchanged."},
      {"Agent Models: the license is not accepted nor the model downloaded",
       SettingsSection::agent_models,
       nothing,
       "Set up on this device",
       "Accept license & download",
       "",
       false,
       true,
       false},
      {"External Accounts: the account is not removed",
       SettingsSection::external_accounts,
       nothing,
       "settings.accounts.remove.m1",
       "Remove from this device",
       "Work mail",
       true,
       true,
       false,
       add_mail_account},
      {"Updates: the machine is not rolled back unread",
       SettingsSection::updates,
       nothing,
       "Roll back…",
       "Roll back and restart later",
       "Done. The previous image is what this machine will boot next.",
       false,
       true,
       false},
  };
}

// The section of the case, with the first button pressed once the person has
// read the page: answers where the confirmation now stands under the pointer.
Point first_press(Window& window, const Confirmation& c) {
  // What the page reads on its workers may still reflow it: the person
  // presses once it has loaded.
  const auto loaded = [&] { EXPECT_TRUE(window.until([&] { return !window.mentions("Loading"); })); };
  loaded();
  c.prepare(window);
  EXPECT_TRUE(window.until([&] { return window.button(c.first) && window.button(c.first)->is_enabled(); }));
  loaded();
  window.driver->advance(1s);
  const Point at = middle(window.button(c.first)->get_rect());
  window.driver->click(at);
  EXPECT_TRUE(window.until([&] { return window.button(c.second) != nullptr; }));
  if (!c.in_place) {
    return middle(window.button(c.second)->get_rect());
  }
  EXPECT_TRUE(window.button(c.second)->get_rect().contains(at)) << "the confirmation takes the first button's place";
  return at;
}

// The case's window, with what it reads beside the device.
std::unique_ptr<Window> window_for(const Confirmation& c, const kavo_test::IdentityFixture& identity) {
  return std::make_unique<Window>(c.section, [&](const kavo_test::XdgSandbox& sandbox) {
    if (c.arrange) {
      c.arrange(sandbox, identity);
    }
  });
}

// The Cancel nearest to the confirmation: a page may show others (a job's).
const kavo_ui::Button* cancel_beside(Window& window, const kavo_ui::Button& confirmation) {
  const Point at = middle(confirmation.get_rect());
  const kavo_ui::Button* nearest = nullptr;
  double best = 0.0;
  for (const auto* found : kavo_test::find_all<kavo_ui::Button>(window.content())) {
    const Point there = middle(found->get_rect());
    const double distance = std::hypot(there.x - at.x, there.y - at.y);
    if (found->label() == "Cancel" && (nearest == nullptr || distance < best)) {
      nearest = found;
      best = distance;
    }
  }
  return nearest;
}

// Whether the second step has been carried out.
bool done(Window& window, const Confirmation& c, const std::string& confirmation) {
  return window.button(confirmation) == nullptr && (c.done.empty() || window.mentions(c.done) != c.gone);
}

// Each page's two-step buttons, one case each.
class ConfirmationOf : public ::testing::TestWithParam<std::size_t> {};

INSTANTIATE_TEST_SUITE_P(Pages,
                         ConfirmationOf,
                         ::testing::Range<std::size_t>(0, confirmations().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           const std::string label = confirmations()[info.param].name;
                           std::string name;
                           for (const char ch : label) {
                             if (std::isalnum(static_cast<unsigned char>(ch)) != 0) {
                               name += ch;
                             } else if (!name.empty() && name.back() != '_') {
                               name += '_';
                             }
                           }
                           return name;
                         });

TEST_P(ConfirmationOf, ADoubleClickOnAButtonDoesNotPressTheConfirmationThatTakesItsPlace) {
  const Confirmation c = confirmations()[GetParam()];
  SCOPED_TRACE(c.name);
  kavo_test::IdentityFixture identity;
  identity.write();
  auto shown = window_for(c, identity);
  Window& window = *shown;
  const Point at = first_press(window, c);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::string confirmation = window.button(c.second)->label();

  window.driver->advance(50ms);
  window.driver->press(at);
  EXPECT_FALSE(window.button(c.second)->is_pressed()) << "the confirmation shows no press";
  window.driver->release(at);
  window.settle();
  ASSERT_NE(window.button(confirmation), nullptr) << "the confirmation still waits";

  // The same press made once the confirmation takes presses is the
  // person's own.
  window.driver->advance(c.waits ? 950ms : 400ms);
  window.driver->click(at);
  EXPECT_TRUE(window.until([&] { return done(window, c, confirmation); }))
      << "the second step is done: " << ::testing::PrintToString(kavo_test::page_texts(window.content()));
}

// A slow double click, its second press at 450 ms, passes the double-click
// time: the confirmation itself refuses it until it has been on screen for a
// second, drawn as a disabled button, and then takes a press without any
// input having woken the window.
TEST_P(ConfirmationOf, AConfirmationOfADestructiveOrTrustStepTakesNoPressForASecond) {
  const Confirmation c = confirmations()[GetParam()];
  if (!c.waits) {
    GTEST_SKIP() << "a step that is neither destructive nor a trust step";
  }
  SCOPED_TRACE(c.name);
  kavo_test::IdentityFixture identity;
  identity.write();
  auto shown = window_for(c, identity);
  Window& window = *shown;
  const Point at = first_press(window, c);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::string confirmation = window.button(c.second)->label();
  EXPECT_FALSE(window.button(confirmation)->is_enabled()) << "drawn as one that takes no press";

  window.driver->advance(450ms);
  window.driver->click(at);
  window.settle();
  ASSERT_NE(window.button(confirmation), nullptr) << "the confirmation still waits";
  EXPECT_FALSE(done(window, c, confirmation));
  EXPECT_FALSE(window.button(confirmation)->is_enabled());

  window.driver->advance(550ms);
  EXPECT_TRUE(window.button(confirmation)->is_enabled()) << "pressable by itself after the second";
  window.driver->click(at);
  EXPECT_TRUE(window.until([&] { return done(window, c, confirmation); }))
      << "the second step is done: " << ::testing::PrintToString(kavo_test::page_texts(window.content()));
}

// The same from the keyboard and as an activation: with the focus on the
// confirmation, as Enter on the first step leaves it, neither Enter, nor
// Space, nor the activation assistive technology sends takes it at once or
// 450 ms later; once it has been on screen for a second, Enter does.
TEST_P(ConfirmationOf, AConfirmationTakesNoKeyOrActivationForASecond) {
  const Confirmation c = confirmations()[GetParam()];
  if (!c.waits) {
    GTEST_SKIP() << "a step that is neither destructive nor a trust step";
  }
  SCOPED_TRACE(c.name);
  kavo_test::IdentityFixture identity;
  identity.write();
  auto shown = window_for(c, identity);
  Window& window = *shown;
  (void)first_press(window, c);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::string confirmation = window.button(c.second)->label();
  const auto focused_confirmation = [&] {
    for (auto* widget : kavo_test::find_all<kavo_ui::Widget>(window.driver->root())) {
      widget->set_focus(false);
    }
    auto* button =
        kavo_test::find_widget<kavo_ui::Button>(window.content(), window.button(confirmation)->id().value_or(""));
    button->set_focus(true);
    return button;
  };

  for (const auto wait : {0ms, 450ms}) {
    SCOPED_TRACE(::testing::Message() << wait.count() << " ms after it showed");
    window.driver->advance(wait);
    EXPECT_FALSE(focused_confirmation()->perform_action(kavo_ui::WidgetAction{kavo_ui::WidgetAction::Activate{}}, {}));
    window.driver->key(kavo_ui::KeyCode::Enter);
    focused_confirmation();
    window.driver->key(kavo_ui::KeyCode::Space);
    window.settle();
    ASSERT_NE(window.button(confirmation), nullptr) << "the confirmation still waits";
    EXPECT_FALSE(done(window, c, confirmation));
  }

  window.driver->advance(550ms);
  focused_confirmation();
  window.driver->key(kavo_ui::KeyCode::Enter);
  EXPECT_TRUE(window.until([&] { return done(window, c, confirmation); }))
      << "the second step is done: " << ::testing::PrintToString(kavo_test::page_texts(window.content()));
}

// Each press and key is judged by when the person made it, not by the frame
// that brings it: made during the confirmation's first second, it is
// dropped however late a busy frame delivers it, alone or in one batch with
// others, with or without a frame in between that made the confirmation
// pressable; never carried out when the wait ends. A press made after the
// second, in the same batch, is the person's own.
TEST_P(ConfirmationOf, APressOrKeyMadeDuringTheWaitIsDroppedHoweverLateAFrameBringsIt) {
  const Confirmation c = confirmations()[GetParam()];
  if (!c.waits) {
    GTEST_SKIP() << "a step that is neither destructive nor a trust step";
  }
  SCOPED_TRACE(c.name);
  kavo_test::IdentityFixture identity;
  identity.write();
  auto shown_window = window_for(c, identity);
  Window& window = *shown_window;
  const Point at = first_press(window, c);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::string confirmation = window.button(c.second)->label();
  auto& driver = *window.driver;
  // The confirmation was first drawn at the manual clock's present instant.
  const kavo_ui::Instant shown = driver.clock().now();
  const auto deliver_at = [&](std::chrono::milliseconds after) {
    driver.clock().set(shown.after(after));
    driver.pump();
    window.settle();
  };
  const auto still_waits = [&] {
    ASSERT_NE(window.button(confirmation), nullptr) << "the confirmation still waits";
    EXPECT_FALSE(done(window, c, confirmation));
  };

  // A press at 0.9 s that a frame brings at 1.1 s.
  driver.queue_click(at, shown.after(900ms));
  deliver_at(1100ms);
  ASSERT_NO_FATAL_FAILURE(still_waits());

  // Enter at 0.95 s, brought at 1.15 s, after the frames that made it
  // pressable; the focus on the confirmation, as Enter on the first step
  // leaves it.
  ASSERT_TRUE(window.button(confirmation)->is_enabled());
  for (auto* widget : kavo_test::find_all<kavo_ui::Widget>(driver.root())) {
    widget->set_focus(false);
  }
  kavo_test::find_widget<kavo_ui::Button>(window.content(), window.button(confirmation)->id().value_or(""))
      ->set_focus(true);
  driver.queue_key(kavo_ui::KeyCode::Enter, shown.after(950ms));
  deliver_at(1150ms);
  ASSERT_NO_FATAL_FAILURE(still_waits());

  // Presses at 0.45 s and 0.98 s, and one at 1.2 s, in one batch at 1.3 s:
  // only the last is the person's.
  driver.queue_click(at, shown.after(450ms));
  driver.queue_click(at, shown.after(980ms));
  driver.queue_click(at, shown.after(1200ms));
  deliver_at(1300ms);
  EXPECT_TRUE(window.until([&] { return done(window, c, confirmation); }))
      << "the second step is done: " << ::testing::PrintToString(kavo_test::page_texts(window.content()));
}

// A person who scrolled the page so that the first button stands at the
// bottom of a window of 800, or as near its top as the page scrolls, finds
// the confirmation, and the question it asks, in view: it takes the
// button's place, or stands beside it, never below the window's edge or in
// a card scrolled off above.
TEST_P(ConfirmationOf, AConfirmationStandsInViewOfTheButtonThatAskedForIt) {
  const Confirmation c = confirmations()[GetParam()];
  SCOPED_TRACE(c.name);
  for (const bool at_top : {false, true}) {
    SCOPED_TRACE(at_top ? "the button near the view's top" : "the button at the view's bottom");
    kavo_test::IdentityFixture identity;
    identity.write();
    auto shown = window_for(c, identity);
    Window& window = *shown;
    ASSERT_TRUE(window.until([&] { return !window.mentions("Loading"); }));
    ASSERT_NO_FATAL_FAILURE(c.prepare(window));
    ASSERT_TRUE(window.until([&] { return window.button(c.first) && window.button(c.first)->is_enabled(); }));
    ASSERT_TRUE(window.until([&] { return !window.mentions("Loading"); }));
    window.driver->surface().resize(kavo_ui::SurfaceSize{1280, 800, 1.0});
    window.driver->pump();
    const Rect view = window.view();
    const auto first_at = [&] { return window.button(c.first)->get_rect(); };
    const auto wanted = [&] {
      return at_top ? first_at().y0 < view.y0 + first_at().height() * 2 : first_at().y1 <= view.y1;
    };
    for (int turn = 0; turn < 80 && !wanted(); ++turn) {
      const double before = first_at().y0;
      window.driver->scroll(middle(view), 0, 40);
      if (first_at().y0 == before) {
        break;
      }
    }
    const Rect first = first_at();
    ASSERT_GE(first.y0, view.y0);
    ASSERT_LE(first.y1, view.y1) << "the first button is in view";

    window.driver->advance(1s);
    window.driver->click(middle(first));
    ASSERT_TRUE(window.until([&] { return window.button(c.second) != nullptr; }));
    window.settle();
    const Rect second = window.button(c.second)->get_rect();
    EXPECT_GE(second.y0, view.y0) << "not above the view";
    EXPECT_LE(second.y1, view.y1) << "not below the window's edge";
    if (!c.question.empty()) {
      const auto texts = kavo_test::find_all<kavo_ui::Text>(window.content());
      const auto asked = std::ranges::find_if(
          texts, [&](const kavo_ui::Text* text) { return text->text().find(c.question) != std::string::npos; });
      ASSERT_NE(asked, texts.end()) << "it asks";
      EXPECT_GE((*asked)->get_rect().y0, view.y0) << "its question is not above the view";
      EXPECT_LE((*asked)->get_rect().y1, view.y1) << "its question is in view";
    }
  }
}

enum class WayOut { cancel, escape, click_elsewhere };

// Each way out closes the confirmation, the first step is back and nothing
// was carried out.
TEST_P(ConfirmationOf, AConfirmationClosesOnItsCancelOnEscapeAndOnAClickElsewhere) {
  const Confirmation c = confirmations()[GetParam()];
  if (!c.asks) {
    GTEST_SKIP() << "no confirmation that asks";
  }
  SCOPED_TRACE(c.name);
  for (const auto way : {WayOut::cancel, WayOut::escape, WayOut::click_elsewhere}) {
    SCOPED_TRACE(way == WayOut::cancel ? "its Cancel" : way == WayOut::escape ? "Escape" : "a click elsewhere");
    kavo_test::IdentityFixture identity;
    identity.write();
    auto shown = window_for(c, identity);
    Window& window = *shown;
    (void)first_press(window, c);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const std::string label = window.button(c.second)->label();
    // The person reads it first; a page built anew meanwhile holds it anew.
    window.driver->advance(1s);
    const auto* confirmation = window.button(label);
    ASSERT_NE(confirmation, nullptr);
    switch (way) {
    case WayOut::cancel: {
      const auto* cancel = cancel_beside(window, *confirmation);
      ASSERT_NE(cancel, nullptr) << "it offers Cancel";
      EXPECT_TRUE(cancel->is_enabled());
      window.driver->click(middle(cancel->get_rect()));
      break;
    }
    case WayOut::escape:
      window.driver->key(kavo_ui::KeyCode::Escape);
      break;
    case WayOut::click_elsewhere: {
      const Rect page = kavo_test::find_widget<panes::PaneFrame>(window.content())->get_rect();
      window.driver->click(Point{page.x0 + 2, middle(confirmation->get_rect()).y});
      break;
    }
    }
    window.settle();
    EXPECT_EQ(window.button(label), nullptr) << "closed";
    EXPECT_NE(window.button(c.first), nullptr) << "the first step is back";
    if (!c.done.empty()) {
      EXPECT_EQ(window.mentions(c.done), c.gone) << "nothing was carried out";
    }
  }
}

// A page the person opens from the sidebar, with the pointer or the
// keyboard, did not appear under their pointer unasked: a press on it is
// theirs at once, as "Details" of a Bluetooth device pressed 150 ms after
// Bluetooth was picked from Sound.
TEST(PressThrough, APressOnAPageJustOpenedFromTheSidebarIsTaken) {
  struct Opening {
    std::string name;
    std::function<void(Window&)> open;
  };
  const std::vector<Opening> openings = {
      {"a click on its row",
       [](Window& w) { w.driver->click(middle(w.sidebar_row(SettingsSection::bluetooth)->get_rect())); }},
      {"Enter on its row",
       [](Window& w) {
         for (int tabs = 0; tabs < 40 && !w.sidebar_row(SettingsSection::bluetooth)->is_focused(); ++tabs) {
           w.driver->key(kavo_ui::KeyCode::Tab);
         }
         ASSERT_TRUE(w.sidebar_row(SettingsSection::bluetooth)->is_focused());
         w.driver->key(kavo_ui::KeyCode::Enter);
       }},
  };
  for (const auto& c : openings) {
    SCOPED_TRACE(c.name);
    Window window(SettingsSection::sound);
    ASSERT_TRUE(window.until([&] { return window.shows("Firefox"); }));
    window.driver->advance(1s);
    ASSERT_NO_FATAL_FAILURE(c.open(window));
    const auto details = [&]() -> const kavo_ui::Button* {
      return kavo_test::find_control<kavo_ui::Button>(window.content(),
                                                      "settings.bluetooth.details.dev_38_18_4C_1A_2B_3C");
    };
    ASSERT_TRUE(window.until([&] { return details() != nullptr; }));
    ASSERT_EQ(details()->label(), "Details");

    window.driver->advance(150ms);
    window.driver->click(middle(details()->get_rect()));
    EXPECT_TRUE(window.until([&] { return details() != nullptr && details()->label() == "Less"; }))
        << "the press opened the details";
  }
}

// A status line that appears above a list takes a place kept for it: the
// rows stay, and the button that took the place of the one pressed first
// (Disconnect for Connect) takes no press at once, shows neither a press nor
// the focus meanwhile, and takes a deliberate one after the double-click time.
TEST(PressThrough, AStatusLineMovesNoRowAndTheButtonInThePressedOnesPlaceTakesNoPressAtOnce) {
  Window window(SettingsSection::bluetooth);
  ASSERT_TRUE(window.until([&] { return window.button("Connect") != nullptr; }));
  window.driver->advance(1s);
  // Near its lower edge, where a row pushed down by a line would have put
  // another control.
  const Rect connect = window.button("Connect")->get_rect();
  const Point at{(connect.x0 + connect.x1) / 2, connect.y1 - 3};
  const auto pressed_first = window.button("Connect")->id();
  window.driver->click(at);
  ASSERT_TRUE(window.until([&] { return window.shows("Connected MX Master 3."); }));
  const auto under_pointer = [&]() -> const kavo_ui::Widget* {
    for (const auto* found : kavo_test::find_all<kavo_ui::ControlWidget>(window.content())) {
      if (found->get_rect().contains(at)) {
        return found;
      }
    }
    return nullptr;
  };
  ASSERT_NE(under_pointer(), nullptr);
  const auto replaced_by = under_pointer()->id();
  ASSERT_NE(replaced_by, pressed_first);
  EXPECT_EQ(replaced_by, "settings.bluetooth.disconnect." + pressed_first->substr(pressed_first->rfind('.') + 1))
      << "the row stayed where it was";
  EXPECT_EQ(under_pointer()->get_rect().y0, connect.y0);

  window.driver->advance(50ms);
  window.driver->press(at);
  EXPECT_FALSE(dynamic_cast<const kavo_ui::ControlWidget*>(under_pointer())->is_pressed());
  window.driver->release(at);
  window.settle();
  EXPECT_FALSE(under_pointer()->is_focused());
  EXPECT_FALSE(window.shows("Disconnected MX Master 3."));

  window.driver->advance(400ms);
  window.driver->press(at);
  EXPECT_EQ(under_pointer()->id(), replaced_by);
  EXPECT_TRUE(under_pointer()->is_focused()) << "a deliberate press reaches the button";
  window.driver->release(at);
  window.settle();
}

} // namespace
} // namespace settings::press_through
