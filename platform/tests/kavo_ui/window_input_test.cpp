// What the window makes of SDL's input: events pushed into SDL's queue (on the
// dummy video driver) come out of the window's wait as the loop's events.

#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/window.hpp>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace kavo_ui;
using kavo_test::ScopedEnv;

// Opens a real Window for each test and compares what its wait returns with hand-made events. The
// three environment settings are members, so they are in place before SetUp opens the window;
// window is declared last and is therefore destroyed first, while they still hold.
class WindowInput : public ::testing::Test {
protected:
  void SetUp() override {
    auto opened = open_window("so.kavo.test", {400, 300, 1.0});
    ASSERT_TRUE(opened.has_value()) << opened.error();
    window = std::move(*opened);
    // The deadline is already reached, so the wait does not block. Events left over from opening
    // would otherwise spoil the count of one in translated.
    window->wait(Instant::now()); // whatever opening queued
  }

  // SDL_PushEvent returns 1 only when the event was queued; 0 means a filter dropped it and a
  // negative value is an error. It also stamps the event with the current tick.
  SurfaceInput deliver(SDL_Event event) {
    EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    return window->wait(Instant::now());
  }

  // The one event an SDL event became, without the time it was made (when
  // SDL took it, here: no later than now).
  std::optional<Event> translated(SDL_Event event) {
    SurfaceInput input = deliver(event);
    if (input.events.size() != 1) {
      ADD_FAILURE() << input.events.size() << " events";
      return std::nullopt;
    }
    Event made = input.events.front();
    EXPECT_TRUE(made.time && *made.time <= Instant::now()) << "every event tells when it was made";
    // The expected events in the tests carry no time, so it is checked here and then removed to
    // let them compare equal.
    made.time.reset();
    return made;
  }

  ScopedEnv driver{"SDL_VIDEODRIVER", "dummy"};
  ScopedEnv display{"DISPLAY", std::nullopt};
  ScopedEnv scale{"KAVO_UI_SCALE", "2"};
  std::unique_ptr<Window> window;
};

// The scancode stays zero, so the translated key has to come from the key symbol and the
// modifiers.
SDL_Event key_down(SDL_Keycode sym, Uint16 modifiers = KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = modifiers;
  return e;
}

// The event's own state field stays zero for presses and releases alike; the type alone tells them
// apart.
SDL_Event button(Uint32 type, Uint8 which, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event window_event(SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = id;
  return e;
}

TEST_F(WindowInput, PointerEventsInPhysicalPixels) {
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 30;
  motion.motion.y = 40;
  // The UI scale is 2, yet (30, 40) arrives unchanged and not as (15, 20): dividing by the scale
  // is left to whoever receives the event.
  EXPECT_EQ(translated(motion), (Event{Event::PointerMove{Point{30, 40}}}));

  struct Case {
    Uint8 sdl;
    PointerButton button;
  };
  // Press and release use different points, which shows that each event reports its own position.
  for (auto c : {Case{SDL_BUTTON_LEFT, PointerButton::Primary},
                 Case{SDL_BUTTON_RIGHT, PointerButton::Secondary},
                 Case{SDL_BUTTON_MIDDLE, PointerButton::Middle},
                 Case{SDL_BUTTON_X1, PointerButton::Other}}) {
    EXPECT_EQ(translated(button(SDL_MOUSEBUTTONDOWN, c.sdl, 5, 6)),
              (Event{Event::PointerButtonChange{c.button, true, Point{5, 6}}}));
    EXPECT_EQ(translated(button(SDL_MOUSEBUTTONUP, c.sdl, 7, 8)),
              (Event{Event::PointerButtonChange{c.button, false, Point{7, 8}}}));
  }

  auto left = translated(window_event(SDL_WINDOWEVENT_LEAVE));
  ASSERT_TRUE(left.has_value());
  const auto* away = std::get_if<Event::PointerMove>(&left->value);
  ASSERT_NE(away, nullptr);
  // Leaving the window becomes a move to a point that is not a number, which lies in no rectangle.
  // Since NaN never equals itself, the event cannot be compared whole as the others are.
  EXPECT_TRUE(std::isnan(away->position.x) && std::isnan(away->position.y));
}

TEST_F(WindowInput, AWheelNotchScrollsTowardsTheEndAtTheUiScale) {
  struct Case {
    std::string name;
    float x;
    float y;
    Uint32 direction;
    double delta_x;
    double delta_y;
  };
  // 48 logical pixels a notch, at the scale of 2.
  std::vector<Case> cases = {
      {"wheel towards the user scrolls down", 0.0F, -1.0F, SDL_MOUSEWHEEL_NORMAL, 0.0, 96.0},
      {"wheel away scrolls up", 0.0F, 1.0F, SDL_MOUSEWHEEL_NORMAL, 0.0, -96.0},
      {"half a notch on a touchpad", 0.0F, -0.5F, SDL_MOUSEWHEEL_NORMAL, 0.0, 48.0},
      {"tilted right", 1.0F, 0.0F, SDL_MOUSEWHEEL_NORMAL, 96.0, 0.0},
      {"a flipped (natural) wheel", 0.0F, 1.0F, SDL_MOUSEWHEEL_FLIPPED, 0.0, 96.0},
  };
  // SDL counts y as positive away from the user, so the vertical sign turns: -1 notch gives 1 × 48
  // × 2 = 96. The horizontal sign is kept, and a flipped direction reverses the result once more.
  // Only the precise fields are filled in, so half a notch must come out as 48 and not be rounded
  // away.
  for (const auto& c : cases) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseX = c.x;
    e.wheel.preciseY = c.y;
    e.wheel.direction = c.direction;
    e.wheel.mouseX = 11;
    e.wheel.mouseY = 12;
    EXPECT_EQ(translated(e), (Event{Event::Scroll{Point{11, 12}, c.delta_x, c.delta_y}})) << c.name;
  }
}

TEST_F(WindowInput, KeysByTheToolkitsCodes) {
  struct Case {
    std::string name;
    SDL_Keycode sym;
    Uint16 modifiers;
    KeyCode key;
    std::string text;
  };
  // Named keys carry no text, Space included; characters carry theirs with Shift or Caps Lock
  // applied. Control leaves the plain letter instead of a control character, which lets shortcuts
  // match on "f". Num Lock decides whether keypad 7 is a digit or Home, but plus is the same
  // either way. A key without a code of its own, such as F5, still arrives, as Unidentified.
  std::vector<Case> cases = {
      {"Enter", SDLK_RETURN, KMOD_NONE, KeyCode::Enter, ""},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, KeyCode::Enter, ""},
      {"Tab", SDLK_TAB, KMOD_NONE, KeyCode::Tab, ""},
      {"Space is named", SDLK_SPACE, KMOD_NONE, KeyCode::Space, ""},
      {"arrow down", SDLK_DOWN, KMOD_NONE, KeyCode::ArrowDown, ""},
      {"arrow left", SDLK_LEFT, KMOD_NONE, KeyCode::ArrowLeft, ""},
      {"arrow right", SDLK_RIGHT, KMOD_NONE, KeyCode::ArrowRight, ""},
      {"arrow up", SDLK_UP, KMOD_NONE, KeyCode::ArrowUp, ""},
      {"Home", SDLK_HOME, KMOD_NONE, KeyCode::Home, ""},
      {"End", SDLK_END, KMOD_NONE, KeyCode::End, ""},
      {"Page Up", SDLK_PAGEUP, KMOD_NONE, KeyCode::PageUp, ""},
      {"Page Down", SDLK_PAGEDOWN, KMOD_NONE, KeyCode::PageDown, ""},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, KeyCode::Backspace, ""},
      {"Delete", SDLK_DELETE, KMOD_NONE, KeyCode::Delete, ""},
      {"Escape", SDLK_ESCAPE, KMOD_NONE, KeyCode::Escape, ""},
      {"Shift itself", SDLK_LSHIFT, KMOD_LSHIFT, KeyCode::Shift, ""},
      {"the Windows key", SDLK_LGUI, KMOD_NONE, KeyCode::Super, ""},
      {"a letter", SDLK_a, KMOD_NONE, KeyCode::Character, "a"},
      {"a shifted letter", SDLK_a, KMOD_LSHIFT, KeyCode::Character, "A"},
      {"a letter under Caps Lock", SDLK_a, KMOD_CAPS, KeyCode::Character, "A"},
      {"a letter with Control", SDLK_f, KMOD_LCTRL, KeyCode::Character, "f"},
      {"a character beyond ASCII", 0xE9, KMOD_NONE, KeyCode::Character, "\xC3\xA9"},
      {"a keypad digit with Num Lock", SDLK_KP_7, KMOD_NUM, KeyCode::Character, "7"},
      {"a keypad digit without Num Lock", SDLK_KP_7, KMOD_NONE, KeyCode::Home, ""},
      {"the keypad point without Num Lock", SDLK_KP_PERIOD, KMOD_NONE, KeyCode::Delete, ""},
      {"a keypad operator either way", SDLK_KP_PLUS, KMOD_NONE, KeyCode::Character, "+"},
      {"a function key", SDLK_F5, KMOD_NONE, KeyCode::Unidentified, ""},
  };
  for (const auto& c : cases) {
    auto event = translated(key_down(c.sym, c.modifiers));
    ASSERT_TRUE(event.has_value()) << c.name;
    const auto* key = std::get_if<Event::KeyPress>(&event->value);
    ASSERT_NE(key, nullptr) << c.name;
    EXPECT_EQ(key->key, c.key) << c.name;
    EXPECT_EQ(key->text, c.text) << c.name;
    EXPECT_FALSE(key->repeat) << c.name;
  }
}

TEST_F(WindowInput, HeldKeysRepeatWithTheirModifiers) {
  // The four flags stand for Shift, Control, Alt and the Windows key, in that order. Left and
  // right variants count the same: left Shift with right Control sets the first two, and left Alt
  // with the right Windows key sets the last two.
  EXPECT_EQ(translated(key_down(SDLK_TAB, KMOD_LSHIFT | KMOD_RCTRL, true)),
            (Event{Event::KeyPress{KeyCode::Tab, true, Modifiers{true, true, false, false}, ""}}));
  EXPECT_EQ(translated(key_down(SDLK_x, KMOD_LALT | KMOD_RGUI)),
            (Event{Event::KeyPress{KeyCode::Character, false, Modifiers{false, false, true, true}, "x"}}));
  // Uses deliver because translated would report a failure when no event comes out.
  SDL_Event release = key_down(SDLK_TAB);
  release.type = SDL_KEYUP;
  EXPECT_TRUE(deliver(release).events.empty()) << "a release is no key press";
}

TEST_F(WindowInput, TextAndFocus) {
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // The text field is a fixed array, so the copy is bounded by its size and always terminated. The
  // five bytes, three characters in UTF-8, must arrive as a single event.
  SDL_strlcpy(text.text.text, "\xC3\xA9t\xC3\xA9", sizeof(text.text.text));
  EXPECT_EQ(translated(text), (Event{Event::TextInput{"\xC3\xA9t\xC3\xA9"}}));
  EXPECT_EQ(translated(window_event(SDL_WINDOWEVENT_FOCUS_GAINED)), (Event{Event::WindowFocus{true}}));
  EXPECT_EQ(translated(window_event(SDL_WINDOWEVENT_FOCUS_LOST)), (Event{Event::WindowFocus{false}}));
}

// SDL stamps an event when it takes it from the display server; the loop
// may look much later. The event keeps the time of the stamp.
TEST_F(WindowInput, AnEventKeepsTheTimeSDLTookItAt) {
  using namespace std::chrono_literals;
  // Queued below with SDL_PeepEvents, because the SDL_PushEvent call in deliver would overwrite
  // the old timestamp with the current tick.
  SDL_Event press = button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6);
  // Before SDL's start the count wraps, as SDL's own does.
  press.common.timestamp = SDL_GetTicks() - 300;
  // Queued as SDL queues what it took, with the stamp it was given then.
  ASSERT_EQ(SDL_PeepEvents(&press, 1, SDL_ADDEVENT, 0, 0), 1) << SDL_GetError();
  const Instant asked = Instant::now();
  SurfaceInput input = window->wait(Instant::now());
  ASSERT_EQ(input.events.size(), 1U);
  ASSERT_TRUE(input.events.front().time);
  const Instant made = *input.events.front().time;
  // The stamp lies 300 ms before the press was queued, so the event's time should be about asked -
  // 300 ms, or asked - 302 ms if 2 ms passed in between. The upper bound leaves 10 ms for the
  // coarseness of the millisecond ticks, the lower one 100 ms for a slow machine.
  EXPECT_LE(made, asked.after(-290ms)) << "made when SDL took it, not when the loop looked";
  EXPECT_GE(made, asked.after(-400ms));
}

TEST_F(WindowInput, CloseRequests) {
  // A quit request and a close of the window raise the same flag on the input. The exposure at the
  // end is the counterexample: another window event that must leave the flag down.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_TRUE(deliver(quit).close_requested) << "the session or a signal asks the program to quit";
  EXPECT_TRUE(deliver(window_event(SDL_WINDOWEVENT_CLOSE)).close_requested) << "the window manager's close";
  EXPECT_FALSE(deliver(window_event(SDL_WINDOWEVENT_EXPOSED)).close_requested);
}

TEST_F(WindowInput, EventsThatAreNoInputDoNotEndAWait) {
  // An exposure redraws from the shown frame; the loop hears nothing.
  SurfaceInput input = deliver(window_event(SDL_WINDOWEVENT_EXPOSED));
  EXPECT_TRUE(input.events.empty());
  EXPECT_FALSE(input.resized);
}

} // namespace
