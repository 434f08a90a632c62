// A two-step button used from the keyboard keeps the keyboard where the
// person is: after Enter on the first step, the focus is on what took the
// button's place (Keep, the remove choices, Stop), and Tab goes on from
// there; a control that goes once done ("Make default", a removed identity's
// row) gives the focus to its neighbour. The confirmation's second counts
// from when it was first shown, also when the keyboard took the page away
// from it and back. The window runs on the simulated device's defaults with
// the driver's clock; the device clock stands still, so the display layout's
// safety test never runs out.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/display/display_pane.hpp"
#include "panes/printers/printer_ids.hpp"

#include <runtime_identity/unix.hpp>
#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/identity_fixture.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/scrollable.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace settings {
namespace {

using namespace std::chrono_literals;
using kavo_ui::KeyCode;
using kavo_ui::Rect;
using kavo_ui::Widget;

// Far more Tabs than any page has controls.
constexpr int tab_limit = 200;

const kavo_ui::SurfaceSize tall_window{1280, 2600, 1.0};

class TwoStepFocus : public kavo_test::SectionWindow {
public:
  void open(SettingsSection section, kavo_ui::SurfaceSize size) {
    auto device = sim::default_document();
    device["time"]["now"] = 1796998500.0;
    kavo_test::write_device(sandbox, device.dump(2));
    open_section(section, kavo_test::window_of(size));
    driver->run_frame();
    driver->pump();
  }

  Widget& content() { return *app().shell()->content(); }
  bool until(const std::function<bool()>& done) { return kavo_test::run_until(*driver, done); }
  // Frames and the workers they start until nothing runs on the road.
  void settle() {
    ASSERT_TRUE(until([&] { return road->in_flight() == 0; }));
    driver->pump();
  }
  // The button with the id, else the first of the page whose label starts
  // with the text.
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
  // The focusable widgets of the window in tree order.
  std::vector<const Widget*> controls() {
    std::vector<const Widget*> found;
    std::function<void(const Widget&)> visit = [&](const Widget& widget) {
      if (widget.is_focusable()) {
        found.push_back(&widget);
      }
      for (const auto* child : widget.children()) {
        visit(*child);
      }
    };
    visit(driver->root());
    return found;
  }
  const Widget* focused() {
    const auto all = controls();
    auto at = std::ranges::find_if(all, [](const Widget* widget) { return widget->is_focused(); });
    return at == all.end() ? nullptr : *at;
  }
  // Where Tab goes from the widget: the next control that takes input,
  // from the first again after the last.
  const Widget* next_after(const Widget* from) {
    const auto all = controls();
    const auto start = std::ranges::find(all, from);
    const auto takes_input = [&](const Widget* widget) {
      const Rect rect = widget->get_rect();
      return widget != from && widget->is_enabled() && rect.width() > 0 && rect.height() > 0;
    };
    if (auto after = std::find_if(start, all.end(), takes_input); after != all.end()) {
      return *after;
    }
    auto wrapped = std::find_if(all.begin(), start, takes_input);
    return wrapped != start ? *wrapped : nullptr;
  }
  // Tabs, forward or back, until the condition holds.
  bool tab_until(const std::function<bool()>& done, bool backward = false) {
    for (int tabs = 0; tabs < tab_limit && !done(); ++tabs) {
      driver->key(KeyCode::Tab, false, kavo_ui::Modifiers{.shift = backward});
    }
    return done();
  }
  bool tab_to(std::string_view label) {
    return tab_until([&] { return focused() != nullptr && focused() == button(label); });
  }
  // The display layout staged, so "Apply" shows.
  void stage_rotation() {
    ASSERT_TRUE(until([&] {
      const auto* pane = kavo_test::find_widget<panes::DisplayPane>(driver->root());
      return pane != nullptr && !pane->probing();
    }));
    auto* dropdown = kavo_test::find_widget<kavo_ui::Dropdown>(content(), "display.output.DP-1.transform");
    ASSERT_NE(dropdown, nullptr);
    const auto& options = dropdown->options();
    dropdown->choose(static_cast<std::size_t>(std::ranges::find(options, "Upside down") - options.begin()));
    driver->loop().request_frame();
    settle();
  }

  kavo_test::XdgSandbox sandbox;
};

struct TwoStep {
  std::string name;
  SettingsSection section;
  std::function<void(TwoStepFocus&)> prepare;
  std::string first;
  // The label of what takes the focus once the first step is taken.
  std::string replaced_by;
  // A second identity beside the fixture's active one.
  bool second_identity = false;
};

void add_work_identity(const kavo_test::IdentityFixture& identity) {
  ASSERT_TRUE(
      runtime_identity::unix::add_identity(identity.identities(), "work", "Work", kavo_test::test_seed(2), false));
}

// A paired device's details hold "Forget…".
void open_mouse_details(TwoStepFocus& t) {
  const auto details = [&] { return t.button("settings.bluetooth.details.dev_38_18_4C_1A_2B_3C"); };
  ASSERT_TRUE(t.until([&] { return details() != nullptr; }));
  t.driver->advance(1s);
  t.click_on(*details());
  ASSERT_TRUE(t.until([&] { return t.button("Forget…") != nullptr; }));
}

TEST_F(TwoStepFocus, AfterEnterOnTheFirstStepTheFocusIsOnWhatReplacedTheButton) {
  const auto nothing = [](TwoStepFocus&) {};
  const std::vector<TwoStep> cases = {
      {"Displays: Apply gives way to Keep",
       SettingsSection::displays,
       [](TwoStepFocus& t) { t.stage_rotation(); },
       "Apply",
       "Keep"},
      {"Users: Remove… gives way to the remove choices",
       SettingsSection::users,
       nothing,
       "Remove…",
       "Remove, keep files"},
      {"Printers: Remove… gives way to its confirmation",
       SettingsSection::printers,
       nothing,
       "Remove…",
       "Remove printer"},
      {"Agent Models: Start gives way to Stop", SettingsSection::agent_models, nothing, "Start", "Stop"},
      {"Users: an identity's Remove… gives way to its confirmation, with Cancel in the place of Use",
       SettingsSection::users,
       nothing,
       "settings.users.identity.remove.work",
       "settings.users.identity.confirm_remove.work",
       true},
      {"Bluetooth: Forget… gives way to its confirmation",
       SettingsSection::bluetooth,
       open_mouse_details,
       "Forget…",
       "Confirm forget"},
      {"Agent Models: Remove… gives way to its confirmation",
       SettingsSection::agent_models,
       nothing,
       "Remove…",
       "Confirm remove"},
      {"Agent Models: the setup gives way to the license's acceptance",
       SettingsSection::agent_models,
       nothing,
       "Set up on this device",
       "Accept license & download"},
      {"Updates: Roll back… gives way to its confirmation",
       SettingsSection::updates,
       nothing,
       "Roll back…",
       "Roll back and restart later"},
      {"Agent Models: Cancel gives way to the setup button",
       SettingsSection::agent_models,
       [](TwoStepFocus& t) {
         ASSERT_TRUE(t.until([&] { return t.button("Set up on this device") != nullptr; }));
         t.driver->advance(1s);
         t.click_on(*t.button("Set up on this device"));
         ASSERT_TRUE(t.until([&] { return t.button("Cancel") != nullptr; }));
       },
       "Cancel",
       "Set up on this device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::IdentityFixture identity;
    identity.write();
    if (c.second_identity) {
      ASSERT_NO_FATAL_FAILURE(add_work_identity(identity));
    }
    open(c.section, tall_window);
    ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
    ASSERT_TRUE(until([&] { return button(c.first) != nullptr && button(c.first)->is_enabled(); }));
    ASSERT_TRUE(tab_to(c.first));

    driver->key(KeyCode::Enter);
    ASSERT_TRUE(until([&] { return button(c.replaced_by) != nullptr; }));
    settle();
    ASSERT_NE(focused(), nullptr) << "the focus is not lost";
    EXPECT_EQ(focused(), button(c.replaced_by)) << "focused: " << focused()->id().value_or("");

    const Widget* next = next_after(focused());
    ASSERT_NE(next, nullptr);
    const auto all = controls();
    const bool last_of_the_page = std::ranges::find(all, next) < std::ranges::find(all, focused());
    EXPECT_TRUE(last_of_the_page || kavo_test::find_control<Widget>(content(), next->id().value_or("")) != nullptr)
        << "the next control is on the page";
    driver->key(KeyCode::Tab);
    EXPECT_EQ(focused(), next) << "Tab goes on from there";
    driver.reset();
  }
}

// Keep shows and has the focus; the keyboard takes the page up, away from
// it, and back: Keep is drawn as one that takes a press, and takes Enter.
TEST_F(TwoStepFocus, KeepsSecondCountsFromWhenItWasFirstShown) {
  open(SettingsSection::displays, kavo_ui::SurfaceSize{1280, 800, 1.0});
  ASSERT_NO_FATAL_FAILURE(stage_rotation());
  ASSERT_TRUE(tab_to("Apply"));
  driver->key(KeyCode::Enter);
  ASSERT_TRUE(until([&] { return button("Keep") != nullptr; }));
  settle();
  ASSERT_EQ(focused(), button("Keep"));
  EXPECT_FALSE(button("Keep")->is_enabled()) << "it waits its second";
  driver->advance(1s);
  ASSERT_TRUE(button("Keep")->is_enabled());

  const auto in_view = [&] {
    const Rect view = kavo_test::find_widget<kavo_ui::Scrollable>(content())->get_rect();
    const Rect keep = button("Keep")->get_rect();
    return keep.y1 > view.y0 && keep.y0 < view.y1;
  };
  ASSERT_TRUE(tab_until([&] { return !in_view(); }, true)) << "the page scrolled up, away from Keep";
  driver->advance(500ms);
  ASSERT_TRUE(tab_to("Keep"));
  EXPECT_TRUE(in_view());
  EXPECT_TRUE(button("Keep")->is_enabled()) << "not drawn as waiting again";

  driver->key(KeyCode::Enter);
  EXPECT_TRUE(until([&] {
    return kavo_test::shows(kavo_test::page_texts(content()), "No unapplied display changes.");
  })) << "the layout is kept";
}

// Enter on a control that its own deed takes off the page: the focus goes to
// its neighbour, on the page, from which Tab goes on, not to nothing.
TEST_F(TwoStepFocus, WhenTheFocusedControlGoesTheFocusGoesToItsNeighbour) {
  struct Gone {
    std::string name;
    SettingsSection section;
    std::string control;
    // The Enters after the first, each a second later (a confirmation's).
    int confirmations = 0;
    // What is true once the deed is done.
    std::function<bool(TwoStepFocus&)> done;
  };
  const std::vector<Gone> cases = {
      {"Printers: Make default, once the printer is the default",
       SettingsSection::printers,
       panes::printer_control_id("default", "Home_Inkjet"),
       0,
       [](TwoStepFocus& t) { return t.button(panes::printer_control_id("default", "Home_Inkjet")) == nullptr; }},
      {"Users: an identity's removal, once it is removed",
       SettingsSection::users,
       "settings.users.identity.remove.work",
       1,
       [](TwoStepFocus& t) {
         return t.button("settings.users.identity.confirm_remove.work") == nullptr &&
                t.button("settings.users.identity.remove.work") == nullptr &&
                !kavo_test::shows(kavo_test::page_texts(t.content()), "Applying the change…");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::IdentityFixture identity;
    identity.write();
    ASSERT_NO_FATAL_FAILURE(add_work_identity(identity));
    open(c.section, tall_window);
    ASSERT_TRUE(until([&] { return button(c.control) != nullptr && button(c.control)->is_enabled(); }));
    ASSERT_TRUE(tab_to(c.control));
    driver->key(KeyCode::Enter);
    for (int step = 0; step < c.confirmations; ++step) {
      settle();
      driver->advance(1s);
      driver->key(KeyCode::Enter);
    }
    ASSERT_TRUE(until([&] { return c.done(*this); }));
    settle();
    ASSERT_NE(focused(), nullptr) << "the focus is not lost";
    EXPECT_NE(kavo_test::find_control<Widget>(content(), focused()->id().value_or("")), nullptr)
        << "it stands on the page: " << focused()->id().value_or("");
    const Widget* next = next_after(focused());
    ASSERT_NE(next, nullptr);
    driver->key(KeyCode::Tab);
    EXPECT_EQ(focused(), next) << "Tab goes on from there";
    driver.reset();
  }
}

} // namespace
} // namespace settings
