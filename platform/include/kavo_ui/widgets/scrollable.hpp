#pragma once
// A vertical scroll view around one child: the child is laid out at its
// natural height and shown through the scrollable's rectangle. The wheel,
// a drag of the scroll bar's thumb (a press on the bar pages), and the Page
// Up, Page Down, Home, End and Up and Down keys that the focused widget
// inside leaves unused move it. When the keyboard focus moves to a widget
// inside that lies outside the view, the view scrolls to show it; a press
// that focuses a control partly out of view scrolls nothing. The view
// itself takes no focus, so Tab goes straight to the controls in it.
//
// Inside a parent of fixed height (the shell's columns) the scrollable
// fills the height left to it.
//
// The control the person last used (the focused one inside) stays where the
// view showed it when the content above it changes height (a list that
// appears or goes, a page built anew): the view scrolls by as much. Where
// the content cannot scroll that far, the view keeps blank room above or
// below it, which goes as the person scrolls on. When that control goes (a
// button that ends its own card), the nearest control that was in view
// below it stays in its place instead, as far as the content scrolls: with
// no blank room, so a form that closes at the page's top leaves no hole.
// Content that appears above the control taller than the room above it in
// view is shown instead: the view stays; and a form that appears above it (a
// card of new controls with a text field, which the control opened) and
// would lie above the view's top edge is scrolled into view, heading first.
// What the person scrolled, and a view that changed size, is where they look
// from then on. A view that replaces another one for the same page
// (`continue_from`) takes over its place and the control it keeps.

#include <kavo_ui/widgets/support.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavo_ui {

class Scrollable : public ParentWidget {
public:
  static constexpr double line_step = 40.0;
  static constexpr double bar_width = 10.0;

  explicit Scrollable(std::unique_ptr<Widget> child);

  Widget* child() const { return items.empty() ? nullptr : items.front().get(); }
  // How far the content is scrolled, and how far it can be. Below zero, or
  // beyond the end, while blank room keeps a used control in place.
  double offset() const { return scroll_y; }
  double max_offset() const;
  double content_height() const { return content; }
  // Scrolls to the offset (clamped at the next layout); blank room kept for
  // a used control goes.
  void scroll_to(double offset);
  // Stands in for `previous`, the view of the same page before it was built
  // anew: its offset, its blank room and the control it keeps in place.
  void continue_from(const Scrollable& previous);
  // The scroll bar's thumb, while the content is taller than the view.
  std::optional<Rect> thumb_rect() const;

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void handle_event(const Event& event, EventContext& context) override;
  std::string_view type_name() const override { return "Scrollable"; }
  const Widget* as_any() const override { return this; }
  bool reveal_descendant(const Widget& target) override;
  std::optional<Rect> child_clip_rect() const override { return rect; }
  void set_focus(bool focused) override { focus = focused; }
  bool is_focused() const override { return focus; }
  std::optional<AccessibilityRecord> accessibility() const override;
  bool wants_pointer_capture() const override { return dragging_thumb; }
  bool needs_animation_frame() const override;
  bool take_structure_dirty() override;
  bool needs_redraw() const override;
  void collect_damage(std::vector<Rect>& damage) const override;
  void mark_drawn() override;
  bool is_layout_dirty() const override;
  bool layout_needs_measure() const override;

private:
  // A control inside, by what tells it apart when the page is built anew.
  struct Identity {
    std::string type;
    std::optional<std::string> id;
    std::optional<std::string> action;
    friend bool operator==(const Identity&, const Identity&) = default;
  };
  // A control and how far below the view's top it was shown.
  struct Place {
    Identity control;
    double top = 0.0;
    bool in_view = false;
  };
  // The control kept in place, and the controls in view below it, nearest
  // first: one of them is kept when it goes.
  struct Anchor {
    Place used;
    std::vector<Place> below;
    // Kept in the stead of a control that went, until the person uses one.
    bool in_stead = false;
  };

  bool handle_own_event(const Event& event, EventContext& context);
  // A scroll the person asked for: within the content, or towards it from
  // the blank room kept.
  void scroll_by_person(double target);
  void reveal(const Rect& target);
  void follow_focus();
  // The control is in view as far as the person needs: the focus on it
  // brings nothing into view.
  void take_as_shown(const Widget* control);
  void place_children(const LayoutTree& tree);
  // Scrolls by what the used control moved since the last layout.
  void keep_anchor(const LayoutTree& tree);
  // Where the kept control stood and where it stands now: the focused one,
  // or without focus the one kept before or the nearest that was below it.
  // `now`: the controls' places at this layout.
  std::optional<std::pair<Place, Place>> kept_place(const std::vector<Place>& now,
                                                    const std::optional<Anchor>& focused) const;
  // A form that appeared above `top` and lies above the view's top edge is
  // scrolled into view; whether the view shifted.
  bool show_new_card_above(const LayoutTree& tree, const std::vector<Place>& now, double top);
  void shift_by(const LayoutTree& tree, double by);
  std::optional<Anchor> anchor_now(const std::vector<Place>& now) const;
  static Anchor anchor_at(const std::vector<Place>& now, const Place& used);
  static Identity identity_of(const Widget& control, const std::optional<AccessibilityRecord>& record);
  Place place_of(const Widget& control, const std::optional<AccessibilityRecord>& record) const;
  std::vector<Place> places() const;
  // The one control of that identity in `now`; none when it is gone or not
  // alone.
  static std::optional<Place> find_place(const std::vector<Place>& now, const Identity& control);

  NodeId own_node;
  // May leave [0, max_offset()] by the blank room kept: -lead to
  // max_offset() + tail.
  double scroll_y = 0.0;
  double lead = 0.0;
  double tail = 0.0;
  double content = 0.0;
  // Where the used control was; none while no control inside has the focus
  // or it lay outside the view.
  std::optional<Anchor> anchor;
  // The controls of the content at the last layout.
  std::vector<Identity> known;
  // The person moved the view, or it changed size: the next layout takes
  // the places as they are.
  bool rebase = true;
  Rect placed_rect;
  // The last layout scrolled to keep the used control: the view is drawn anew.
  bool shifted = false;
  bool focus = false;
  bool dragging_thumb = false;
  double drag_start_y = 0.0;
  double drag_start_offset = 0.0;
  // The scroll position changed since the last layout placed the child.
  bool moved = false;
  const Widget* revealed = nullptr;
  // What tells the revealed control apart, where something does.
  std::optional<Identity> revealed_control;
  std::optional<const Widget*> reveal_request;
};

} // namespace kavo_ui
