#pragma once
// What a widget draws as text, drawn on its own into a scene of its own with
// the fixed-advance measurer: the texts and the colour of each.

#include <kavo_ui/paint.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>
#include <widget/widget.hpp>

#include <string>
#include <vector>

namespace kavo_test {

struct DrawnText {
  std::string text;
  kavo_ui::Color color;
  friend bool operator==(const DrawnText&, const DrawnText&) = default;
};

// In drawing order; the widget's overlay (an open list) is not drawn.
inline std::vector<DrawnText> drawn_texts(kavo_ui::Widget& widget, const kavo_ui::Theme& theme) {
  kavo_ui::Scene scene;
  kavo_ui::FixedAdvanceTextMeasurer measurer;
  kavo_ui::TextRenderer renderer(scene, measurer);
  widget.draw(scene, kavo_ui::Affine::identity(), renderer, theme, kavo_ui::PaintContext{});
  std::vector<DrawnText> texts;
  for (const auto* run : scene.all<kavo_ui::TextCommand>()) {
    texts.push_back(DrawnText{run->text, run->color});
  }
  return texts;
}

} // namespace kavo_test
