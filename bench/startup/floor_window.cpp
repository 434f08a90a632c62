// The floor of the window stack: a bare SDL2 window on the software
// framebuffer, as the toolkit's, showing one line of text drawn with Cairo
// and Pango; open until it is closed. The start-up benchmark compares the
// program with it.

#include <SDL.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>

namespace {

constexpr int width = 1280;
constexpr int height = 800;

// Paints the background and the line into the window's pixels.
bool draw(SDL_Surface& target) {
  if (target.format->BytesPerPixel != 4) {
    std::fprintf(stderr, "the window's pixels are not 32 bits\n");
    return false;
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(target.pixels), CAIRO_FORMAT_RGB24, target.w, target.h, target.pitch);
  cairo_t* cairo = cairo_create(surface);
  cairo_set_source_rgb(cairo, 0.96, 0.96, 0.97);
  cairo_paint(cairo);
  PangoLayout* layout = pango_cairo_create_layout(cairo);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 13");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, "Network", -1);
  cairo_set_source_rgb(cairo, 0.1, 0.1, 0.12);
  cairo_move_to(cairo, 24, 24);
  pango_cairo_show_layout(cairo, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cairo);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return true;
}

} // namespace

int main() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "no video: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("Kavo floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_HIDDEN);
  SDL_Surface* target = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (target == nullptr || !draw(*target)) {
    std::fprintf(stderr, "no window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_ShowWindow(window);
  SDL_UpdateWindowSurface(window);
  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT) {
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
      SDL_UpdateWindowSurface(window);
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
