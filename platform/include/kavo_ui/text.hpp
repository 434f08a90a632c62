#pragma once
// Measuring and drawing text. Widgets measure through a TextMeasurer (Pango
// in the program, a fixed-advance measurer in tests so that geometry never
// depends on font metrics) and draw through the TextRenderer, which records
// text runs into the frame's scene.

#include <kavo_ui/color.hpp>
#include <kavo_ui/geometry.hpp>
#include <kavo_ui/layout.hpp>
#include <kavo_ui/scene.hpp>

#include <cstddef>
#include <string_view>
#include <vector>

namespace kavo_ui {

struct TextMetrics {
  double width = 0.0;  // the widest line
  double height = 0.0; // all lines
  std::size_t lines = 0;
  friend bool operator==(const TextMetrics&, const TextMetrics&) = default;
};

// Measurers are used on the user-interface thread only.
class TextMeasurer {
public:
  virtual ~TextMeasurer() = default;
  // Lines break at '\n' and, with a max width, between words; a word wider
  // than the max width stays whole on its own line. Empty text is one line.
  virtual TextMetrics measure(std::string_view text, const TextStyle& style) = 0;
  // Where the caret stands before each character (code point) of one line
  // and after the last: the width of the text before it, so one more stop
  // than the text has characters, the first 0. The text is laid out once,
  // whatever its length; the style's max width and ellipsis do not apply.
  virtual std::vector<double> caret_stops(std::string_view text, const TextStyle& style) = 0;
  virtual double line_height(double size) = 0;
  // The factor by which text is drawn larger than its style's size.
  virtual double text_scale() const { return 1.0; }
};

// The person's text size: every text measured and drawn through it is sized
// at its style's size times the factor. Wrapping widths, paddings and icons
// keep their size.
class ScaledTextMeasurer final : public TextMeasurer {
public:
  explicit ScaledTextMeasurer(TextMeasurer& inner) : inner(&inner) {}

  void set_text_scale(double scale) { factor = scale; }
  double text_scale() const override { return factor; }

  TextMetrics measure(std::string_view text, const TextStyle& style) override;
  std::vector<double> caret_stops(std::string_view text, const TextStyle& style) override;
  double line_height(double size) override { return inner->line_height(size * factor); }

private:
  TextMeasurer* inner;
  double factor = 1.0;
};

// Every character (code point) advances 0.5 × size and a line is
// 1.2 × size tall; words are split at spaces.
class FixedAdvanceTextMeasurer final : public TextMeasurer {
public:
  static constexpr double advance_factor = 0.5;
  static constexpr double line_height_factor = 1.2;

  TextMetrics measure(std::string_view text, const TextStyle& style) override;
  std::vector<double> caret_stops(std::string_view text, const TextStyle& style) override;
  double line_height(double size) override { return size * line_height_factor; }
};

// The content size of a text leaf, for its measure function: wrapped at the
// width its parent fixed or, when none, at the width available (0 gives the
// widest word); with `wrap` off, one line per paragraph at its natural width,
// unless that width is more than the (non-zero) width there is; with the
// style's ellipsis, one line per paragraph cut at the width there is.
Size measure_text(MeasureContext& context, std::string_view text, TextStyle style, bool wrap = true);

// The text renderer a widget's draw receives: records text runs into the
// frame's scene under the frame's transform.
class TextRenderer {
public:
  TextRenderer(Scene& scene, TextMeasurer& measurer) : target(&scene), measurer_ref(&measurer) {}

  // One line of text (lines still break at '\n') with its line box's
  // top-left corner at `position`, at the measurer's text scale.
  void draw_text(std::string_view text, double size, Color color, Point position);
  void draw_text(std::string_view text, const TextStyle& style, Color color, Point position);

  TextMetrics measure(std::string_view text, const TextStyle& style) { return measurer_ref->measure(text, style); }
  std::vector<double> caret_stops(std::string_view text, const TextStyle& style) {
    return measurer_ref->caret_stops(text, style);
  }
  double line_height(double size) { return measurer_ref->line_height(size); }

  void set_transform(const Affine& transform) { current = transform; }
  const Affine& transform() const { return current; }
  Scene& scene() { return *target; }
  TextMeasurer& measurer() { return *measurer_ref; }

private:
  Scene* target;
  TextMeasurer* measurer_ref;
  Affine current;
};

} // namespace kavo_ui
