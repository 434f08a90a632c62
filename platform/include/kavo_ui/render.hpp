#pragma once
// Turns a recorded scene into pixels with Cairo, text with Pango ("DejaVu
// Sans"), and writes PNG files. The pixel buffer is premultiplied ARGB32 in
// native byte order, the layout of Cairo's image surfaces and of SDL's
// ARGB8888, so a window can copy it as it is.

#include <kavo_ui/color.hpp>
#include <kavo_ui/scene.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavo_ui {

struct RenderOptions {
  int width = 0;      // device pixels
  int height = 0;     // device pixels
  double scale = 1.0; // device pixels per logical pixel (HiDPI)
  Color background = Color{0.0F, 0.0F, 0.0F, 0.0F};
};

struct Image {
  int width = 0;
  int height = 0;
  int stride = 0; // bytes per row
  std::vector<std::uint8_t> pixels;

  // The premultiplied 0xAARRGGBB value of a pixel; 0 outside the image.
  std::uint32_t pixel(int x, int y) const;
  // The pixel as a straight colour; transparent outside the image.
  Color color_at(int x, int y) const;
};

// Whether two commands draw the same pixels: the same kind with the same
// fields.
bool same_command(const SceneCommand& a, const SceneCommand& b);

// Where a render drew, in device pixels: the whole frame, or only these
// rectangles (none when nothing changed), so that a window puts on screen
// only what changed.
struct DrawnArea {
  bool whole = true;
  std::vector<Rect> rects;
};

class CairoRenderer {
public:
  CairoRenderer();
  ~CairoRenderer();
  CairoRenderer(const CairoRenderer&) = delete;
  CairoRenderer& operator=(const CairoRenderer&) = delete;

  // Draws the scene over the background into the renderer's surface, which
  // is kept between frames of the same size. Commands that cannot be drawn
  // (a transform that cannot be inverted, a coordinate that is not a
  // number) are skipped; the rest of the frame still draws.
  std::expected<void, std::string> render(const Scene& scene, const RenderOptions& options);

  // Draws the scene as render() does, straight into the caller's pixels
  // (premultiplied ARGB32 rows of `stride` bytes, options.width by
  // options.height), which must stay alive until the next render: a window
  // draws into its own framebuffer instead of copying a finished frame.
  std::expected<void, std::string>
  render_into(const Scene& scene, const RenderOptions& options, std::uint8_t* pixels, int stride);

  // Draws the scene as render_into does, into pixels that hold `shown` as
  // this renderer last drew it there (the same pixels, size, scale and
  // background): only where the two scenes differ. Anything else draws the
  // whole scene.
  std::expected<DrawnArea, std::string> render_changes_into(
      const Scene& shown, const Scene& scene, const RenderOptions& options, std::uint8_t* pixels, int stride);

  // The last frame (in the caller's pixels after render_into): empty before
  // the first render.
  int width() const;
  int height() const;
  int stride() const;
  std::span<const std::uint8_t> pixels() const;
  Image image() const;

private:
  // Only inside the area (device pixels) when there is one.
  std::expected<void, std::string> draw(const Scene& scene,
                                        const RenderOptions& options,
                                        std::uint8_t* pixels,
                                        int stride,
                                        const std::vector<Rect>* area);

  struct State;
  std::unique_ptr<State> state;
};

// A one-off render into a fresh image.
std::expected<Image, std::string> render_scene(const Scene& scene, const RenderOptions& options);

// Writes the image as a PNG file, atomically; refuses to replace a file
// that is not a PNG image (or is not a regular file).
std::expected<void, std::string> write_png(const Image& image, const std::filesystem::path& path);
// Its two halves: the image as the bytes of a PNG file (the path names the
// file in the error), and the bytes written as `write_png` writes them.
std::expected<std::string, std::string> encode_png(const Image& image, const std::filesystem::path& path);
std::expected<void, std::string> write_png_bytes(const std::filesystem::path& path, std::string_view png);

} // namespace kavo_ui
