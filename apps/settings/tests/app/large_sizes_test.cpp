// Every section at UI scale 150 % with the text size "Larger", on the default
// simulated device: no control, and no text a control draws, leaves its card
// or the window's width, and no control cuts its text. Pages may run below
// the window; nothing may run past its side.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "prefs/settings_document.hpp"
#include "shown_sections.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {
namespace {

using kavo_ui::Rect;
using kavo_ui::Widget;
using kavo_ui::testing::Driver;

constexpr double window_width = 1280;
constexpr double ui_scale = 1.5;
constexpr double larger_text = 1.3;
// Rounding of laid-out positions, not overflow.
constexpr double slack = 0.01;

std::string describe(const Widget& widget) {
  std::string text(widget.type_name());
  if (auto id = widget.id()) {
    text += " " + *id;
  }
  if (auto record = widget.accessibility(); record && record->name) {
    text += " \"" + *record->name + "\"";
  }
  return text;
}

std::string corners(const Rect& rect) {
  return "[" + std::to_string(rect.x0) + ", " + std::to_string(rect.y0) + " – " + std::to_string(rect.x1) + ", " +
         std::to_string(rect.y1) + "]";
}

bool holds(const Rect& outer, const Rect& inner) {
  return inner.x0 >= outer.x0 - slack && inner.x1 <= outer.x1 + slack && inner.y0 >= outer.y0 - slack &&
         inner.y1 <= outer.y1 + slack;
}

bool is_empty(const Rect& rect) {
  return rect.width() <= 0.0 && rect.height() <= 0.0;
}

struct DrawnText {
  std::string text;
  Rect box;
  // Drawn with an ellipsis in less room than the whole text needs ("Remov…").
  bool cut = false;
};

// The texts a widget draws and their boxes, drawn on its own at the window's
// text size with the driver's fixed-advance measurer.
std::vector<DrawnText> drawn_texts(Widget& widget, const kavo_ui::Theme& theme) {
  kavo_ui::Scene scene;
  kavo_ui::FixedAdvanceTextMeasurer plain;
  kavo_ui::ScaledTextMeasurer scaled(plain);
  // The window's own factor, single precision as it applies it.
  scaled.set_text_scale(theme.text_scale);
  kavo_ui::TextRenderer renderer(scene, scaled);
  widget.draw(scene, kavo_ui::Affine::identity(), renderer, theme, kavo_ui::PaintContext{});
  std::vector<DrawnText> texts;
  for (const auto* run : scene.all<kavo_ui::TextCommand>()) {
    // The run's size already holds the text scale.
    kavo_ui::TextMetrics metrics = plain.measure(run->text, run->style);
    kavo_ui::TextStyle whole = run->style;
    whole.max_width.reset();
    const bool cut = run->style.ellipsize && run->style.max_width &&
                     plain.measure(run->text, whole).width > *run->style.max_width + slack;
    texts.push_back(
        {run->text, Rect::from_origin_size(run->position, kavo_ui::Size{metrics.width, metrics.height}), cut});
  }
  return texts;
}

class Overflows {
public:
  Overflows(const kavo_ui::Theme& theme, double width) : theme(theme), window{0.0, 0.0, width, 1e9} {}

  // Leaves are the controls and texts; a card bounds what it holds.
  void walk(Widget& widget, std::optional<Rect> card) {
    if (dynamic_cast<const kavo_ui::Card*>(&widget) != nullptr) {
      check(widget, widget.get_rect(), card);
      card = widget.get_rect();
    }
    auto children = widget.children_mut();
    if (children.empty()) {
      check_leaf(widget, card);
    }
    for (Widget* child : children) {
      walk(*child, card);
    }
  }

  std::vector<std::string> found;

private:
  void check_leaf(Widget& widget, std::optional<Rect> card) {
    Rect box = widget.get_rect();
    if (is_empty(box)) {
      return;
    }
    check(widget, box, card);
    for (const auto& [text, text_box, cut] : drawn_texts(widget, theme)) {
      if (!holds(box, text_box) && dynamic_cast<const kavo_ui::Button*>(&widget) != nullptr) {
        found.push_back(describe(widget) + ": label " + corners(text_box) + " outside the button " + corners(box));
      }
      if (cut) {
        found.push_back(describe(widget) + " cuts its text to \"" + text + "\"");
      }
      check(widget, text_box, card);
    }
  }

  void check(const Widget& widget, const Rect& box, std::optional<Rect> card) {
    if (box.x0 < window.x0 - slack || box.x1 > window.x1 + slack) {
      found.push_back(describe(widget) + " " + corners(box) + " runs past the window's side");
    }
    if (card && !holds(*card, box)) {
      found.push_back(describe(widget) + " " + corners(box) + " leaves its card " + corners(*card));
    }
  }

  const kavo_ui::Theme& theme;
  Rect window;
};

class LargeSizes : public ::testing::Test {
protected:
  void SetUp() override {
    kavo_test::write_file(*settings_json_path(),
                          R"({"version": 1, "appearance": {"theme": "Dark", "high_contrast": false,
                              "reduce_motion": false, "text_scale": 1.3, "ui_scale": 1.5}})");
    kavo_ui::testing::DriverOptions options;
    options.size = kavo_ui::SurfaceSize{static_cast<std::uint32_t>(window_width), 800, 1.0};
    options.loop.follow_stored_look = true;
    auto opened = Driver::open(settings_launch_description(), options);
    ASSERT_TRUE(opened) << opened.error();
    driver = std::move(*opened);
    driver->pump();
  }

  kavo_test::XdgSandbox sandbox;
  std::unique_ptr<Driver> driver;
};

TEST_F(LargeSizes, EverySectionKeepsItsControlsInsideTheirCardsAndTheWindow) {
  ASSERT_DOUBLE_EQ(driver->loop().ui_scale(), ui_scale);
  ASSERT_FLOAT_EQ(driver->loop().theme().text_scale, larger_text);
  ASSERT_EQ(sections.size(), SIDEBAR_ORDER.size());
  for (std::size_t i = 0; i < sections.size(); ++i) {
    ASSERT_EQ(sections[i].section, SIDEBAR_ORDER[i]) << i;
  }
  auto& app = dynamic_cast<SettingsApp&>(driver->root());
  for (const auto& c : sections) {
    SCOPED_TRACE(std::string(c.section.id()));
    app.select_section(c.section);
    driver->run_frame();
    driver->pump();
    ASSERT_TRUE(kavo_test::run_until(
        *driver, [&] { return kavo_test::shows(kavo_test::page_texts(*app.shell()->content()), c.shown); }))
        << "never shown: " << c.shown;

    Overflows overflows(driver->loop().theme(), window_width / ui_scale);
    overflows.walk(app, std::nullopt);
    EXPECT_TRUE(overflows.found.empty()) << ::testing::PrintToString(overflows.found);
  }
}

} // namespace
} // namespace settings
