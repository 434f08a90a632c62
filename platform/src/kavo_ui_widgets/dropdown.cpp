/*
 * Lets the user pick one string from a list that opens over the other content. Events go through
 * handle_input, which sends pointer input to the press tracking or the open list and keys to
 * handle_key; both routes end in choose, which records the value, emits the bound action and
 * closes the list. The value lives either in shared local state or under a key of the state
 * document, and sync carries changes in from there. Placement rests on the rectangles from
 * apply_layout: compute_list_area derives the list's box and row count, which hit testing,
 * scrolling and draw_overlay all use.
 */
#include <kavo_ui/widgets/dropdown.hpp>

#include <kavo_ui/scene.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>
#include <text_forms/ascii_case.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kavo_ui {
namespace {

constexpr double dropdown_text_size = 13.0;
constexpr double dropdown_pad_x = 12.0;
// Reserved on the right of the field for the arrow, and on the right of each list row for the
// check mark.
constexpr double chevron_room = 24.0;
constexpr double list_gap = 4.0;
constexpr double list_pad = 4.0;
constexpr double dropdown_min_width = 120.0;
// The room kept between an open list and the window's edges.
constexpr double window_margin = 8.0;
// Letters typed closer together than this extend one prefix.
constexpr auto typing_pause = std::chrono::seconds(1);

TextStyle option_style() {
  TextStyle style;
  style.size = dropdown_text_size;
  return style;
}

// An option drawn into a box of fixed height: a text wider than the room is
// cut with an ellipsis, never wrapped below the box.
TextStyle option_style_within(double room) {
  TextStyle style = option_style();
  // In a very narrow box the room left after padding can be negative; it is held at zero.
  style.max_width = std::max(room, 0.0);
  style.ellipsize = true;
  return style;
}

// Ignores case for ASCII letters only; other bytes must be equal. An empty prefix matches any
// text.
bool starts_with_folded(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (text_forms::ascii_lower(text[i]) != text_forms::ascii_lower(prefix[i])) {
      return false;
    }
  }
  return true;
}

// Where a word of an option begins after its first: "Asia/Tokyo" is found
// by "tokyo", "English (US) — Dvorak" by "dvorak".
bool is_word_break(char c) {
  return c == '/' || c == ' ' || c == '_' || c == '-' || c == '(';
}

bool has_word_starting_with(std::string_view text, std::string_view prefix) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    // Both neighbours are tested so that a run of separators yields one word start: in "English
    // (US)" the bracket after the space is skipped and the word starts at "U". The loop begins at
    // 1 because the first word is covered by starts_with_folded.
    if (is_word_break(text[i - 1]) && !is_word_break(text[i]) && starts_with_folded(text.substr(i), prefix)) {
      return true;
    }
  }
  return false;
}

bool is_white_space(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

BezPath chevron(Point center, bool up) {
  // With y growing downward, a positive dy puts the tip 2.5 below the centre and the ends 2.5
  // above, so the arrow points down; the negative value mirrors it.
  double dy = up ? -2.5 : 2.5;
  return BezPath{}
      .move_to(Point{center.x - 4.5, center.y - dy})
      .line_to(Point{center.x, center.y + dy})
      .line_to(Point{center.x + 4.5, center.y - dy});
}

BezPath check_mark(Point center) {
  return BezPath{}
      .move_to(Point{center.x - 5.0, center.y})
      .line_to(Point{center.x - 1.5, center.y + 3.5})
      .line_to(Point{center.x + 5.0, center.y - 4.0});
}

StrokeStyle glyph_stroke() {
  StrokeStyle stroke = StrokeStyle::with_width(1.75);
  stroke.join = LineJoin::Round;
  stroke.cap = LineCap::Round;
  return stroke;
}

} // namespace

Dropdown::Dropdown(std::vector<std::string> options, std::string state_key)
    : choices(std::move(options)), key(std::move(state_key)) {
}

Dropdown Dropdown::from_state(std::vector<std::string> options, std::shared_ptr<LocalStateInner<std::string>> local) {
  Dropdown dropdown;
  dropdown.choices = std::move(options);
  if (local) {
    auto [value, generation] = LocalState<std::string>::read(*local);
    // An empty string in the shared state stands for no choice, as it does in sync. Taking over
    // the generation as well keeps the first sync from loading the same value again.
    if (!value.empty()) {
      dropdown.chosen = std::move(value);
    }
    dropdown.seen_generation = generation;
  }
  dropdown.state = std::move(local);
  return dropdown;
}

Dropdown& Dropdown::with_id(std::string_view id) & {
  widget_id = std::string(id);
  return *this;
}

Dropdown& Dropdown::with_placeholder(std::string_view placeholder) & {
  placeholder_text = std::string(placeholder);
  return *this;
}

Dropdown& Dropdown::with_enabled(bool on) & {
  // The flag changes before the list closes; closing works on a disabled dropdown, because
  // set_open refuses only to open.
  set_enabled_flag(on);
  if (!on) {
    set_open(false);
  }
  return *this;
}

Dropdown& Dropdown::on_action(kavo_actions::ActionBinding<std::string> binding) & {
  // The base class must get the binding first, since the next line moves it into the emitter.
  bind(binding);
  emitter.emplace(std::move(binding));
  return *this;
}

void Dropdown::set_open(bool on) {
  // A request to open a disabled or empty dropdown becomes a request to close, so an open list had
  // at least one option when it opened.
  if (on && (!is_enabled() || choices.empty())) {
    on = false;
  }
  if (open == on) {
    return;
  }
  open = on;
  armed.reset();
  redraw = true;
  if (open) {
    // The highlight starts on the chosen option, or on the first one when nothing is chosen or the
    // choice is no longer offered.
    auto current = chosen ? std::find(choices.begin(), choices.end(), *chosen) : choices.end();
    highlight = current == choices.end() ? 0 : static_cast<std::size_t>(current - choices.begin());
    first_visible = 0;
    typed_prefix.clear();
    // Has to precede scroll_into_view, which relies on the row count worked out here.
    compute_list_area();
    scroll_into_view(*highlight);
  } else {
    highlight.reset();
    list_area.reset();
  }
}

std::optional<OpenList> Dropdown::open_list() const {
  if (!open) {
    return std::nullopt;
  }
  OpenList list;
  if (highlight && *highlight < choices.size()) {
    // The highlight is saved as text, not as an index, so reopen_list can find it again in a list
    // whose options were reordered.
    list.highlighted = choices[*highlight];
  }
  list.first_visible = first_visible;
  return list;
}

bool Dropdown::reopen_list(const OpenList& list) {
  set_open(true);
  if (!open) {
    return false;
  }
  if (list.highlighted) {
    // If the saved option is gone, the highlight set by set_open stays.
    auto found = std::find(choices.begin(), choices.end(), *list.highlighted);
    if (found != choices.end()) {
      highlight = static_cast<std::size_t>(found - choices.begin());
    }
  }
  // The saved scroll position may be too large for the present list; compute_list_area limits it,
  // then the highlight is brought into view.
  first_visible = list.first_visible;
  compute_list_area();
  scroll_into_view(*highlight);
  return true;
}

void Dropdown::choose(std::size_t index) {
  if (!is_enabled() || index >= choices.size()) {
    return;
  }
  // Compared before the assignment, so picking the current option again closes the list without
  // emitting the action. The value is still written to its store.
  const bool changed = chosen != choices[index];
  chosen = choices[index];
  redraw = true;
  if (changed && emitter) {
    (void)emitter->emit(*chosen);
  }
  if (state) {
    // Remembering the generation of our own write keeps sync from treating it as a change made
    // elsewhere.
    if (auto generation = LocalState<std::string>::write(*state, *chosen)) {
      seen_generation = *generation;
    }
  } else if (key) {
    // No document is at hand during event handling, so the value waits here until sync writes it.
    pending = *chosen;
  }
  set_open(false);
}

// The list opens below the field, or above it when only there it fits (or
// has more room); it is shifted left to stay inside the window, and shows
// fewer rows, scrolled, where the window is short.
void Dropdown::compute_list_area() {
  if (!open) {
    return;
  }
  // Before the first layout nothing is known of the window: nothing limits.
  constexpr double far = 1e9;
  const Rect bounds = window.value_or(Rect{-far, -far, far, far});
  const double below = bounds.y1 - window_margin - (rect.y1 + list_gap);
  const double above = rect.y0 - list_gap - (bounds.y0 + window_margin);
  const std::size_t wanted = std::min(choices.size(), visible_rows);
  // Counts the whole rows that fit once the padding above and below is taken off. The test comes
  // first because a negative room must not be cast to an unsigned count.
  const auto fitting = [](double room) {
    return room > 2 * list_pad ? static_cast<std::size_t>((room - 2 * list_pad) / row_height) : std::size_t{0};
  };
  // Upward needs strictly more rows than below. With 5 wanted, 3 fitting below and 6 above, it
  // opens upward showing 5; with 3 on both sides it stays below and shows 3.
  const bool upward = fitting(below) < wanted && fitting(above) > fitting(below);
  // At least one row is shown whenever there is an option, even if the window has no room for it.
  shown_rows =
      std::max<std::size_t>(std::min(wanted, fitting(upward ? above : below)), std::min<std::size_t>(wanted, 1));
  const double height = static_cast<double>(shown_rows) * row_height + 2 * list_pad;
  const double width = std::min(std::max(rect.width(), list_width), std::max(bounds.width() - 2 * window_margin, 0.0));
  // The right edge is limited first and the left edge last, so the left margin wins in a narrow
  // window. In a window from 0 to 400, a 150-wide list for a field at 300 moves to 242.
  double x0 = std::min(rect.x0, bounds.x1 - window_margin - width);
  x0 = std::max(x0, bounds.x0 + window_margin);
  const double y0 = upward ? rect.y0 - list_gap - height : rect.y1 + list_gap;
  list_area = Rect{x0, y0, x0 + width, y0 + height};
  // The last scroll position that still fills the list: 10 options with 4 rows shown give 6.
  const std::size_t max_first = choices.size() > shown_rows ? choices.size() - shown_rows : 0;
  first_visible = std::min(first_visible, max_first);
}

std::optional<Rect> Dropdown::option_rect(std::size_t index) const {
  // Options scrolled out of the shown range have no rectangle, and neither has any option while
  // the list is closed.
  if (!list_area || index < first_visible || index >= first_visible + shown_rows || index >= choices.size()) {
    return std::nullopt;
  }
  double top = list_area->y0 + list_pad + static_cast<double>(index - first_visible) * row_height;
  return Rect{list_area->x0 + list_pad, top, list_area->x1 - list_pad, top + row_height};
}

std::optional<std::size_t> Dropdown::option_at(Point point) const {
  if (!list_area || !list_area->contains(point)) {
    return std::nullopt;
  }
  // The reverse of option_rect for the vertical position. The top padding gives a negative offset
  // and is rejected before the cast; the bottom padding falls past the last shown row. With
  // first_visible at 2, a point 2.5 rows down is option 4.
  double offset = point.y - list_area->y0 - list_pad;
  if (offset < 0.0) {
    return std::nullopt;
  }
  auto index = first_visible + static_cast<std::size_t>(offset / row_height);
  return index < choices.size() && index < first_visible + shown_rows ? std::optional(index) : std::nullopt;
}

void Dropdown::scroll_into_view(std::size_t index) {
  if (index < first_visible) {
    first_visible = index;
  } else if (index >= first_visible + shown_rows) {
    // Scrolls only as far as needed: with 5 rows shown from 0, option 7 makes the first row 3, so
    // rows 3 to 7 are visible.
    first_visible = index + 1 - shown_rows;
  }
}

void Dropdown::move_highlight(std::ptrdiff_t by) {
  if (choices.empty()) {
    return;
  }
  auto last = static_cast<std::ptrdiff_t>(choices.size()) - 1;
  auto at = highlight ? static_cast<std::ptrdiff_t>(*highlight) : 0;
  // Clamped at both ends without wrapping, which lets Home and End pass the whole option count as
  // the step.
  highlight = static_cast<std::size_t>(std::clamp(at + by, std::ptrdiff_t{0}, last));
  scroll_into_view(*highlight);
  redraw = true;
}

// An option that starts with the prefix comes first; else one with a word
// that does. Both searches go round from `start`.
bool Dropdown::highlight_first_match(std::string_view prefix, std::size_t start) {
  // The kind of match is the outer loop, so an option that begins with the prefix wins over a
  // nearer one that only has a matching word inside.
  for (auto matches : {starts_with_folded, has_word_starting_with}) {
    for (std::size_t i = 0; i < choices.size(); ++i) {
      // The remainder also handles a start just past the end: with 5 options, start 5 begins again
      // at 0.
      std::size_t index = (start + i) % choices.size();
      if (matches(choices[index], prefix)) {
        highlight = index;
        scroll_into_view(index);
        redraw = true;
        return true;
      }
    }
  }
  return false;
}

// Letters typed within a second of each other make one prefix ("fre" reaches
// French, "tokyo" Asia/Tokyo); a letter after a pause, or the same letter
// again, goes on to the next option that starts with it. White space before
// any letter (the Space that opened the list) starts nothing.
void Dropdown::jump_to_letter(std::string_view typed, std::optional<Instant> now) {
  if (typed.empty() || choices.empty()) {
    return;
  }
  // Without a time for this or the previous letter, each one starts a new prefix. A time earlier
  // than the last also breaks the sequence, and opening the list clears the old prefix.
  const bool going_on = now && typed_at && !typed_prefix.empty() && *now >= *typed_at &&
                        now->to_steady() - typed_at->to_steady() < typing_pause;
  if (!going_on && is_white_space(typed)) {
    return;
  }
  typed_at = now;
  const std::size_t current = highlight.value_or(0);
  std::string prefix = going_on ? typed_prefix + std::string(typed) : std::string(typed);
  if (going_on) {
    typed_prefix = prefix;
    // The search includes the highlighted option, so the highlight stays put as long as it still
    // matches the longer prefix.
    if (highlight_first_match(typed_prefix, current)) {
      return;
    }
    // The same letter again cycles through the options it starts.
    if (prefix.find_first_not_of(prefix.front()) != std::string::npos) {
      return;
    }
    // A repeated letter such as "ff" that matched nothing is cut back to "f", and the search below
    // moves on. A mixed prefix without a match has already returned, leaving the highlight alone
    // but keeping the prefix.
    prefix.resize(1);
  }
  typed_prefix = std::move(prefix);
  // Starting one past the highlight makes the letter advance; the search wraps, so a sole match is
  // found again.
  highlight_first_match(typed_prefix, highlight ? current + 1 : 0);
}

NodeId Dropdown::build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) {
  double widest = 0.0;
  for (const auto& option : choices) {
    widest = std::max(widest, context.text().measure(option, option_style()).width);
  }
  if (placeholder_text) {
    widest = std::max(widest, context.text().measure(*placeholder_text, option_style()).width);
  }
  // Room for the padding of both the list and its rows, plus the mark. A widest text of 80 gives
  // 80 + 32 + 24 = 136, which leaves exactly 80 for the text in draw_overlay.
  list_width = widest + 2 * (dropdown_pad_x + list_pad) + chevron_room;
  // The closed list is as wide as the text it shows; the open list holds the
  // widest option. A row's slot then widens only for a value it would cut.
  const std::string* shown = chosen ? &*chosen : (placeholder_text ? &*placeholder_text : nullptr);
  const double shown_width = shown != nullptr ? context.text().measure(*shown, option_style()).width : 0.0;
  // A shown text of 80 gives 80 + 24 + 24 = 128; one of 60 would give 108 and is raised to the
  // minimum of 120.
  double natural = std::max(shown_width + 2 * dropdown_pad_x + chevron_room, dropdown_min_width);
  LayoutStyle style;
  style.height = Dimension::points(height);
  style.min_width = Dimension::points(dropdown_min_width);
  node = measured_leaf_node(tree, registry, *this, style, [natural](MeasureContext& measure) {
    // A width already fixed by the parent wins over the natural one; the height does not vary.
    return Size{measure.known_width.value_or(natural), height};
  });
  return node;
}

void Dropdown::apply_layout(const LayoutTree& tree, NodeId node_id, double origin_x, double origin_y) {
  place(tree, node_id, origin_x, origin_y);
  // The root of the layout is the window.
  NodeId top = node_id;
  while (auto up = tree.parent(top)) {
    top = *up;
  }
  // A dropdown that is itself the root says nothing about the window, so the earlier bounds, if
  // any, are kept.
  if (auto whole = tree.layout(top); whole && top != node_id) {
    window = Rect{0.0, 0.0, whole->size.width, whole->size.height};
  }
  // An open list must follow the field when layout moves it or the window changes size.
  compute_list_area();
}

void Dropdown::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) {
  const Colors& c = theme.colors;
  RoundedRect shape{rect, theme.corner_radius};
  Color fill = (hovered || open) && is_enabled() ? c.pressed_surface : c.hover_surface;
  scene.fill(transform, shape, faded(fill));
  scene.stroke(StrokeStyle::with_width(1.0),
               transform,
               RoundedRect{rect.inset(0.5, 0.5), theme.corner_radius - 0.5},
               faded(open ? c.accent : c.border));
  draw_focus_ring(scene, transform, theme, paint, shape);

  bool showing_choice = chosen.has_value();
  const std::string* shown = showing_choice ? &*chosen : (placeholder_text ? &*placeholder_text : nullptr);
  if (shown != nullptr) {
    // Subtracts the same padding and arrow room that build_layout added, so a text that set the
    // natural width is not cut.
    TextStyle style = option_style_within(rect.width() - 2 * dropdown_pad_x - chevron_room);
    double y = rect.y0 + (rect.height() - text.line_height(dropdown_text_size)) / 2;
    text.set_transform(transform);
    text.draw_text(
        *shown, style, faded(showing_choice ? c.text_primary : c.text_muted), Point{rect.x0 + dropdown_pad_x, y});
  }
  Point arrow{rect.x1 - dropdown_pad_x - 4.5, (rect.y0 + rect.y1) / 2};
  scene.stroke(glyph_stroke(), transform, chevron(arrow, open), faded(c.text_secondary));
}

void Dropdown::draw_overlay(
    Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext&) {
  if (!open || !list_area) {
    return;
  }
  const Colors& c = theme.colors;
  Rect list = *list_area;
  double radius = theme.corner_radius;
  // The shadow is the list's box moved down by 4 and grown by 2 on each side, painted first so the
  // list covers its middle.
  scene.fill(transform, RoundedRect{list.translated(0, 4).inset(-2, -2), radius + 2}, Color{0, 0, 0, 0.35F});
  scene.fill(transform, RoundedRect{list, radius}, c.surface_raised);
  scene.stroke(StrokeStyle::with_width(1.0), transform, RoundedRect{list.inset(0.5, 0.5), radius - 0.5}, c.border);
  // Keeps the row highlights and the scroll thumb inside the rounded corners; the pop at the end
  // must match this push.
  scene.push_clip(transform, RoundedRect{list, radius});
  text.set_transform(transform);
  std::size_t end = std::min(choices.size(), first_visible + shown_rows);
  for (std::size_t i = first_visible; i < end; ++i) {
    Rect row = *option_rect(i);
    bool is_chosen = chosen && *chosen == choices[i];
    if (highlight && *highlight == i) {
      scene.fill(transform, RoundedRect{row, radius - 2}, c.hover_surface);
    }
    TextStyle style = option_style_within(row.width() - 2 * dropdown_pad_x - chevron_room);
    double y = row.y0 + (row.height() - text.line_height(dropdown_text_size)) / 2;
    text.draw_text(choices[i], style, is_chosen ? c.focus : c.text_primary, Point{row.x0 + dropdown_pad_x, y});
    if (is_chosen) {
      Point mark{row.x1 - dropdown_pad_x - 5.0, (row.y0 + row.y1) / 2};
      scene.stroke(glyph_stroke(), transform, check_mark(mark), c.focus);
    }
  }
  // A thumb appears only when some options are hidden. With 20 options, 5 shown and a track of
  // 100, it is 25 high, and it starts 50 down when first_visible is 10.
  if (choices.size() > shown_rows) {
    double share = static_cast<double>(shown_rows) / static_cast<double>(choices.size());
    double track = list.height() - 2 * list_pad;
    double top = list.y0 + list_pad + track * static_cast<double>(first_visible) / static_cast<double>(choices.size());
    Rect thumb{list.x1 - 6, top, list.x1 - 3, top + track * share};
    scene.fill(transform, RoundedRect{thumb, 1.5}, c.text_muted.with_alpha(0.5F));
  }
  scene.pop_clip();
}

// Pointer events while the list is open; the dropdown holds the pointer, so
// clicks elsewhere come here too and close it.
bool Dropdown::handle_open_pointer(const Event& event, EventContext& context) {
  auto at = logical_pointer_position(event, context);
  if (std::holds_alternative<Event::PointerMove>(event.value)) {
    if (at) {
      // Leaving the rows keeps the last highlight, so the keyboard can go on from there.
      if (auto row = option_at(*at); row && row != highlight) {
        highlight = row;
        redraw = true;
      }
    }
    return false;
  }
  if (const auto* scroll = std::get_if<Event::Scroll>(&event.value)) {
    if (at && list_area && list_area->contains(*at) && choices.size() > shown_rows) {
      double rows = scroll->delta_y / context.scale_factor() / row_height;
      // Rounds away from zero so that even a small movement scrolls a row: 0.2 rows becomes 1 and
      // -1.3 becomes -2.
      auto steps = static_cast<std::ptrdiff_t>(rows > 0 ? std::ceil(rows) : std::floor(rows));
      auto max_first = static_cast<std::ptrdiff_t>(choices.size() - shown_rows);
      first_visible = static_cast<std::size_t>(
          std::clamp(static_cast<std::ptrdiff_t>(first_visible) + steps, std::ptrdiff_t{0}, max_first));
      redraw = true;
    }
    // Scrolling is consumed even outside the list or when nothing can scroll, so it does not reach
    // other content while the list is open.
    return true;
  }
  const auto* button = std::get_if<Event::PointerButtonChange>(&event.value);
  if (button == nullptr || button->button != PointerButton::Primary) {
    return false;
  }
  std::optional<std::size_t> row = at ? option_at(*at) : std::nullopt;
  bool on_field = at && rect.contains(*at);
  if (button->pressed) {
    // Remembers the row under the press; the release chooses only if it lands on the same row, so
    // dragging to another row cancels the choice.
    armed = row;
    pressed = on_field;
    if (!row && !on_field) {
      set_open(false);
    }
  } else {
    if (row && armed == row) {
      choose(*row);
    } else if (pressed && on_field) {
      set_open(false);
    }
    // Cleared on each primary release, so an old press cannot pair with a later one.
    armed.reset();
    pressed = false;
  }
  return true;
}

void Dropdown::handle_event(const Event& event, EventContext& context) {
  // Comparing the value before and after covers pointer and keyboard choices alike, and reports a
  // change only when the choice really differs.
  const std::optional<std::string> before = chosen;
  handle_input(event, context);
  if (chosen != before) {
    context.mark_changed();
  }
}

void Dropdown::handle_input(const Event& event, EventContext& context) {
  track_hover(event, context);
  if (open) {
    if (handle_open_pointer(event, context)) {
      context.set_handled();
      return;
    }
  } else if (auto step = follow_press(event, context, is_enabled()); step != PressStep::not_a_button) {
    if (step == PressStep::clicked) {
      // Opening waits for the release, so the click that opens the list cannot also pick a row in
      // it.
      set_open(true);
    }
    return;
  }
  // Keys and typed text count only with focus, whereas the pointer handling above works without
  // it.
  if (!focused) {
    return;
  }
  if (const auto* key_press = std::get_if<Event::KeyPress>(&event.value)) {
    if (handle_key(*key_press)) {
      context.set_handled();
    }
  } else if (const auto* typed = std::get_if<Event::TextInput>(&event.value); typed && open) {
    jump_to_letter(typed->text, context.now());
    context.set_handled();
  }
}

bool Dropdown::handle_key(const Event::KeyPress& key_press) {
  if (!open) {
    switch (key_press.key) {
    case KeyCode::Enter:
    case KeyCode::Space:
    case KeyCode::ArrowDown:
    case KeyCode::ArrowUp:
      // A key held down does not open the list again, for instance after Enter has just chosen and
      // closed it.
      if (key_press.repeat) {
        return false;
      }
      set_open(true);
      // Opening can be refused, so the key counts as handled only if the list really opened.
      return open;
    default:
      return false;
    }
  }
  switch (key_press.key) {
  case KeyCode::ArrowDown:
    move_highlight(1);
    return true;
  case KeyCode::ArrowUp:
    move_highlight(-1);
    return true;
  case KeyCode::PageDown:
    move_highlight(static_cast<std::ptrdiff_t>(shown_rows));
    return true;
  case KeyCode::PageUp:
    move_highlight(-static_cast<std::ptrdiff_t>(shown_rows));
    return true;
  case KeyCode::Home:
    move_highlight(-static_cast<std::ptrdiff_t>(choices.size()));
    return true;
  case KeyCode::End:
    move_highlight(static_cast<std::ptrdiff_t>(choices.size()));
    return true;
  case KeyCode::Enter:
  case KeyCode::Space:
    // Ignoring repeats keeps the key press that opened the list from choosing at once while it is
    // still held.
    if (!key_press.repeat && highlight) {
      choose(*highlight);
    }
    return true;
  case KeyCode::Escape:
    set_open(false);
    return true;
  case KeyCode::Tab:
    set_open(false);
    // Tab closes the list but is reported as unhandled, leaving it free for moving the focus.
    return false;
  default:
    return false;
  }
}

void Dropdown::sync(StateDocument& document, SyncContext& context) {
  if (state) {
    auto [value, generation] = LocalState<std::string>::read(*state);
    // The generation is compared instead of the text, so an unchanged state costs no redraw.
    if (generation != seen_generation) {
      seen_generation = generation;
      chosen = value.empty() ? std::nullopt : std::optional<std::string>(std::move(value));
      redraw = true;
    }
    return;
  }
  if (!key) {
    return;
  }
  // A waiting choice is written before anything is read; otherwise the older stored value would
  // replace what the user just picked.
  if (pending) {
    write_text(document, *key, *pending);
    pending.reset();
    context.request_follow_up();
    return;
  }
  // A missing or unreadable value leaves the current choice alone. A stored text is taken even if
  // it is not among the options.
  if (auto stored = read_text(document, *key); stored && stored != chosen) {
    chosen = std::move(*stored);
    redraw = true;
  }
}

void Dropdown::set_focus(bool on) {
  ControlWidget::set_focus(on);
  // Without focus the open list would no longer get keys, so it closes.
  if (!on) {
    set_open(false);
  }
}

std::optional<AccessibilityRecord> Dropdown::accessibility() const {
  AccessibilityRecord record = base_record(accessibility_role::combo_box);
  // A bound dropdown is already identified by the action address from base_record; only an unbound
  // one gets the widget id.
  if (!bound) {
    record.with_id(*id());
  }
  if (placeholder_text) {
    record.with_description(*placeholder_text);
  }
  if (chosen) {
    record.with_value(*chosen);
  }
  return record;
}

std::optional<kavo_actions::ControlInvocation> Dropdown::take_control_invocation() {
  return emitter ? emitter->take() : std::nullopt;
}

bool Dropdown::perform_action(const WidgetAction& action, InvocationContext) {
  if (!is_enabled()) {
    return false;
  }
  if (action.is_activate()) {
    set_open(!open);
    return true;
  }
  if (const auto* set = std::get_if<WidgetAction::SetValue>(&action.value)) {
    // The text must equal an option exactly, including case, unlike the search by typing. An
    // unknown text is refused and changes nothing.
    auto found = std::find(choices.begin(), choices.end(), set->text);
    if (found != choices.end()) {
      choose(static_cast<std::size_t>(found - choices.begin()));
      return true;
    }
  }
  return false;
}

} // namespace kavo_ui
