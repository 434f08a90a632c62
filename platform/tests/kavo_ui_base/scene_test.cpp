/*
 * Exercises how a scene turns drawing calls into a list of commands, and how the box around a
 * shape is found. The tests draw first and then read the list back, either by index through a
 * variant or with all<T>(), which picks out the commands of one type. Clip calls go into the same
 * list, and a depth count pairs pushes with pops.
 */
#include <kavo_ui/scene.hpp>

#include <gtest/gtest.h>

namespace {

using namespace kavo_ui;

TEST(Scene, RecordsCommandsInOrder) {
  Scene scene;
  RoundedRect highlight{Rect{8, 4, 256, 36}, 8};
  StrokeStyle focus = StrokeStyle::with_width(2);
  focus.join = LineJoin::Round;
  focus.cap = LineCap::Round;
  scene.fill(Affine::identity(), highlight, Color::hex(0x3D6FD6));
  scene.stroke(focus, Affine::translate(0, 40), highlight, Color::hex(0x8AB4FF));
  scene.fill(Affine::identity(), BezPath{}.move_to({0, 0}).line_to({10, 0}).line_to({5, 8}).close(), Color{});

  ASSERT_EQ(scene.commands().size(), 3U);
  const auto& fill = std::get<FillCommand>(scene.commands()[0]);
  EXPECT_EQ(std::get<RoundedRect>(fill.shape), highlight);
  EXPECT_EQ(fill.brush.color, Color::hex(0x3D6FD6));
  const auto& stroke = std::get<StrokeCommand>(scene.commands()[1]);
  EXPECT_EQ(stroke.style.width, 2);
  // Nothing above sets the miter limit, so this pins the default that with_width leaves in place.
  EXPECT_EQ(stroke.style.miter_limit, 4);
  EXPECT_EQ(stroke.style.join, LineJoin::Round);
  EXPECT_EQ(stroke.transform, Affine::translate(0, 40));
  EXPECT_EQ(scene.all<FillCommand>().size(), 2U);
}

TEST(Scene, ClipsNestAndAStrayPopIsIgnored) {
  Scene scene;
  scene.pop_clip();
  EXPECT_TRUE(scene.empty());
  scene.push_clip(Affine::identity(), Rect{0, 0, 100, 100});
  scene.push_clip(Affine::identity(), RoundedRect{Rect{10, 10, 50, 50}, 4});
  EXPECT_EQ(scene.clip_depth(), 2U);
  scene.pop_clip();
  scene.pop_clip();
  scene.pop_clip();
  EXPECT_EQ(scene.clip_depth(), 0U);
  // Four pops were called against two pushes. A pop at depth zero records nothing, so pushes and
  // recorded pops stay balanced.
  EXPECT_EQ(scene.all<PopClipCommand>().size(), 2U);
  scene.clear();
  EXPECT_TRUE(scene.empty());
}

TEST(Shape, BoundingBoxes) {
  EXPECT_EQ(bounding_box(Rect{1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
  // Rect holds two corners, not a size: 10 - 2 = 8 and 10 + 2 = 12 on both axes.
  EXPECT_EQ(bounding_box(Circle{{10, 10}, 2}), (Rect{8, 8, 12, 12}));
  // The box spans the control points too: x from 0 to 12, y from 1 to 9, though both end points
  // lie well inside it.
  EXPECT_EQ(bounding_box(BezPath{}.move_to({5, 5}).curve_to({0, 9}, {12, 1}, {6, 6})), (Rect{0, 1, 12, 9}));
  EXPECT_EQ(bounding_box(BezPath{}), Rect{});
}

} // namespace
