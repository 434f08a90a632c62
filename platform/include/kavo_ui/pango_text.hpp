#pragma once
// The program's text measurer: Pango with the toolkit's font, "DejaVu Sans",
// laid out the way the Cairo renderer draws text runs.

#include <kavo_ui/text.hpp>

#include <memory>
#include <span>

namespace kavo_ui {

inline constexpr const char* toolkit_font_family = "DejaVu Sans";

// Loads the font configuration and the list of fonts (fontconfig) on the
// calling thread, once per process; the first measurer or renderer does it
// otherwise. A launcher can have it done while it opens the window.
void load_font_configuration();

// Fonts made ready on one thread for another: the font configuration
// loaded, and the font of each style found, shaped and drawn once. The
// launcher makes them on a thread of its own while the window opens, so the
// first frame measures and draws without loading fonts.
class PreparedFonts {
public:
  explicit PreparedFonts(std::span<const TextStyle> styles);
  ~PreparedFonts();
  PreparedFonts(const PreparedFonts&) = delete;
  PreparedFonts& operator=(const PreparedFonts&) = delete;

  // The measurers and renderers that the calling thread makes from now on
  // use these fonts. Call it before the thread measures or draws any text.
  void adopt() const;

private:
  struct State;
  std::unique_ptr<State> state;
};

class PangoTextMeasurer final : public TextMeasurer {
public:
  PangoTextMeasurer();
  ~PangoTextMeasurer() override;
  PangoTextMeasurer(const PangoTextMeasurer&) = delete;
  PangoTextMeasurer& operator=(const PangoTextMeasurer&) = delete;

  TextMetrics measure(std::string_view text, const TextStyle& style) override;
  std::vector<double> caret_stops(std::string_view text, const TextStyle& style) override;
  double line_height(double size) override;

private:
  struct State;
  std::unique_ptr<State> state;
};

} // namespace kavo_ui
