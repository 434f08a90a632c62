#pragma once
// Where a frame differs from the one on screen: the parts of the window a
// renderer must draw again when the pixels still hold the frame before.

#include <kavo_ui/scene.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace kavo_ui::render_detail {

// The rectangle (in the scene's logical pixels) that holds every pixel a
// drawing command may paint; an empty one when it paints nothing; none when
// that cannot be told.
using PaintBounds = std::function<std::optional<Rect>(const SceneCommand&)>;

// The rectangles outside which `next` drawn over the same background leaves
// the pixels of `shown` as they are; empty when the scenes draw the same.
// None when that cannot be told (a clip was added, removed or changed, or a
// changed command has no bounds): all of the window is drawn again.
std::optional<std::vector<Rect>> changed_area(const Scene& shown, const Scene& next, const PaintBounds& bounds);

// The smallest rectangle holding the rectangle after the transform.
Rect transformed_bounds(const Affine& transform, const Rect& rect);

} // namespace kavo_ui::render_detail
