/*
 * Builds a sample settings window and checks how the shell arranges navigation, content, search
 * field and notices at different widths. Small builder functions nest the widgets from the inside
 * out, moving them into their parents, until settings_shell joins navigation and content with a
 * search field. The tests keep raw pointers into the finished tree, run frames so that rectangles
 * exist, then send input and compare geometry and open state. A counting container then shows that
 * replaced content is destroyed and that calls on the shell reach the new content.
 */
#include <kavo_ui/widgets/app_shell.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/card.hpp>
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/dropdown.hpp>
#include <kavo_ui/widgets/progress_bar.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/scrollable.hpp>
#include <kavo_ui/widgets/section.hpp>
#include <kavo_ui/widgets/shortcut_recorder.hpp>
#include <kavo_ui/widgets/slider.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include "widget_harness.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/pango_text.hpp>
#include <kavo_ui/render.hpp>
#include <kavo_ui/runtime.hpp>
#include <kavo_ui/surface.hpp>
#include <widget/wake_cell.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace kavo_ui;
using namespace kavo_ui_test;

std::unique_ptr<Widget> in_scroll_view(Column column) {
  return boxed(Container::with_child(boxed(Scrollable(boxed(std::move(column))))));
}

std::unique_ptr<Widget> navigation() {
  Column column = Column().with_gap(2);
  column.push(boxed(Container().with_height(12)));
  // The lambda writes to the column by reference, so the groups must be added before the column is
  // moved into the scroll view.
  auto group = [&](std::string_view title, std::initializer_list<std::string_view> rows) {
    column.push(boxed(Container::with_child(boxed(Text(std::string(title)).with_size(12).with_wrap(false).muted()))
                          .with_padding(Edges{20, 12, 14, 4})));
    for (auto row : rows) {
      column.push(boxed(
          Container::with_child(boxed(Text(std::string(row)).with_wrap(false))).with_padding(Edges{20, 12, 9, 9})));
    }
  };
  group("CONNECTIVITY", {"Network", "Bluetooth", "Devices & Sync"});
  group("DEVICES", {"Sound", "Displays", "Mouse & Keyboard", "Keyboard Shortcuts", "Printers"});
  group("SYSTEM", {"Power", "Appearance", "Accessibility", "Notifications"});
  return in_scroll_view(std::move(column));
}

std::unique_ptr<Widget> setting(std::string_view label, std::unique_ptr<Widget> control) {
  Row row;
  row.push(boxed(Text(std::string(label)).with_size(13))).push(boxed(Spacer())).push(std::move(control));
  return boxed(std::move(row));
}

std::unique_ptr<Widget> slot(std::unique_ptr<Widget> control) {
  return boxed(Container::with_child(std::move(control)).with_width(220));
}

// With a non-null network the caller gets a raw pointer to the dropdown, taken before ownership
// moves into the slot. Moving the unique_ptr does not move the widget, so the pointer stays good
// for as long as the tree keeps that dropdown.
std::unique_ptr<Widget> content(Dropdown** network = nullptr) {
  std::vector<std::unique_ptr<Widget>> wifi;
  wifi.push_back(setting("Wi-Fi", boxed(Toggle("settings.network.wifi", "network.wifi_enabled"))));
  auto dropdown = std::make_unique<Dropdown>(
      Dropdown({"Home", "Office", "Café"}, "network.ssid").with_placeholder("Choose a network"));
  if (network != nullptr) {
    *network = dropdown.get();
  }
  wifi.push_back(setting("Network", slot(std::move(dropdown))));
  wifi.push_back(setting("Hotspot name", slot(boxed(TextInput("kavo-laptop").with_on_change_path("network.name")))));
  wifi.push_back(
      setting("Password",
              slot(boxed(TextInput::local().with_secret(true).with_placeholder("Password · at least 8 characters")))));
  Row buttons = Row().with_gap(8);
  buttons.push(boxed(Spacer()))
      .push(boxed(Button("forget", "Forget", "network.forget")))
      .push(boxed(Button("share", "Share with my devices", "network.share")));
  wifi.push_back(boxed(std::move(buttons)));

  std::vector<std::unique_ptr<Widget>> sound;
  sound.push_back(setting("Volume", slot(boxed(Slider("settings.audio.volume", "audio.volume")))));
  sound.push_back(setting("Lock the screen",
                          boxed(ShortcutRecorder("shortcuts.lock", "shortcuts.lock.edit", "Super+L", "Super+L"))));
  sound.push_back(boxed(ProgressBar(0.62F).with_label("Installing updates")));

  std::vector<std::unique_ptr<Widget>> cards;
  cards.push_back(boxed(card_surface("Wi-Fi", boxed(Section(std::move(wifi))))));
  cards.push_back(boxed(card_surface("Sound and shortcuts", boxed(Section(std::move(sound))))));

  Column page = Column().with_fill_width(true);
  page.push(boxed(Container().with_height(14)));
  page.push(boxed(Text("SETTINGS").with_size(12).muted()));
  page.push(boxed(Container().with_height(5)));
  page.push(boxed(Text("Network").with_size(24).with_weight(FontWeight::Semibold)));
  page.push(boxed(Container().with_height(5)));
  page.push(boxed(Text("Wi-Fi, wired connections, VPN and the hotspot of this device.").with_size(13).muted()));
  page.push(boxed(Container().with_height(28)));
  page.push(boxed(Section::with_gap(std::move(cards), 20)));
  page.push(boxed(Container().with_height(28)));
  return in_scroll_view(
      Column().push(boxed(Container::with_child(boxed(std::move(page))).with_padding(Edges{32, 32, 0, 0}))));
}

// The field is built on the state of search, so what is typed can be read back with
// search.snapshot(). The tests declare the cell before the shell, so it outlives it.
AppShell settings_shell(WakeCell<std::string>& search, Dropdown** network = nullptr) {
  return AppShell(navigation(), content(network))
      .with_search(TextInput::from_state(search.state())
                       .with_kind(2)
                       .with_id("settings.search")
                       .with_placeholder("Search settings"))
      .with_sidebar_width(264)
      .with_narrow_breakpoint(720)
      .with_narrow_screen(true);
}

TEST(AppShell, RendersItsNavigationAndContentHeadless) {
  WakeCell<std::string> search(std::string{});
  PangoTextMeasurer measurer;
  SystemClock clock;
  // 1100 px is above the breakpoint of 720, so the shell uses its side-by-side arrangement
  // although the narrow one is allowed.
  HeadlessSurface surface(SurfaceSize{1100, 760, 1.0});
  Dropdown* network = nullptr;
  auto shell = std::make_unique<AppShell>(settings_shell(search, &network));
  AppShell* raw = shell.get();
  FrameLoop loop(std::move(shell), std::make_unique<App>("so.kavo.widgets-test"), surface, measurer, clock);
  // Values the page's controls show, and the network list opened by a click.
  ASSERT_TRUE(loop.document().put(ObjId::root(), "network.wifi_enabled", ScalarValue(true)));
  ASSERT_TRUE(loop.document().put(ObjId::root(), "audio.volume", ScalarValue::f64(0.6)));
  ASSERT_TRUE(loop.document().put(ObjId::root(), "network.ssid", ScalarValue("Office")));
  loop.run_frame();
  Point field = center(network->get_rect());
  // The click is only queued here. The test runs no frame of its own afterwards, so the open list
  // checked below depends on write_screenshot working through the queue.
  loop.queue_event(Event{Event::PointerMove{field}});
  loop.queue_event(Event{Event::PointerButtonChange{PointerButton::Primary, true, field}});
  loop.queue_event(Event{Event::PointerButtonChange{PointerButton::Primary, false, field}});

  kavo_test::TempDir dir;
  std::filesystem::path png = dir / "shell.png";
  // Setting this variable writes the image to a chosen path instead of the temporary directory, so
  // it can be looked at after the run.
  if (const char* keep = std::getenv("KAVO_WIDGETS_SHELL_PNG")) {
    png = keep;
  }
  ASSERT_TRUE(launch::write_screenshot(loop, png).has_value());
  // The size is a rough sign that a full page was painted. It compares no pixels, so the look may
  // change without failing here.
  EXPECT_GT(std::filesystem::file_size(png), 20000U);

  EXPECT_TRUE(network->is_open());
  EXPECT_EQ(network->selected(), "Office");
  EXPECT_FALSE(raw->is_narrow());
  // Rect holds left, top, right and bottom, so the content is 1100 - 264 = 836 px wide.
  EXPECT_EQ(raw->sidebar_rect(), (Rect{0, 0, 264, 760}));
  EXPECT_EQ(raw->content_rect(), (Rect{264, 0, 1100, 760}));
  EXPECT_EQ(raw->notice_area(), raw->content_rect()) << "notices stand beside the navigation";
  EXPECT_EQ(raw->search()->get_rect().x0, 14.0);
  EXPECT_GT(raw->nav()->get_rect().y0, raw->search()->get_rect().y1);
}

TEST(AppShell, BelowTheBreakpointItShowsOnePartUnderATopBar) {
  WakeCell<std::string> search(std::string{});
  auto shell = std::make_unique<AppShell>(settings_shell(search));
  AppShell* s = shell.get();
  Driven tree(std::move(shell), SurfaceSize{600, 500, 1.0});
  tree.driver->pump();

  ASSERT_TRUE(s->is_narrow());
  EXPECT_FALSE(s->is_nav_open());
  // A hidden part is given an empty rectangle rather than keeping its old one, which is how these
  // checks tell hidden from shown.
  EXPECT_EQ(s->nav()->get_rect(), Rect{});
  EXPECT_EQ(s->content()->get_rect(), (Rect{0, AppShell::top_bar_height, 600, 500}));
  EXPECT_EQ(s->notice_area(), (Rect{0, AppShell::top_bar_height, 600, 500})) << "below the bar";
  EXPECT_NE(s->menu_button()->get_rect(), Rect{});

  tree.driver->click(center(s->menu_button()->get_rect()));
  ASSERT_TRUE(s->is_nav_open());
  EXPECT_EQ(s->nav()->get_rect(), (Rect{0, AppShell::top_bar_height, 600, 500}));
  EXPECT_EQ(s->content()->get_rect(), Rect{});
  EXPECT_EQ(s->notice_area(), std::nullopt) << "no content shows: notices keep to the window";

  // Tab stays among what shows: the bar's menu button and search field, never
  // a control of the hidden content.
  for (int i = 0; i < 4; ++i) {
    // Four presses are more than the two stops need, so focus must also wrap round without leaving
    // the bar.
    tree.driver->key(KeyCode::Tab);
    EXPECT_TRUE(s->menu_button()->is_focused() || s->search()->is_focused()) << "Tab " << i;
  }

  s->notify_selection();
  tree.driver->run_frame();
  EXPECT_FALSE(s->is_nav_open());
  EXPECT_EQ(s->nav()->get_rect(), Rect{});

  // Typing a search shows the navigation, where the results are.
  tree.driver->click(center(s->search()->get_rect()));
  tree.driver->type_text("blue");
  EXPECT_EQ(search.snapshot(), "blue");
  EXPECT_TRUE(s->is_nav_open());

  // Widened past the breakpoint, both parts show side by side again.
  tree.driver->surface().resize(SurfaceSize{900, 500, 1.0});
  tree.driver->pump();
  EXPECT_FALSE(s->is_narrow());
  EXPECT_EQ(s->sidebar_rect().width(), 264.0);
  EXPECT_EQ(s->content_rect().x0, 264.0);
}

TEST(AppShell, StaysWideWhenTheNarrowArrangementIsOff) {
  AppShell shell(boxed(Container()), boxed(Container()));
  // No with_narrow_screen call is made, so 500 px stays wide although it is below the breakpoint
  // of 786. The breakpoint is stored all the same.
  shell.with_sidebar_width(330).with_narrow_breakpoint(786);
  Driven tree(boxed(std::move(shell)), SurfaceSize{500, 400, 1.0});
  // The local shell has been moved from, so the live one is fetched from the driver's root.
  auto* s = static_cast<AppShell*>(&tree.driver->root());
  tree.driver->pump();
  EXPECT_FALSE(s->is_narrow());
  EXPECT_EQ(s->sidebar_rect().width(), 330.0);
  EXPECT_EQ(s->narrow_breakpoint(), 786.0);
}

// Counts what reaches it and whether it is still alive.
class Pane : public Container {
public:
  // The parameter hides the member of the same name and is already moved from in the body, so the
  // count must go through this->alive. A plain alive would dereference a null pointer.
  explicit Pane(std::shared_ptr<int> alive) : alive(std::move(alive)) { ++*this->alive; }
  ~Pane() override { --*alive; }
  // A moved-from pane would hold a null pointer that the destructor dereferences. Deleting the
  // move also rules out copies, so one pane counts as one.
  Pane(Pane&&) = delete;

  int syncs = 0;
  void sync(StateDocument& document, SyncContext& context) override {
    ++syncs;
    Container::sync(document, context);
  }
  std::optional<kavo_actions::ControlInvocation> take_control_invocation() override {
    // The same fixed invocation comes back on each call, so a value seen on the shell must have
    // come from its content. The deadline below works the same way.
    return kavo_actions::ControlInvocation{"settings.section:network", "wifi", {}};
  }
  std::optional<Instant> next_wake_deadline() const override { return Instant{5, 0}; }

private:
  std::shared_ptr<int> alive;
};

TEST(AppShell, SetContentDropsTheOldContentAndCallsReachTheNewOne) {
  auto alive = std::make_shared<int>(0);
  AppShell shell(boxed(Container()), std::make_unique<Pane>(alive));
  EXPECT_EQ(*alive, 1);
  // The new pane exists before the old one goes, so the count passes through 2 and is back at 1
  // once the shell drops the old content.
  shell.set_content(std::make_unique<Pane>(alive));
  EXPECT_EQ(*alive, 1);
  auto* pane = static_cast<Pane*>(shell.content());

  StateDocument document;
  SyncContext context;
  shell.sync(document, context);
  EXPECT_EQ(pane->syncs, 1);
  EXPECT_TRUE(shell.take_control_invocation().has_value());
  EXPECT_EQ(shell.next_wake_deadline(), (Instant{5, 0}));
  EXPECT_TRUE(shell.take_structure_dirty());

  shell.set_nav(boxed(Text("new navigation")));
  EXPECT_EQ(shell.nav()->type_name(), "Text");
  EXPECT_EQ(shell.children().size(), 3U);
}

} // namespace
