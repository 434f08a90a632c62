#include "test_widgets.hpp"

#include <bounded_command/bounded_command.hpp>
#include <file_writer/file_writer.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/wake.hpp>
#include <kavo_ui/widgets/control.hpp>
#include <logging/log.hpp>
#include <stored_file/stored_file.hpp>
#include <widget/wake_cell.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <semaphore>
#include <thread>

namespace {

using namespace kavo_ui;
using namespace std::chrono_literals;
using kavo_ui::test::Box;
using kavo_ui::test::Journal;
using kavo_ui::testing::Driver;

// A root column of 400 × 300 with three 100 × 50 boxes stacked from the top.
struct LoopFixture {
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  Box* root = nullptr;
  Box* a = nullptr;
  Box* b = nullptr;
  Box* c = nullptr;
  std::unique_ptr<Driver> driver;

  explicit LoopFixture(kavo_ui::testing::DriverOptions options = {}) {
    auto box = std::make_unique<Box>("root", journal, test::fill_column());
    root = box.get();
    a = &root->add("a", test::fixed(100, 50));
    b = &root->add("b", test::fixed(100, 50));
    c = &root->add("c", test::fixed(100, 50));
    driver = std::move(Driver::open(test::describe(std::move(box)), std::move(options)).value());
  }

  // The root's own steps in the journal, in order.
  std::vector<std::string> root_steps() const {
    std::vector<std::string> out;
    for (const auto& e : *journal) {
      if (e.starts_with("root:")) {
        out.push_back(e.substr(5));
      }
    }
    return out;
  }
};

// Every case runs with the manual clock at its usual start, hours ahead of the
// real monotonic clock and far behind it: the loop follows the manual clock
// alone and never waits on real time.
class FrameLoopAtClock : public ::testing::TestWithParam<Instant> {
protected:
  kavo_ui::testing::DriverOptions at_clock_start() const {
    kavo_ui::testing::DriverOptions options;
    options.clock_start = GetParam();
    return options;
  }
};

Instant hours_ahead_of_real_time() {
  return Instant::from_steady(std::chrono::steady_clock::now() + 10h);
}

INSTANTIATE_TEST_SUITE_P(ClockStarts,
                         FrameLoopAtClock,
                         ::testing::Values(kavo_ui::testing::ManualClock::default_start,
                                           hours_ahead_of_real_time(),
                                           Instant{0, 1}));

TEST_P(FrameLoopAtClock, EveryFrameSyncsThenLaysOutThenDraws) {
  LoopFixture f(at_clock_start());
  f.driver->run_frame();
  f.driver->run_frame();
  f.driver->run_frame();

  std::vector<std::string> one = {"sync", "build_layout", "apply_layout", "draw"};
  std::vector<std::string> expected;
  for (int i = 0; i < 3; ++i) {
    expected.insert(expected.end(), one.begin(), one.end());
  }
  EXPECT_EQ(f.root_steps(), expected);
  EXPECT_EQ(f.driver->frames(), 3U);
  EXPECT_EQ(f.driver->surface().presented(), 3U);
  // Laid out for the surface's logical size, children in a column.
  EXPECT_EQ(f.root->rect, (Rect{0, 0, 400, 300}));
  EXPECT_EQ(f.b->rect, (Rect{0, 50, 100, 100}));
  // The scene holds the last frame only: the root and its three children.
  EXPECT_EQ(f.driver->scene().all<FillCommand>().size(), 4U);
}

TEST_P(FrameLoopAtClock, RunsNoFrameWhileNothingHappens) {
  LoopFixture f(at_clock_start());
  EXPECT_EQ(f.driver->pump(), 1U); // the first frame
  EXPECT_EQ(f.driver->pump(), 0U);
  EXPECT_EQ(f.driver->advance(999ms), 0U);
  EXPECT_EQ(f.driver->frames(), 1U);
  // The slow tick.
  EXPECT_EQ(f.driver->advance(1ms), 1U);
  EXPECT_EQ(f.driver->pump(), 0U);
}

TEST_P(FrameLoopAtClock, HonoursAWidgetsWakeDeadline) {
  LoopFixture f(at_clock_start());
  f.driver->pump();
  f.b->deadline = Instant::from_steady(f.driver->clock().now().to_steady() + 300ms);
  f.driver->run_frame(); // the loop learns the deadline at the end of a frame

  EXPECT_EQ(f.driver->advance(299ms), 0U);
  EXPECT_EQ(f.driver->advance(1ms), 1U);
  // A deadline left in the past gives frames at the animation pace, not a spin.
  EXPECT_EQ(f.driver->pump(), 0U);
  EXPECT_EQ(f.driver->advance(16ms), 1U);
}

TEST(FrameLoop, CtrlQAndCtrlWCloseTheWindowUnlessAControlTakesThem) {
  struct Case {
    std::string name;
    std::string character;
    Modifiers modifiers;
    bool focused_control_takes_keys;
    bool closes;
  };
  const Modifiers control{false, true, false, false};
  const std::vector<Case> cases = {
      {"Ctrl+Q", "q", control, false, true},
      {"Ctrl+W", "w", control, false, true},
      {"Ctrl+Shift+Q is another chord", "Q", Modifiers{true, true, false, false}, false, false},
      {"Q alone types", "q", Modifiers{}, false, false},
      {"Ctrl+E is another chord", "e", control, false, false},
      {"a shortcut being recorded keeps Ctrl+Q", "q", control, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopFixture f;
    f.a->focusable = true;
    f.a->takes_keys = c.focused_control_takes_keys;
    f.driver->pump();
    f.driver->key(KeyCode::Tab);
    ASSERT_TRUE(f.a->focused);
    f.driver->inject(Event{Event::KeyPress{KeyCode::Character, false, c.modifiers, c.character}});
    EXPECT_EQ(f.driver->loop().close_requested(), c.closes);
    EXPECT_EQ(f.a->keys().size(), 1U) << "the focused control hears the chord first";
  }
}

TEST_P(FrameLoopAtClock, SyncsAtTheIdleSyncIntervalWhileTheTreeAsksForIt) {
  LoopFixture f(at_clock_start());
  f.driver->pump();
  f.c->idle_sync = true;
  f.driver->run_frame();
  const int syncs = f.c->syncs;

  EXPECT_EQ(f.driver->advance(49ms), 0U);
  EXPECT_EQ(f.driver->advance(1ms), 1U);
  EXPECT_EQ(f.driver->advance(50ms), 1U);
  EXPECT_EQ(f.c->syncs, syncs + 2);

  // Once nothing asks for it, the slow tick again.
  f.c->idle_sync = false;
  f.driver->run_frame();
  EXPECT_EQ(f.driver->advance(999ms), 0U);
  EXPECT_EQ(f.driver->advance(1ms), 1U);
}

TEST_P(FrameLoopAtClock, AClickReachesTheWidgetUnderThePointer) {
  LoopFixture f(at_clock_start());
  f.driver->pump();
  f.driver->click(Point{50, 75}); // inside b

  EXPECT_EQ(f.b->clicks, 1);
  EXPECT_EQ(f.a->clicks, 0);
  EXPECT_TRUE(f.a->received.empty());
  EXPECT_TRUE(f.c->received.empty());
  // The root saw the events on their way down.
  EXPECT_EQ(f.root->received.size(), 3U);
  // Input makes a frame.
  EXPECT_EQ(f.driver->frames(), 2U);
}

TEST_P(FrameLoopAtClock, PositionsArePhysicalPixelsScaledByTheSurface) {
  kavo_ui::testing::DriverOptions options = at_clock_start();
  options.size = SurfaceSize{800, 600, 2.0};
  LoopFixture f(options);
  f.driver->pump();
  EXPECT_EQ(f.root->rect, (Rect{0, 0, 400, 300}));

  f.driver->click(Point{50, 125}); // logical: inside c
  EXPECT_EQ(f.c->clicks, 1);
  EXPECT_EQ(f.c->last_scale_factor, 2.0);
}

TEST_P(FrameLoopAtClock, APointerCaptureKeepsEventsComingUntilRelease) {
  LoopFixture f(at_clock_start());
  f.a->capture_on_press = true;
  f.driver->pump();
  f.driver->press(Point{10, 10});
  f.driver->move_pointer(Point{50, 125}); // over c
  f.driver->release(Point{50, 125});

  EXPECT_EQ(f.a->received.size(), 3U);
  EXPECT_FALSE(f.a->pressed);
  EXPECT_EQ(f.a->clicks, 0); // released outside
  EXPECT_TRUE(f.c->received.empty());

  // Released: the next click goes where the pointer is.
  f.driver->click(Point{50, 125});
  EXPECT_EQ(f.c->clicks, 1);
}

TEST_P(FrameLoopAtClock, AWidgetThatWantsThePointerGetsItWherever) {
  LoopFixture f(at_clock_start());
  f.a->wants_capture = true;
  f.driver->pump();
  f.driver->click(Point{50, 125});
  EXPECT_TRUE(f.c->received.empty());
  EXPECT_EQ(f.a->received.size(), 3U);
}

TEST_P(FrameLoopAtClock, AWidgetThePointerLeftHearsTheMove) {
  LoopFixture f(at_clock_start());
  f.driver->pump();
  f.driver->move_pointer(Point{10, 10}); // a
  f.driver->move_pointer(Point{10, 60}); // b; a hears it too
  f.driver->move_pointer(Point{10, 65}); // b only
  EXPECT_EQ(f.a->count_moves(), 2U);
  EXPECT_EQ(f.b->count_moves(), 2U);

  f.driver->pointer_leaves();
  ASSERT_EQ(f.b->count_moves(), 3U);
  const auto& last = std::get<Event::PointerMove>(f.b->received.back().value);
  EXPECT_FALSE(f.b->rect.contains(last.position));
}

TEST_P(FrameLoopAtClock, AWidgetBuiltUnderAStillPointerHearsAMove) {
  LoopFixture f(at_clock_start());
  f.driver->pump();
  f.driver->move_pointer(Point{10, 110}); // c
  bool rebuilt = false;
  f.root->on_build = [&](Box& self) {
    if (!rebuilt) {
      rebuilt = true;
      self.kids.pop_back();
      self.add("c again", test::fixed(100, 50));
    }
  };
  f.driver->loop().request_frame();
  f.driver->pump();
  EXPECT_EQ(f.root->kids.back()->count_moves(), 1U);
}

TEST_P(FrameLoopAtClock, AWidgetBuiltWhereADroppedOneLivedIsNew) {
  // The allocator may hand a new widget the address of one just dropped;
  // here it always does.
  LoopFixture f(at_clock_start());
  f.driver->pump();
  f.driver->move_pointer(Point{10, 110}); // c
  bool rebuilt = false;
  f.root->on_build = [&](Box& self) {
    if (!rebuilt) {
      rebuilt = true;
      Box* place = self.kids.back().get();
      std::destroy_at(place);
      std::construct_at(place, "c again", f.journal, test::fixed(100, 50));
    }
  };
  f.driver->loop().request_frame();
  EXPECT_EQ(f.driver->pump(), 2U) << "the new widget gets a frame to sync and settle";
  EXPECT_EQ(f.root->kids.back()->syncs, 1);
  EXPECT_EQ(f.root->kids.back()->count_moves(), 1U);
}

TEST_P(FrameLoopAtClock, ReportsTheCursorOfTheWidgetUnderThePointer) {
  LoopFixture f(at_clock_start());
  f.b->cursor = CursorIcon::Pointer;
  f.driver->pump();
  f.driver->move_pointer(Point{10, 60});
  EXPECT_EQ(f.driver->cursor(), CursorIcon::Pointer);
  f.driver->move_pointer(Point{10, 10});
  EXPECT_EQ(f.driver->cursor(), CursorIcon::Default);
}

TEST_P(FrameLoopAtClock, KeysGoToTheFocusedWidgetAndTabMovesFocus) {
  LoopFixture f(at_clock_start());
  f.a->focusable = true;
  f.c->focusable = true;
  f.driver->pump();

  f.driver->key(KeyCode::Tab);
  EXPECT_TRUE(f.a->focused);
  f.driver->key(KeyCode::Enter);
  // The first Tab found nobody focused and went to the root only.
  ASSERT_EQ(f.a->keys().size(), 1U);
  EXPECT_EQ(f.a->keys().back().key, KeyCode::Enter);
  EXPECT_TRUE(f.b->keys().empty());

  f.driver->key(KeyCode::Tab); // b is not focusable
  EXPECT_FALSE(f.a->focused);
  EXPECT_TRUE(f.c->focused);
  f.driver->key(KeyCode::Tab); // wraps around
  EXPECT_TRUE(f.a->focused);
  f.driver->key(KeyCode::Tab, false, Modifiers{.shift = true});
  EXPECT_TRUE(f.c->focused);
  EXPECT_FALSE(f.a->focused);

  f.driver->type_text("é");
  ASSERT_FALSE(f.c->received.empty());
  EXPECT_EQ(std::get<Event::TextInput>(f.c->received.back().value).text, "é");
}

TEST_P(FrameLoopAtClock, AClickFocusesAFocusableWidgetAndElsewhereBlurs) {
  LoopFixture f(at_clock_start());
  f.b->focusable = true;
  f.driver->pump();
  f.driver->click(Point{10, 60});
  EXPECT_TRUE(f.b->focused);
  f.driver->click(Point{300, 250}); // on the root only
  EXPECT_FALSE(f.b->focused);
}

// A page built anew hands the focus on to the control of the same id, also
// when it comes back disabled (it can do no more where it stands): the focus
// stays on it and Tab goes on from it.
TEST_P(FrameLoopAtClock, ARebuiltControlKeepsTheFocusWhileDisabled) {
  LoopFixture f(at_clock_start());
  for (Box* box : {f.a, f.b, f.c}) {
    box->focusable = true;
    box->given_id = box->name;
  }
  f.driver->pump();
  f.driver->click(Point{10, 60});
  ASSERT_TRUE(f.b->focused);

  f.root->kids[1] = std::make_unique<Box>("b", f.journal, test::fixed(100, 50));
  Box* rebuilt = f.root->kids[1].get();
  rebuilt->focusable = true;
  rebuilt->given_id = "b";
  rebuilt->enabled = false;
  f.driver->loop().request_frame();
  f.driver->pump();
  EXPECT_TRUE(rebuilt->focused);

  f.driver->key(KeyCode::Tab);
  EXPECT_FALSE(rebuilt->focused);
  EXPECT_TRUE(f.c->focused) << "Tab goes on from the disabled control";
  f.driver->key(KeyCode::Tab, false, Modifiers{.shift = true});
  EXPECT_TRUE(f.a->focused) << "a disabled control is not in the chain";
}

TEST_P(FrameLoopAtClock, NewWidgetsGetAFrameToSyncAndSettle) {
  // Like an application that builds its content on its first layout.
  LoopFixture f(at_clock_start());
  bool built = false;
  f.root->on_build = [&](Box& self) {
    if (!built) {
      built = true;
      self.add("late", test::fixed(10, 10));
    }
  };
  EXPECT_EQ(f.driver->pump(), 2U);
  EXPECT_EQ(f.root->kids.back()->syncs, 1);
  EXPECT_TRUE(f.driver->loop().settled());
}

TEST_P(FrameLoopAtClock, ATreeThatNeverSettlesStillStops) {
  LoopFixture f(at_clock_start());
  f.root->on_build = [](Box& self) {
    self.kids.pop_back();
    self.add("again", test::fixed(10, 10));
  };
  std::size_t ran = f.driver->pump(100);
  EXPECT_LE(ran, 10U);
  EXPECT_EQ(f.driver->pump(), 0U);
}

TEST_P(FrameLoopAtClock, InputStartsANewRunOfFollowUpFramesInATreeThatNeverSettles) {
  LoopFixture f(at_clock_start());
  f.root->on_build = [](Box& self) {
    self.kids.pop_back();
    self.add("again", test::fixed(10, 10));
  };
  f.driver->pump(100);
  ASSERT_EQ(f.driver->pump(), 0U);
  // A click's frame and the frames that follow it still run, and stop again.
  const auto before = f.driver->frames();
  f.driver->click(Point{300, 250});
  EXPECT_GE(f.driver->frames() - before, 2U);
  EXPECT_LE(f.driver->frames() - before, 10U);
  EXPECT_EQ(f.driver->pump(), 0U);
  // A pointer move gets its own frame only.
  const auto moved = f.driver->frames();
  f.driver->move_pointer(Point{310, 250});
  EXPECT_EQ(f.driver->frames() - moved, 1U);
  // A task posted from another thread, such as an agent's request, starts a
  // new run as a click does.
  const auto posted = f.driver->frames();
  f.driver->loop().post([](FrameLoop& loop) { loop.request_frame(); });
  f.driver->pump(100);
  EXPECT_GE(f.driver->frames() - posted, 2U);
  EXPECT_EQ(f.driver->pump(), 0U);
  // So does a worker's wake: the frames after its result are not the ones the
  // operation used up while it ran.
  const auto woken = f.driver->frames();
  f.driver->loop().wake();
  f.driver->pump(100);
  EXPECT_GE(f.driver->frames() - woken, 2U);
  EXPECT_LE(f.driver->frames() - woken, 10U);
  EXPECT_EQ(f.driver->pump(), 0U);
}

TEST_P(FrameLoopAtClock, HandsControlInvocationsToTheRoad) {
  LoopFixture f(at_clock_start());
  f.c->invocations.push_back({"settings.section:network", "wifi", {}});
  f.c->invocations.push_back({"settings.section:sound", "mute", {}});
  f.driver->pump();
  ASSERT_EQ(f.driver->invocations().size(), 2U);
  EXPECT_EQ(f.driver->invocations()[0].action_id, "wifi");
  EXPECT_EQ(f.driver->invocations()[1].resource_id, "settings.section:sound");
  EXPECT_EQ(f.driver->stats().invocations, 2U);
}

TEST_P(FrameLoopAtClock, ARoadCanBeReplaced) {
  struct CountingRoad : InvocationRoad {
    int* submitted;
    int* frames;
    CountingRoad(int* s, int* fr) : submitted(s), frames(fr) {}
    void submit(kavo_actions::ControlInvocation, FrameLoop&) override { ++*submitted; }
    void after_frame(FrameLoop&) override { ++*frames; }
  };
  LoopFixture f(at_clock_start());
  int submitted = 0;
  int frames = 0;
  f.driver->loop().set_invocation_road(std::make_unique<CountingRoad>(&submitted, &frames));
  f.a->invocations.push_back({"r", "a", {}});
  f.driver->run_frame();
  f.driver->run_frame();
  EXPECT_EQ(submitted, 1);
  EXPECT_EQ(frames, 2);
  EXPECT_TRUE(f.driver->invocations().empty());
}

TEST_P(FrameLoopAtClock, TheRootSyncsWithTheApplicationDocument) {
  LoopFixture f(at_clock_start());
  f.root->on_sync = [](Box&, StateDocument& document) {
    auto seen = document.get(ObjId::root(), "frames").value();
    std::int64_t n = seen ? seen->scalar()->as_int64().value_or(0) : 0;
    (void)document.put(ObjId::root(), "frames", ScalarValue::int64(n + 1));
  };
  f.driver->run_frame();
  f.driver->run_frame();
  auto value = f.driver->document().get(ObjId::root(), "frames").value();
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->scalar()->as_int64(), 2);
}

TEST_P(FrameLoopAtClock, AWakeFromAnotherThreadRunsAFrame) {
  LoopFixture f(at_clock_start());
  f.driver->pump();
  std::thread worker([] { WakeHandle().wake(); });
  worker.join();
  EXPECT_EQ(f.driver->pump(), 1U);
  EXPECT_EQ(f.driver->pump(), 0U);
}

TEST_P(FrameLoopAtClock, APublicationIntoACellDoesNotWake) {
  LoopFixture f(at_clock_start());
  f.driver->pump();
  WakeCell<int> cell(0);
  std::thread worker([&] { cell.publish(5); });
  worker.join();
  EXPECT_EQ(f.driver->pump(), 0U);
  // The slow tick picks it up.
  EXPECT_EQ(f.driver->advance(1s), 1U);
  EXPECT_EQ(cell.snapshot(), 5);
}

TEST_P(FrameLoopAtClock, CanRefusePublications) {
  LoopFixture f(at_clock_start());
  WakeCell<int> cell(1);
  f.driver->loop().refuse_publications(true);
  EXPECT_FALSE(cell.publish(2).has_value());
  EXPECT_EQ(cell.snapshot(), 1);
  f.driver->loop().refuse_publications(false);
  EXPECT_EQ(cell.publish(3), 1U);
}

TEST_P(FrameLoopAtClock, WakeHandlesReachNoLoopOnceItIsGone) {
  {
    LoopFixture f(at_clock_start());
    EXPECT_NE(running_loop_waker(), nullptr);
  }
  EXPECT_EQ(running_loop_waker(), nullptr);
  WakeCell<int> cell(0);
  EXPECT_EQ(cell.publish(1), 1U);
  WakeHandle().wake(); // nobody to wake; must not crash
}

TEST_P(FrameLoopAtClock, RunsPostedTasksOnItsOwnThread) {
  LoopFixture f(at_clock_start());
  f.driver->pump();
  std::thread::id ran_on;
  std::thread poster([&] { f.driver->loop().post([&](FrameLoop&) { ran_on = std::this_thread::get_id(); }); });
  poster.join();
  EXPECT_EQ(f.driver->pump(), 1U);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST_P(FrameLoopAtClock, UsesTheThemeAndScaleATreeOverrides) {
  LoopFixture f(at_clock_start());
  f.driver->run_frame();
  EXPECT_EQ(f.driver->loop().ui_scale(), 1.0F);

  ThemeOverride look;
  look.ui_scale = 1.5F;
  look.text_scale = 1.25F;
  f.b->override_theme = look;
  f.driver->run_frame();
  EXPECT_EQ(f.driver->loop().ui_scale(), 1.5F);
  EXPECT_EQ(f.driver->loop().theme().ui_scale, 1.5F);
  EXPECT_EQ(f.driver->loop().theme().text_scale, 1.25F);

  look.ui_scale = std::numeric_limits<float>::quiet_NaN();
  f.b->override_theme = look;
  f.driver->run_frame();
  EXPECT_EQ(f.driver->loop().ui_scale(), 1.0F);
}

TEST_P(FrameLoopAtClock, AppliesUiAndTextScalesBetweenAHalfAndThree) {
  struct Case {
    float asked;
    float applied;
  };
  const Case cases[] = {
      {40.0F, 3.0F},
      {3.0F, 3.0F},
      {0.5F, 0.5F},
      {0.1F, 0.5F},
      {1.25F, 1.25F},
      {-2.0F, 1.0F},
      {std::numeric_limits<float>::infinity(), 1.0F},
  };
  LoopFixture f(at_clock_start());
  for (const auto& c : cases) {
    ThemeOverride look;
    look.ui_scale = c.asked;
    look.text_scale = c.asked;
    f.b->override_theme = look;
    f.driver->run_frame();
    EXPECT_EQ(f.driver->loop().ui_scale(), c.applied) << c.asked;
    EXPECT_EQ(f.driver->loop().theme().text_scale, c.applied) << c.asked;
  }
}

TEST_P(FrameLoopAtClock, TheLastAnsweredLookStaysOnceItsWidgetIsGone) {
  LoopFixture f(at_clock_start());
  ThemeOverride look;
  look.theme = std::make_shared<const Theme>(Theme::named("Light").value());
  look.ui_scale = 1.25F;
  f.b->override_theme = look;
  f.driver->run_frame();
  EXPECT_EQ(f.driver->loop().theme().name, "Light");

  f.b->override_theme.reset();
  f.driver->run_frame();
  EXPECT_EQ(f.driver->loop().theme().name, "Light");
  EXPECT_EQ(f.driver->loop().ui_scale(), 1.25F);
}

TEST_P(FrameLoopAtClock, TheHighContrastFlagDrawsTheHighContrastTheme) {
  LoopFixture f(at_clock_start());
  ThemeOverride look;
  look.theme = std::make_shared<const Theme>(Theme::named("Nord").value());
  look.high_contrast = true;
  look.reduce_motion = true;
  f.b->override_theme = look;
  f.driver->run_frame();
  EXPECT_EQ(f.driver->loop().theme().colors, Theme::high_contrast().colors);
  EXPECT_EQ(f.driver->loop().theme().name, "High Contrast");
  EXPECT_TRUE(f.driver->loop().theme().reduced_motion);
}

TEST_P(FrameLoopAtClock, TheUiScaleMultipliesTheWindowsScale) {
  auto options = at_clock_start();
  options.size = SurfaceSize{400, 200, 2.0};
  LoopFixture f(options);
  f.driver->run_frame();
  EXPECT_EQ(f.root->rect, (Rect{0, 0, 200, 100}));

  ThemeOverride look;
  look.ui_scale = 1.25F;
  f.b->override_theme = look;
  f.driver->run_frame();
  EXPECT_DOUBLE_EQ(f.driver->loop().scale_factor(), 2.5);
  EXPECT_EQ(f.root->rect, (Rect{0, 0, 160, 80}));
  // Events are read at that scale too: a click inside b is a press of b.
  f.driver->click(Point{(f.b->rect.x0 + f.b->rect.x1) / 2, (f.b->rect.y0 + f.b->rect.y1) / 2});
  EXPECT_DOUBLE_EQ(f.b->last_scale_factor, 2.5);
  EXPECT_EQ(f.b->clicks, 1);
}

TEST_P(FrameLoopAtClock, TheStoredLookDrawsTheFirstFrame) {
  auto options = at_clock_start();
  ThemeOverride stored;
  stored.theme = std::make_shared<const Theme>(Theme::named("Gruvbox").value());
  stored.ui_scale = 1.5F;
  options.loop.look = stored;
  LoopFixture f(options);
  EXPECT_EQ(f.driver->loop().theme().name, "Gruvbox");
  EXPECT_EQ(f.driver->loop().ui_scale(), 1.5F);
}

TEST_P(FrameLoopAtClock, ResizingTheSurfaceLaysOutAgain) {
  LoopFixture f(at_clock_start());
  f.driver->pump();
  f.driver->surface().resize(SurfaceSize{200, 100, 1.0});
  EXPECT_EQ(f.driver->pump(), 1U);
  EXPECT_EQ(f.root->rect, (Rect{0, 0, 200, 100}));
}

const Modifiers control_held{false, true, false, false};

Event ctrl_q() {
  return Event{Event::KeyPress{KeyCode::Character, false, control_held, "q"}};
}

// Closing waits for nothing: the window goes in the frame that took Ctrl+Q,
// the close hooks run, no frame follows, and the run is over once the work
// held through the loop's wake handles has ended.
TEST_P(FrameLoopAtClock, ClosingTakesTheWindowAtOnceAndEndsTheRunWhenTheWorkHasEnded) {
  LoopFixture f(at_clock_start());
  f.driver->pump();
  WorkHold worker = WakeHandle().hold_work();
  ASSERT_EQ(f.driver->loop().running_work(), 1U);
  int hooks = 0;
  f.driver->loop().on_close([&hooks] { ++hooks; });

  f.driver->inject(ctrl_q());
  EXPECT_TRUE(f.driver->surface().closed());
  EXPECT_TRUE(f.driver->loop().closed());
  EXPECT_EQ(hooks, 1);
  const auto frames = f.driver->frames();
  f.driver->surface().push_event(Event{Event::PointerMove{Point{10, 10}}});
  EXPECT_EQ(f.driver->advance(1s), 0U);
  f.driver->run_frame();
  EXPECT_EQ(f.driver->frames(), frames) << "a closed window draws nothing";
  EXPECT_FALSE(f.driver->loop().run_ended()) << "the worker still runs and the patience is not over";

  worker.reset();
  EXPECT_EQ(f.driver->loop().running_work(), 0U);
  EXPECT_TRUE(f.driver->loop().run_ended());
  f.driver->surface().request_close();
  f.driver->pump();
  EXPECT_EQ(hooks, 1) << "the hooks run once";
}

// A value the shown pane has not taken yet (put in the document after the
// last frame's sync, as an agent's set-setting on the shown page is) is taken
// by one more sync as the window closes; nothing is laid out or drawn.
TEST_P(FrameLoopAtClock, ClosingSyncsOnceMoreSoThePaneTakesWhatItHadNotYet) {
  for (bool by_keyboard : {true, false}) {
    SCOPED_TRACE(by_keyboard ? "Ctrl+Q" : "the window manager's close");
    LoopFixture f(at_clock_start());
    std::vector<bool> taken;
    f.root->on_sync = [&taken](Box&, StateDocument& document) {
      taken.push_back(read_bool(document, "test.switch").value_or(false));
    };
    f.driver->pump();
    ASSERT_TRUE(f.driver->document().put(ObjId::root(), "test.switch", ScalarValue(true)));
    f.journal->clear();
    if (by_keyboard) {
      f.driver->inject(ctrl_q());
    } else {
      f.driver->surface().request_close();
      f.driver->pump();
    }
    ASSERT_TRUE(f.driver->loop().closed());
    ASSERT_FALSE(taken.empty());
    EXPECT_TRUE(taken.back()) << "the pane never took the value";
    const std::vector<std::string> frame = {"sync", "build_layout", "apply_layout", "draw"};
    std::vector<std::string> expected = by_keyboard ? frame : std::vector<std::string>{};
    expected.push_back("sync");
    EXPECT_EQ(f.root_steps(), expected);
  }
}

// Input that came in the same batch as the window manager's close (a click
// just before it) reaches the page before the window goes.
TEST_P(FrameLoopAtClock, InputThatCameWithTheWindowManagersCloseIsTaken) {
  LoopFixture f(at_clock_start());
  f.driver->pump();
  const Point at{50, 75};
  f.driver->surface().push_event(Event{Event::PointerButtonChange{PointerButton::Primary, true, at}});
  f.driver->surface().push_event(Event{Event::PointerButtonChange{PointerButton::Primary, false, at}});
  f.driver->surface().request_close();
  f.driver->pump();
  ASSERT_TRUE(f.driver->loop().closed());
  EXPECT_EQ(f.b->clicks, 1);
}

// A road that asks for sync after sync as the window closes (as one whose
// pane never took its value would) holds the close no longer than the
// closing syncs' patience on the loop's clock, and for no more syncs than
// their limit.
TEST_P(FrameLoopAtClock, TheSyncsThatCarryOutWhatTheWindowTookAreBounded) {
  class Insatiable final : public InvocationRoad {
  public:
    void submit(kavo_actions::ControlInvocation, FrameLoop&) override {}
    bool after_closing_sync(FrameLoop&) override {
      ++syncs;
      return true;
    }
    std::size_t syncs = 0;
  };
  const FrameLoopOptions options;
  EXPECT_LT(options.closing_syncs_patience, options.writes_patience);
  for (bool each_takes_a_second : {true, false}) {
    SCOPED_TRACE(each_takes_a_second ? "each sync takes a second" : "syncs take no time");
    LoopFixture f(at_clock_start());
    f.driver->pump();
    auto installed = std::make_unique<Insatiable>();
    Insatiable& road = *installed;
    f.driver->loop().set_invocation_road(std::move(installed));
    if (each_takes_a_second) {
      f.root->on_sync = [&f](Box&, StateDocument&) { f.driver->clock().advance(1s); };
    }
    f.driver->surface().request_close();
    f.driver->pump();
    ASSERT_TRUE(f.driver->loop().closed());
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(options.closing_syncs_patience).count();
    EXPECT_EQ(road.syncs, each_takes_a_second ? static_cast<std::size_t>(seconds) : options.closing_sync_limit);
  }
}

// Work that does not end keeps the run no longer than the close patience,
// well within 2 s of the close, on the loop's clock.
TEST_P(FrameLoopAtClock, AClosedWindowsRunEndsAfterThePatienceWhateverStillRuns) {
  LoopFixture f(at_clock_start());
  f.driver->pump();
  WorkHold stuck = WakeHandle().hold_work();
  f.driver->surface().request_close();
  f.driver->pump();
  ASSERT_TRUE(f.driver->surface().closed()) << "the window manager's close takes the window at once too";

  const auto patience = FrameLoopOptions{}.close_patience;
  EXPECT_LT(patience, 2s);
  f.driver->advance(patience - 1ms);
  EXPECT_FALSE(f.driver->loop().run_ended());
  f.driver->advance(1ms);
  EXPECT_TRUE(f.driver->loop().run_ended());
  EXPECT_EQ(f.driver->loop().running_work(), 1U);
}

// A stored file still being written keeps a closed run going past the close
// patience: until its write has landed (the writer wakes the loop), or, on
// a disk that never lets it land and with a worker that never ends, until
// the writes' patience from when the close was asked (a signal that came
// while a frame ran is taken after it), which leaves the process room to end
// within the closing limit. All on the loop's clock.
TEST_P(FrameLoopAtClock, AClosedWindowsRunWaitsForItsWritesAtMostTheWritesPatience) {
  const FrameLoopOptions options;
  EXPECT_GT(options.writes_patience, options.close_patience);
  EXPECT_LE(options.writes_patience + 500ms, closing_limit);
  kavo_test::TempDir dir;
  const auto file = dir.path() / "settings.json";
  for (bool lands : {true, false}) {
    SCOPED_TRACE(lands ? "the write lands" : "the write never lands");
    LoopFixture f(at_clock_start());
    f.driver->pump();
    kavo_test::SlowDisk disk;
    ASSERT_TRUE(file_writer::write(file, lands ? "landed\n" : "cut\n"));
    ASSERT_TRUE(disk.reached(1));
    WorkHold stuck = lands ? nullptr : WakeHandle().hold_work();
    const Instant asked_at = f.driver->clock().now();
    if (lands) {
      f.driver->surface().request_close();
      f.driver->pump();
    } else {
      f.driver->clock().advance(1s);
      f.driver->loop().request_close(asked_at);
    }
    ASSERT_TRUE(f.driver->loop().closed());
    f.driver->advance(options.close_patience);
    EXPECT_FALSE(f.driver->loop().run_ended()) << "a write of what the window took still runs";
    if (lands) {
      disk.open();
      while (f.driver->loop().running_work() > 0) {
        ASSERT_TRUE(kavo_test::wait_for_wake(*f.driver)) << "the writer did not wake the loop";
      }
      EXPECT_TRUE(f.driver->loop().run_ended());
      EXPECT_EQ(stored_file::read(file).value_or(""), "landed\n");
      continue;
    }
    f.driver->advance(options.writes_patience - 1s - options.close_patience - 1ms);
    EXPECT_FALSE(f.driver->loop().run_ended());
    f.driver->advance(1ms);
    EXPECT_TRUE(f.driver->loop().run_ended());
    EXPECT_EQ(file_writer::unfinished_files(), std::vector<std::filesystem::path>{file}) << "the write is cut";
  }
}

// The commands the program started are asked to stop when the window closes,
// and only for the life of that window.
TEST(FrameLoop, ClosingStopsRunningCommands) {
  auto command = bounded_command::spawn_prepared("/bin/sleep", {"3600"}, std::nullopt, 1 << 20, 1h);
  ASSERT_TRUE(command) << command.error().display();
  std::binary_semaphore ended{0};
  command->on_end([&ended] { ended.release(); });
  {
    LoopFixture f;
    f.driver->pump();
    f.driver->inject(ctrl_q());
    // Bounded only so a command that is never stopped fails the test.
    ASSERT_TRUE(ended.try_acquire_for(60s));
    auto polled = command->try_wait();
    ASSERT_FALSE(polled);
    EXPECT_NE(polled.error().display().find("was stopped before it finished"), std::string::npos);
  }
  auto later = bounded_command::run("/bin/true", {}, std::nullopt, 1 << 20, 10s);
  EXPECT_TRUE(later) << "commands run again once the closed window is gone";
}

} // namespace
