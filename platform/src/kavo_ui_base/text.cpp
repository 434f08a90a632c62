/*
 * Measures text as if every character were equally wide, and works out the size a piece of text
 * takes in a layout. measure splits the text at newlines, then cuts or wraps each paragraph by
 * counting characters, and multiplies the counts by the advance and the line height. measure_text
 * decides which width limit applies and may measure twice. Scaling is applied to a copy of the
 * style just before it is passed on, so callers work with unscaled sizes.
 */
#include <kavo_ui/text.hpp>

#include <algorithm>
#include <string>

namespace kavo_ui {

namespace {

// Code points of UTF-8 text: every byte that does not continue a sequence.
std::size_t paragraph_code_points(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Lines of one paragraph and the widest one, in characters.
struct ParagraphLines {
  std::size_t lines = 1;
  std::size_t widest = 0;
};

// One line, at most `max_chars` wide: the cut text ends in an ellipsis.
ParagraphLines cut_paragraph(std::string_view paragraph, double max_chars) {
  std::size_t chars = paragraph_code_points(paragraph);
  // The small addition absorbs rounding from the division by the advance: 6.9999999999 still gives
  // room for 7 characters.
  auto room = static_cast<std::size_t>(std::max(max_chars + 1e-9, 0.0));
  return ParagraphLines{1, std::min(chars, room)};
}

ParagraphLines wrap_paragraph(std::string_view paragraph, std::optional<double> max_chars) {
  if (!max_chars) {
    return ParagraphLines{1, paragraph_code_points(paragraph)};
  }
  ParagraphLines out;
  std::size_t current = 0;
  bool line_empty = true;
  std::size_t start = 0;
  // Running up to and including the size gives an empty paragraph one empty word, and lets a
  // trailing space count towards the width.
  while (start <= paragraph.size()) {
    std::size_t end = paragraph.find(' ', start);
    if (end == std::string_view::npos) {
      end = paragraph.size();
    }
    std::size_t word = paragraph_code_points(paragraph.substr(start, end - start));
    // True just for the first word, which takes no space before it and is accepted at any length.
    if (line_empty) {
      current = word;
      line_empty = false;
    } else if (static_cast<double>(current + 1 + word) <= *max_chars + 1e-9) {
      // With a limit of 5, "aa bb cc" grows from 2 to 5; adding "cc" would make 8, so a second
      // line starts and the result is 2 lines, widest 5.
      current += 1 + word;
    } else {
      out.widest = std::max(out.widest, current);
      ++out.lines;
      // A word longer than the limit is not broken, so the widest line may exceed the limit.
      current = word;
    }
    start = end + 1;
  }
  out.widest = std::max(out.widest, current);
  return out;
}

} // namespace

TextMetrics FixedAdvanceTextMeasurer::measure(std::string_view text, const TextStyle& style) {
  double advance = style.size * advance_factor;
  std::optional<double> max_chars;
  // Without a positive advance there is nothing to divide by, and the text is measured as
  // unlimited.
  if (style.max_width && advance > 0.0) {
    max_chars = std::max(*style.max_width, 0.0) / advance;
  }
  TextMetrics m;
  std::size_t widest = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    auto paragraph = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    auto para =
        style.ellipsize && max_chars ? cut_paragraph(paragraph, *max_chars) : wrap_paragraph(paragraph, max_chars);
    // Each paragraph adds at least one line, so empty text has a line and a trailing newline adds
    // another.
    m.lines += para.lines;
    widest = std::max(widest, para.widest);
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 1;
  }
  m.width = static_cast<double>(widest) * advance;
  m.height = static_cast<double>(m.lines) * line_height(style.size);
  return m;
}

std::vector<double> FixedAdvanceTextMeasurer::caret_stops(std::string_view text, const TextStyle& style) {
  const double advance = style.size * advance_factor;
  // One stop before each character and one after the last: "abc" has 4 stops, from 0 to 3
  // advances.
  std::vector<double> stops(paragraph_code_points(text) + 1);
  for (std::size_t i = 0; i < stops.size(); ++i) {
    stops[i] = static_cast<double>(i) * advance;
  }
  return stops;
}

Size measure_text(MeasureContext& context, std::string_view text, TextStyle style, bool wrap) {
  // A width the layout has already fixed takes precedence over the one it merely offers.
  std::optional<double> room = context.known_width ? context.known_width : context.available_width;
  if (style.ellipsize) {
    // One line cut where the room ends; 0 leaves the ellipsis alone.
    style.max_width = room;
    TextMetrics m = context.text().measure(text, style);
    return Size{context.known_width.value_or(m.width), context.known_height.value_or(m.height)};
  }
  style.max_width = wrap ? room : std::nullopt;
  TextMetrics m = context.text().measure(text, style);
  // Text 120 wide in a room of 80 is measured again with the limit, which makes it taller; a room
  // of 0 leaves it on one line.
  if (!wrap && room && *room > 0.0 && m.width > *room) {
    // One line that the room cannot hold breaks rather than runs past it.
    style.max_width = room;
    m = context.text().measure(text, style);
  }
  return Size{context.known_width.value_or(m.width), context.known_height.value_or(m.height)};
}

void TextRenderer::draw_text(std::string_view text, double size, Color color, Point position) {
  TextStyle style;
  style.size = size;
  draw_text(text, style, color, position);
}

void TextRenderer::draw_text(std::string_view text, const TextStyle& style, Color color, Point position) {
  TextStyle drawn = style;
  drawn.size = style.size * measurer_ref->text_scale();
  target->draw_text(current, std::string(text), drawn, color, position);
}

TextMetrics ScaledTextMeasurer::measure(std::string_view text, const TextStyle& style) {
  TextStyle scaled = style;
  // max_width is left as it is, so at factor 2 the same room holds half as many characters.
  scaled.size = style.size * factor;
  return inner->measure(text, scaled);
}

std::vector<double> ScaledTextMeasurer::caret_stops(std::string_view text, const TextStyle& style) {
  TextStyle scaled = style;
  scaled.size = style.size * factor;
  return inner->caret_stops(text, scaled);
}

} // namespace kavo_ui
