// The Accessibility section in the window: a click and an agent's request
// take one road into settings.json, and the person's text size reaches the
// text the window draws, whichever pane saved it.

#include "panes/accessibility/accessibility_pane.hpp"
#include "panes/appearance/appearance_pane.hpp"

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/app_shell.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace settings::panes::accessibility_page_test {
namespace {

using kavo_test::find_widget;
using kavo_ui::testing::Driver;
using nlohmann::ordered_json;

// Opens the settings window over a sandboxed settings file and gives the tests two sides to
// compare: the JSON that was stored, and the text and boxes the window produced from it.
class AccessibilityWindow : public kavo_test::SectionWindow {
protected:
  // A tall window, so that every card is on screen and can be clicked.
  void open(std::optional<std::string> settings = std::nullopt) {
    // The file has to be written before the window opens, so that its values are there for the
    // first frame. Without an argument no settings file is written here.
    if (settings) {
      kavo_test::write_file(*settings_json_path(), *settings);
    }
    kavo_ui::testing::DriverOptions options;
    options.size = kavo_ui::SurfaceSize{1280, 3000, 1.0};
    options.loop.follow_stored_look = true;
    open_on_road(options);
    driver->pump();
  }
  void select(SettingsSection section) {
    // The cast to a reference throws if the root is not the settings app, so a wrong root ends the
    // test at once.
    dynamic_cast<SettingsApp&>(driver->root()).select_section(section);
    driver->run_frame();
    driver->pump();
  }
  void click(const kavo_ui::Widget& widget) {
    auto at = widget.get_rect();
    driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
    driver->pump();
  }
  // Finds the option by its text and passes its index to the dropdown, so a test does not depend
  // on the order of the options. A failed ASSERT leaves just this helper; the calling test goes
  // on.
  void choose(std::string_view id, std::string_view option) {
    auto* dropdown = find_widget<kavo_ui::Dropdown>(driver->root(), id);
    ASSERT_NE(dropdown, nullptr) << id;
    auto at = std::find(dropdown->options().begin(), dropdown->options().end(), option);
    ASSERT_NE(at, dropdown->options().end()) << option;
    dropdown->choose(static_cast<std::size_t>(at - dropdown->options().begin()));
    driver->run_frame();
    driver->pump();
  }
  // Reads the file again on each call, so it shows what has been saved so far, not what the window
  // holds in memory.
  ordered_json stored() const { return ordered_json::parse(kavo_test::read_file(*settings_json_path())); }
  // The size at which the window last drew the text.
  double drawn_size(std::string_view text) const {
    // The first run with exactly this text decides. If there is none, the failure lists what was
    // drawn, and 0.0 is returned so that the test can go on.
    for (const auto* run : driver->loop().scene().all<kavo_ui::TextCommand>()) {
      if (run->text == text) {
        return run->style.size;
      }
    }
    std::string all;
    for (const auto* run : driver->loop().scene().all<kavo_ui::TextCommand>()) {
      all += run->text + " | ";
    }
    ADD_FAILURE() << "not drawn: " << text << " in " << all;
    return 0.0;
  }
  // Measures the widget's box rather than the drawn font size, to show that layout made room for
  // the larger text.
  double laid_out_height(std::string_view text) {
    for (auto* widget : kavo_test::find_all<kavo_ui::Text>(driver->root())) {
      if (widget->text() == text) {
        return widget->get_rect().y1 - widget->get_rect().y0;
      }
    }
    ADD_FAILURE() << "not laid out: " << text;
    return 0.0;
  }

  kavo_ui::Rect sidebar_rect() {
    auto* shell = find_widget<kavo_ui::AppShell>(driver->root());
    return shell != nullptr ? shell->sidebar_rect() : kavo_ui::Rect{};
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(AccessibilityWindow, TheAppearanceTextSizeScalesTheTextTheWindowDraws) {
  open();
  select(SettingsSection::appearance);
  EXPECT_DOUBLE_EQ(drawn_size("Active theme"), 13.0);
  const double default_height = laid_out_height("Active theme");
  const double sidebar_label = drawn_size("Bluetooth");
  const double sidebar_width = sidebar_rect().x1 - sidebar_rect().x0;

  // "Larger" is a factor of 1.3, so 13 becomes 16.9. The sidebar's label grows by the same factor
  // while the sidebar keeps its width.
  choose("appearance.text_size", "Larger");
  EXPECT_NEAR(drawn_size("Active theme"), 16.9, 1e-4);
  EXPECT_GT(laid_out_height("Active theme"), default_height);
  EXPECT_NEAR(drawn_size("Bluetooth"), sidebar_label * 1.3, 1e-4);
  EXPECT_DOUBLE_EQ(sidebar_rect().x1 - sidebar_rect().x0, sidebar_width);

  // The factor applies to the base size, not to the current one: 13 × 0.85 is 11.05, whereas
  // scaling the enlarged 16.9 would give 14.365.
  choose("appearance.text_size", "Small");
  EXPECT_NEAR(drawn_size("Active theme"), 11.05, 1e-4);
}

TEST_F(AccessibilityWindow, AStoredTextScaleDrawsTheFirstFrameAtThatSize) {
  // The scale comes from the file alone, and no option is chosen in this test, so 16.9 shows that
  // the stored value was used.
  open(R"({"version": 1, "appearance": {"theme": "Dark", "high_contrast": false, "reduce_motion": false,
           "text_scale": 1.3, "ui_scale": 1.0}})");
  select(SettingsSection::accessibility);
  EXPECT_NEAR(drawn_size("Sticky keys"), 16.9, 1e-4);
}

TEST_F(AccessibilityWindow, ItsTextSizeReachesTheWindowWithoutOpeningAppearance) {
  open();
  select(SettingsSection::accessibility);
  EXPECT_DOUBLE_EQ(drawn_size("Sticky keys"), 13.0);
  choose("a11y.text_size", "Larger");
  // The choice made in Accessibility is stored under "appearance", the block that holds the text
  // scale, so both panes share one value.
  EXPECT_EQ(stored().at("appearance").at("text_scale"), 1.3);
  EXPECT_NEAR(drawn_size("Sticky keys"), 16.9, 1e-4);
}

TEST_F(AccessibilityWindow, AnAgentsHighContrastAndAClickedSwitchTakeTheSameRoad) {
  open();
  // The request below names the Accessibility section while Network is the current one, so it must
  // work without a person having gone there first.
  ASSERT_EQ(dynamic_cast<SettingsApp&>(driver->root()).current_section(), SettingsSection::network);
  auto outcome = kavo_test::invoke_on_road(
      *driver, *road, "settings.section:accessibility", "high-contrast", kavo_actions::ActionArgs().set("value", true));
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->kind, kavo_ui::RoadOutcome::Kind::completed) << outcome->message;
  EXPECT_EQ(stored().at("appearance").at("high_contrast"), true);
  driver->pump();
  EXPECT_EQ(driver->loop().theme().colors, kavo_ui::Theme::high_contrast().colors);

  // No section is selected before this lookup, so the switch has to be in the widget tree after
  // the agent's request alone.
  auto* sticky = find_widget<kavo_ui::Toggle>(driver->root(), "a11y.sticky_keys");
  ASSERT_NE(sticky, nullptr);
  click(*sticky);
  driver->pump();
  EXPECT_EQ(stored().at("accessibility").at("sticky_keys"), true);

  select(SettingsSection::appearance);
  auto* contrast = find_widget<kavo_ui::Toggle>(driver->root(), "appearance.high_contrast");
  ASSERT_NE(contrast, nullptr);
  // Appearance took no part in the change, so its switch being on shows that it picks up the value
  // saved through the other section.
  EXPECT_TRUE(contrast->is_on());
  auto* pane = find_widget<AppearancePane>(driver->root());
  ASSERT_NE(pane, nullptr);
  const auto texts = kavo_test::page_texts(*pane);
  auto active = std::find(texts.begin(), texts.end(), "Active theme");
  ASSERT_NE(active, texts.end());
  // The value follows its label in the page's texts. The theme's name must have changed along with
  // the colors.
  EXPECT_EQ(*(active + 1), "High Contrast");
}

} // namespace
} // namespace settings::panes::accessibility_page_test
