/*
 * Checks one sidebar row: how pointer, keyboard and accessibility actions publish its section, and
 * what it reports and draws. RowFixture lays the row out in its constructor, send() passes it one
 * event, and published() takes the section out of the request cell, leaving the cell empty.
 * Drawing tests read the commands the harness recorded in its scene. A pointer selection needs a
 * press and a release that both fall inside the row, so those tests send whole sequences of
 * events.
 */
#include "sidebar/sidebar_row.hpp"

#include "sidebar_harness.hpp"

#include <kavo_ui/event.hpp>
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <gtest/gtest.h>

namespace settings {
namespace {

using namespace kavo_ui;

Event move(Point p) {
  return Event{Event::PointerMove{p}};
}
// The button defaults to the primary one, the only one that selects, so a test names a button just
// when it means another.
Event button(bool down, Point p, PointerButton which = PointerButton::Primary) {
  return Event{Event::PointerButtonChange{which, down, p}};
}
Event key(KeyCode code, bool repeat = false) {
  return Event{Event::KeyPress{code, repeat, {}, {}}};
}

// One row laid out at the top of a 264-wide sidebar, with the cell it
// publishes into.
struct RowFixture {
  // The row is given this cell, so the cell is declared first and outlives it.
  SectionRequestCell cell{std::nullopt};
  SidebarRow row;
  sidebar_test::Harness harness;

  explicit RowFixture(SettingsSection section = SettingsSection::bluetooth, bool selected = false, double scale = 1.0)
      : row(section, selected, cell, scale) {
    // Without a layout the row would have no rectangle, and the points the tests send couldn't be
    // told apart as inside or outside.
    harness.layout(row, Size{264.0, 600.0});
  }

  EventContext send(const Event& event) {
    // A new context for each event keeps the handled mark and the capture request of one event
    // from showing up in the next.
    EventContext context;
    row.handle_event(event, context);
    return context;
  }
  // How often the section was published since the cell was last emptied.
  std::optional<SettingsSection> published() { return kavo_ui::take(cell); }
};

// The row covers x from 0 to 264 and y from 0 to 40 at scale 1, so y = 20 lies in its middle and y
// = 60 below it.
const Point inside{100.0, 20.0};
const Point outside{100.0, 60.0};

TEST(SidebarRow, PressAndReleaseInsideSelectsOnce) {
  RowFixture f;
  EXPECT_TRUE(f.send(move(inside)).is_handled());
  auto down = f.send(button(true, inside));
  EXPECT_TRUE(down.is_handled());
  // Capture keeps the pointer's events coming to the row after the pointer leaves it, so a release
  // outside can still end the press.
  EXPECT_TRUE(down.pointer_capture_requested());
  EXPECT_TRUE(f.row.is_pressed());
  EXPECT_FALSE(f.published()) << "a press alone selects nothing";

  EXPECT_TRUE(f.send(button(false, inside)).is_handled());
  EXPECT_FALSE(f.row.is_pressed());
  EXPECT_EQ(f.published(), SettingsSection::bluetooth);
  // The generation counts writes to the cell: one for the publish and one for the take. A second
  // publish would make it 3, even though the value read would look the same.
  EXPECT_EQ(f.cell.state()->generation, 2U) << "published once, then emptied by the take";
}

TEST(SidebarRow, PointerPathsThatSelectNothing) {
  struct Case {
    std::string name;
    std::vector<Event> events;
  };
  // Each case breaks one condition of a selection: the release leaves the row, the press is
  // missing, the press starts outside, or the button is the wrong one.
  std::vector<Case> cases = {
      {"press inside, move out, release outside",
       {move(inside), button(true, inside), move(outside), button(false, outside)}},
      {"release inside without a press", {move(inside), button(false, inside)}},
      {"press outside, move in, release inside",
       {move(outside), button(true, outside), move(inside), button(false, inside)}},
      {"the secondary button",
       {move(inside), button(true, inside, PointerButton::Secondary), button(false, inside, PointerButton::Secondary)}},
  };
  for (const auto& c : cases) {
    RowFixture f;
    for (const auto& event : c.events) {
      f.send(event);
    }
    EXPECT_FALSE(f.published()) << c.name;
    // The pressed state must also be cleared, or a later release inside could select without a new
    // press.
    EXPECT_FALSE(f.row.is_pressed()) << c.name;
  }
}

TEST(SidebarRow, EnterOrSpaceWithFocusSelectsAndARepeatDoesNot) {
  struct Case {
    std::string name;
    bool focused;
    Event event;
    bool selects;
  };
  // Handled and published go together here, so a key the row doesn't act on stays unhandled and
  // free for others, as Tab must be.
  std::vector<Case> cases = {
      {"Enter with focus", true, key(KeyCode::Enter), true},
      {"Space with focus", true, key(KeyCode::Space), true},
      {"a repeated Enter", true, key(KeyCode::Enter, true), false},
      {"Enter without focus", false, key(KeyCode::Enter), false},
      {"another key", true, key(KeyCode::Tab), false},
  };
  for (const auto& c : cases) {
    RowFixture f;
    EXPECT_TRUE(f.row.is_focusable());
    f.row.set_focus(c.focused);
    EXPECT_EQ(f.send(c.event).is_handled(), c.selects) << c.name;
    EXPECT_EQ(f.published().has_value(), c.selects) << c.name;
  }
}

TEST(SidebarRow, ActivationSelectsAndOtherActionsDoNot) {
  RowFixture f;
  // perform_action returns whether the row acted, so a refused action must return false and leave
  // the cell empty.
  EXPECT_FALSE(f.row.perform_action(WidgetAction{WidgetAction::Focus{}}, {}));
  EXPECT_FALSE(f.published());
  EXPECT_TRUE(f.row.perform_action(WidgetAction{WidgetAction::Activate{}}, {}));
  EXPECT_EQ(f.published(), SettingsSection::bluetooth);
}

TEST(SidebarRow, StateCursorAndAccessibility) {
  RowFixture current(SettingsSection::network, true);
  RowFixture other(SettingsSection::about, false);
  EXPECT_EQ(current.row.get_state(), "active");
  EXPECT_EQ(other.row.get_state(), "inactive");
  EXPECT_EQ(current.row.id(), "Network");

  // The row takes the full width of the 264-wide window, and its height comes from the fixed 40,
  // not from the 600 available.
  EXPECT_EQ(current.row.get_rect(), (Rect{0.0, 0.0, 264.0, 40.0}));
  EXPECT_EQ(current.row.cursor_icon_at(Point{0.0, 0.0}), CursorIcon::Pointer);
  EXPECT_EQ(current.row.cursor_icon_at(Point{263.9, 39.9}), CursorIcon::Pointer);
  EXPECT_EQ(current.row.cursor_icon_at(Point{264.0, 10.0}), std::nullopt) << "bounds are half-open";
  EXPECT_EQ(current.row.cursor_icon_at(Point{10.0, 40.0}), std::nullopt);

  current.row.set_focus(true);
  auto record = current.row.accessibility();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "Network");
  // The address is the section's resource id, then # and the action name. The record's id repeats
  // it and the node key is derived from it, so changing the address changes all three.
  EXPECT_EQ(record->action_address, "settings.section:network#open");
  EXPECT_EQ(record->id, "settings.section:network#open");
  EXPECT_EQ(record->node_key, action_address_node_key("settings.section:network#open"));
  EXPECT_EQ(record->role, 20);
  EXPECT_TRUE(record->focused);
  EXPECT_TRUE(record->focusable);
  EXPECT_TRUE(record->selected);
  EXPECT_FALSE(other.row.accessibility()->selected);
}

TEST(SidebarRow, GeometryFollowsTheScale) {
  RowFixture f(SettingsSection::sound, true, 2.0);
  EXPECT_EQ(f.row.get_rect(), (Rect{0.0, 0.0, 264.0, 80.0}));
  // Focus is set before drawing because the ring is drawn only for a focused row.
  f.row.set_focus(true);
  f.harness.draw(f.row);
  const Theme& theme = f.harness.theme;

  auto fills = f.harness.scene.all<FillCommand>();
  ASSERT_EQ(fills.size(), 1U);
  const auto& highlight = std::get<RoundedRect>(fills[0]->shape);
  // The inset is 8 at the sides and 4 above and below, doubled by the scale: x runs from 16 to 264
  // - 16 = 248, y from 8 to 80 - 8 = 72.
  EXPECT_EQ(highlight.rect, (Rect{16.0, 8.0, 248.0, 72.0}));
  EXPECT_EQ(highlight.radius, theme.corner_radius * 2.0);
  EXPECT_EQ(fills[0]->brush.color, theme.colors.accent);

  auto strokes = f.harness.scene.all<StrokeCommand>();
  ASSERT_EQ(strokes.size(), 1U) << "the focus ring";
  EXPECT_EQ(strokes[0]->style.width, 2.0) << "the ring is not scaled";
  EXPECT_EQ(strokes[0]->brush.color, theme.colors.focus);

  auto icons = f.harness.scene.all<IconCommand>();
  ASSERT_EQ(icons.size(), 1U);
  EXPECT_EQ(icons[0]->code, SettingsSection(SettingsSection::sound).icon());
  // 16 + 24 + (40 − 36) / 2 from the left, centred at 40.
  EXPECT_EQ(icons[0]->square, (Rect{42.0, 22.0, 78.0, 58.0}));
  EXPECT_EQ(icons[0]->color, theme.colors.on_accent(4.5));

  auto texts = f.harness.scene.all<TextCommand>();
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(texts[0]->text, "Sound");
  EXPECT_EQ(texts[0]->style.size, 28.0);
  // The label starts at 16 + 24 + 40 + 24 = 104, past the 40-wide icon slot, and a text height of
  // 35 is centred in the 80-high row at 22.5.
  EXPECT_EQ(texts[0]->position, (Point{16.0 + 24.0 + 40.0 + 24.0, (80.0 - 35.0) / 2.0}));
}

TEST(SidebarRow, FillFollowsPressAndHover) {
  RowFixture f;
  f.harness.draw(f.row);
  EXPECT_TRUE(f.harness.scene.all<FillCommand>().empty()) << "an idle row has no highlight";
  EXPECT_EQ(f.harness.scene.all<TextCommand>()[0]->color, f.harness.theme.colors.text_primary);

  f.send(move(inside));
  // draw() clears the scene first, so entry 0 is the fill of this drawing and not one left from
  // before.
  f.harness.draw(f.row);
  EXPECT_EQ(f.harness.scene.all<FillCommand>().at(0)->brush.color, f.harness.theme.colors.hover_surface);

  // The pointer is still over the row, so this also shows that the pressed colour wins over the
  // hover colour.
  f.send(button(true, inside));
  f.harness.draw(f.row);
  EXPECT_EQ(f.harness.scene.all<FillCommand>().at(0)->brush.color, f.harness.theme.colors.pressed_surface);
}

} // namespace
} // namespace settings
