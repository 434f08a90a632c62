#include <kavo_ui/runtime.hpp>

#include "focus_place.hpp"
#include "open_list_keeper.hpp"
#include "press_guard.hpp"
#include "tree_walk.hpp"
#include "unasked_page_hold.hpp"

#include <file_writer/file_writer.hpp>
#include <logging/log.hpp>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavo_ui {

namespace {

constexpr std::string_view frame_loop_log_target = "kavo_ui";
constexpr std::string_view frame_loop_log_module = "kavo_ui::frame_loop";

// Widgets gone in one frame that count as a page left behind (a closed list
// or a removed row drops a few).
constexpr std::size_t dropped_page_widgets = 64;

// A surface reporting a scale factor that is not a positive number is taken
// as unscaled rather than dividing by it.
double usable_scale(double scale_factor) {
  return scale_factor > 0.0 && std::isfinite(scale_factor) ? scale_factor : 1.0;
}

// The UI and text scale a look asks for, as the window applies it: a stored
// 40 would make the window unusable from its first frame. What is stored is
// left as it is.
constexpr float smallest_applied_scale = 0.5F;
constexpr float largest_applied_scale = 3.0F;

float applied_scale(float asked) {
  if (!std::isfinite(asked) || asked <= 0.0F) {
    return 1.0F;
  }
  return std::clamp(asked, smallest_applied_scale, largest_applied_scale);
}

bool is_primary(const Event::PointerButtonChange& change) {
  return change.button == PointerButton::Primary;
}

// How long after an agent's request was carried out a change of the control
// under the pointer is taken as its doing: the frames that show its change.
constexpr std::chrono::milliseconds agent_change_window{1000};

bool is_typing(const Event& event) {
  return std::holds_alternative<Event::KeyPress>(event.value) || std::holds_alternative<Event::TextInput>(event.value);
}

// What the person does, not what merely passes over the window.
bool is_person_input(const Event& event) {
  if (const auto* button = std::get_if<Event::PointerButtonChange>(&event.value)) {
    return button->pressed;
  }
  return is_typing(event) || std::holds_alternative<Event::Scroll>(event.value);
}

std::optional<Instant> latest(std::optional<Instant> known, Instant at) {
  return known ? std::max(*known, at) : at;
}

// Ctrl+Q and Ctrl+W close the window as its close button does.
bool is_close_chord(const Event::KeyPress& key) {
  if (key.key != KeyCode::Character || !key.modifiers.control || key.modifiers.shift || key.modifiers.alt ||
      key.modifiers.super) {
    return false;
  }
  return key.text == "q" || key.text == "w";
}

} // namespace

// Reaches the loop from any thread. The loop detaches it before it goes, so
// a worker that still holds it wakes nobody.
class FrameLoop::LoopWaker final : public Waker, public std::enable_shared_from_this<LoopWaker> {
public:
  explicit LoopWaker(Surface& surface) : surface(&surface) {}

  bool authorize_publication() override { return !refusing.load(); }
  // The hold keeps the waker: the loop may be gone when the work ends.
  WorkHold hold_work() override {
    work.fetch_add(1);
    return WorkHold(nullptr, [self = shared_from_this()](const void*) {
      self->work.fetch_sub(1);
      self->wake();
    });
  }
  WorkHold hold_finishing_work() override {
    finishing.fetch_add(1);
    return WorkHold(nullptr,
                    [self = shared_from_this(), work = hold_work()](const void*) { self->finishing.fetch_sub(1); });
  }
  void wake() override {
    woken.store(true);
    std::lock_guard guard(lock);
    if (surface != nullptr) {
      surface->wake();
    }
  }
  void detach() {
    std::lock_guard guard(lock);
    surface = nullptr;
  }

  std::atomic<bool> woken{false};
  std::atomic<bool> refusing{false};
  std::atomic<std::size_t> work{0};
  // Of that work, what a closing window waits for as for its writes.
  std::atomic<std::size_t> finishing{0};

private:
  std::mutex lock;
  Surface* surface;
};

FrameLoop::FrameLoop(std::unique_ptr<Widget> root,
                     std::unique_ptr<App> app,
                     Surface& surface,
                     TextMeasurer& measurer,
                     const Clock& clock,
                     FrameLoopOptions options)
    : waker(std::make_shared<LoopWaker>(surface)), surface_(&surface), measurer(&measurer), scaled_text(measurer),
      clock_(&clock), options(std::move(options)), app_(std::move(app)),
      road_(std::make_unique<RecordingInvocationRoad>()), frame_theme(this->options.theme), look(this->options.look),
      root_(std::move(root)) {
  press_guard = std::make_unique<PressGuard>();
  unasked_hold = std::make_unique<UnaskedPageHold>();
  open_lists = std::make_unique<OpenListKeeper>();
  previous_waker = install_running_loop_waker(waker);
  if (this->options.follow_stored_look) {
    if (auto stored = stored_look_reader.take_changed()) {
      look = std::move(stored);
    }
  }
  apply_look();
}

double FrameLoop::scale_factor() const {
  return usable_scale(surface_->size().scale_factor) * frame_ui_scale;
}

FrameLoop::~FrameLoop() {
  waker->detach();
  if (running_loop_waker() == waker) {
    install_running_loop_waker(previous_waker);
  }
}

// A press, a key or typed text starts a new run of follow-up frames, as a
// wake does in run_frame: the limit stops a tree that keeps changing by
// itself, not the frames that carry out a click (a pane that rebuilds its
// content on every layout never settles). Pointer moves and scrolling come
// too often to do so.
void FrameLoop::queue_event(Event event) {
  if (!std::holds_alternative<Event::PointerMove>(event.value) && !std::holds_alternative<Event::Scroll>(event.value)) {
    follow_ups_in_row = 0;
  }
  queued.push_back(std::move(event));
}

void FrameLoop::post(std::function<void(FrameLoop&)> task) {
  {
    std::lock_guard guard(task_lock);
    tasks.push_back(std::move(task));
  }
  waker->wake();
}

void FrameLoop::wake() {
  waker->wake();
}

void FrameLoop::request_frame() {
  follow_up = true;
}

void FrameLoop::refuse_publications(bool refuse) {
  waker->refusing.store(refuse);
}

void FrameLoop::set_invocation_road(std::unique_ptr<InvocationRoad> road) {
  if (road != nullptr) {
    road_ = std::move(road);
  }
}

bool FrameLoop::frame_due() const {
  if (closed()) {
    return false;
  }
  return stats_.frames == 0 || follow_up || waker->woken.load() || !queued.empty() || clock_->now() >= next_deadline;
}

Instant FrameLoop::next_frame_time() const {
  return frame_due() ? clock_->now() : next_deadline;
}

bool FrameLoop::run_frame_if_due() {
  if (closed()) {
    return sync_finishing_work();
  }
  if (!frame_due()) {
    return false;
  }
  run_frame();
  return true;
}

// A change the window took may still be on its way after the close (its
// writes landing, then the step that follows them): each wake lets the tree
// carry it on, within the writes' patience. Nothing is drawn.
bool FrameLoop::sync_finishing_work() {
  if (!waker->woken.exchange(false) || waker->finishing.load() == 0 ||
      clock_->now() >= closed_at->after(options.writes_patience)) {
    return false;
  }
  SyncContext context(clock_->now());
  root_->sync(document_, context);
  return true;
}

void FrameLoop::run() {
  while (true) {
    run_frame_if_due();
    if (run_ended()) {
      return;
    }
    if (release_wanted && !frame_due()) {
      release_wanted = false;
      // A page's widgets, layouts and texts were freed in scattered places:
      // the allocator keeps such holes resident until asked.
      malloc_trim(0);
    }
    // Once closed, only the end of the work (its holds and each write wake
    // the loop) or the end of a patience is waited for.
    Instant until = closed() ? closing_deadline() : next_frame_time();
    SurfaceInput input = surface_->wait(until);
    if (closed()) {
      continue;
    }
    for (auto& event : input.events) {
      queue_event(std::move(event));
    }
    if (input.resized) {
      request_frame();
    }
    if (input.close_requested) {
      request_close(input.close_requested_at);
    }
  }
}

// From now: the input still queued was aimed at the page the person saw.
void FrameLoop::note_page_replaced_unasked() {
  page_replaced_unguarded = true;
  unasked_hold->page_came(clock_->now(), logical_pointer(), UnaskedPageHold::Holds::presses_and_keys);
}

void FrameLoop::note_agent_acted() {
  agent_acted_at = clock_->now();
}

void FrameLoop::request_close(std::optional<Instant> asked_at) {
  close_wanted = true;
  close_now(asked_at);
}

void FrameLoop::on_close(std::function<void()> hook) {
  close_hooks.push_back(std::move(hook));
}

std::size_t FrameLoop::running_work() const {
  return waker->work.load();
}

bool FrameLoop::run_ended() const {
  if (!closed()) {
    return false;
  }
  const Instant now = clock_->now();
  if (running_work() == 0 || now >= closed_at->after(options.writes_patience)) {
    return true;
  }
  // Work that only computes is not waited for beyond the close patience;
  // the writes of what the window took are, and what it still carries out.
  return now >= closed_at->after(options.close_patience) && !file_writer::busy() && waker->finishing.load() == 0;
}

Instant FrameLoop::closing_deadline() const {
  const Instant workers_given_up = closed_at->after(options.close_patience);
  return clock_->now() < workers_given_up ? workers_given_up : closed_at->after(options.writes_patience);
}

void FrameLoop::close_now(std::optional<Instant> asked_at) {
  if (closed()) {
    return;
  }
  // Closing is measured from when it was asked, not from the end of the
  // frame that ran then.
  closed_at = std::min(clock_->now(), asked_at.value_or(clock_->now()));
  // Input that came with the window manager's close was aimed at the page
  // the person saw: it is taken as the next frame would have taken it.
  const Instant now = clock_->now();
  for (const auto& event : std::exchange(queued, {})) {
    deliver(event, now);
  }
  commit_pending();
  collect_invocations();
  surface_->close();
  for (auto& hook : std::exchange(close_hooks, {})) {
    hook();
  }
  commands_stopped.emplace();
  carry_out_what_was_taken();
}

// What the window took is kept: values in the document the shown pane has
// not taken yet (a person's last edit, a control's change) and what the road
// still holds (an agent's set-setting waiting for its turn or its pane) are
// taken by syncs with their pane shown, so their writes are queued before
// the writer is let finish. Nothing is drawn and nobody is answered.
void FrameLoop::carry_out_what_was_taken() {
  for (std::size_t syncs = 0; syncs < options.closing_sync_limit; ++syncs) {
    SyncContext context(clock_->now());
    root_->sync(document_, context);
    input_before_sync = false;
    sync_left_edits = context.follow_up_requested();
    if (!road_->after_closing_sync(*this) || clock_->now() >= closed_at->after(options.closing_syncs_patience)) {
      return;
    }
  }
}

void FrameLoop::run_frame() {
  if (closed()) {
    return;
  }
  Instant frame_time = clock_->now();
  // A worker's wake brings news from outside, as input does: the frames that
  // follow it (an ended operation's notice, a page built from its result)
  // must run even when the frames before it used up their follow-ups.
  if (waker->woken.exchange(false)) {
    follow_ups_in_row = 0;
  }
  follow_up = false;

  scrolled = false;
  std::vector<Event> events = std::exchange(queued, {});
  for (const auto& event : events) {
    deliver(event, frame_time);
  }
  // Before the sync, which may build the page anew without that control.
  note_focus_place(false);
  open_lists->note(*root_, last_mark);
  input_before_sync = !events.empty();
  run_posted_tasks();

  if (stats_.frames == 0) {
    root_->set_interaction_environment(InteractionEnvironment{});
  }
  auto before = widget_set();
  // Before the sync, in which the widgets still on the page tell so.
  screen_time.begin_frame(frame_time);
  SyncContext sync_context(frame_time);
  sync_context.screen_time = &screen_time;
  root_->sync(document_, sync_context);
  follow_up = follow_up || sync_context.follow_up_requested();
  page_opened = sync_context.page_opened_by_person();
  input_before_sync = false;
  sync_left_edits = sync_context.follow_up_requested();
  collect_invocations();

  resolve_theme();
  SurfaceSize size = surface_->size();
  size.scale_factor = scale_factor();
  Size logical{size.width / size.scale_factor, size.height / size.scale_factor};
  lay_out(logical);
  guard_presses(frame_time, logical);
  follow_pointer_after_scroll();
  draw_frame(logical);

  stats_.frames += 1;
  surface_->present(scene_, FrameInfo{size, frame_theme.colors.background, stats_.frames});
  road_->after_frame(*this);
  schedule(frame_time, before);
  if (close_wanted) {
    close_now(frame_time);
  }
}

// Not every frame: an answer may build a whole section.
void FrameLoop::refresh_availability() {
  if (auto context = road_->availability(*this)) {
    root_->refresh_control_action_availability(*context);
  }
}

void FrameLoop::end_interaction() {
  InteractionEnvironment environment;
  environment.bytes[0] = 0x01;
  root_->set_interaction_environment(environment);
  commit_pending();
}

void FrameLoop::commit_pending() {
  if (root_->needs_commit()) {
    root_->on_commit();
  }
}

void FrameLoop::run_posted_tasks() {
  std::vector<std::function<void(FrameLoop&)>> ready;
  {
    std::lock_guard guard(task_lock);
    ready.swap(tasks);
  }
  if (!ready.empty()) {
    follow_ups_in_row = 0;
  }
  for (auto& task : ready) {
    task(*this);
  }
}

void FrameLoop::collect_invocations() {
  for (std::size_t taken = 0; taken < options.invocations_per_frame; ++taken) {
    auto invocation = root_->take_control_invocation();
    if (!invocation) {
      return;
    }
    stats_.invocations += 1;
    road_->submit(std::move(*invocation), *this);
  }
  // More were queued than one frame takes: the rest go in the next frame.
  follow_up = true;
}

// The first theme override of the tree (a preferences pane previewing its
// look) decides the theme and the scales of the frame; once that widget is
// gone, the last look it answered stays until settings.json changes.
void FrameLoop::resolve_theme() {
  bool answered = false;
  for (const Widget* w : tree::all_widgets(*root_)) {
    if (auto found = w->theme_override()) {
      look = std::move(found);
      answered = true;
      break;
    }
  }
  if (!answered && options.follow_stored_look) {
    if (auto stored = stored_look_reader.take_changed()) {
      look = std::move(stored);
    }
  }
  apply_look();
}

void FrameLoop::apply_look() {
  if (!look) {
    frame_theme = options.theme;
    frame_ui_scale = 1.0F;
    scaled_text.set_text_scale(1.0);
    return;
  }
  frame_ui_scale = applied_scale(look->ui_scale);
  const float text_scale = applied_scale(look->text_scale);
  Theme base = look->high_contrast ? Theme::high_contrast() : look->theme != nullptr ? *look->theme : options.theme;
  base.reduced_motion = base.reduced_motion || look->reduce_motion;
  frame_theme = base.with_ui_scale(frame_ui_scale).with_text_scale(text_scale);
  scaled_text.set_text_scale(text_scale);
}

void FrameLoop::lay_out(Size logical) {
  tree.clear();
  registry.clear();
  // The loop draws the whole tree at the UI scale (the logical size is
  // already divided by it): the tree has no scale of its own left to apply,
  // or a sidebar that widens itself with the scale would be scaled twice.
  LayoutContext context(1.0F, scaled_text);
  open_lists->note(*root_, last_mark);
  NodeId node = root_->build_layout(tree, context, registry);
  // Between building and placing: a control focused here has not been laid
  // out yet, which tells it the focus was kept, not moved by the keyboard.
  keep_focus();
  auto computed = tree.compute_layout(node, logical, scaled_text, 1.0F);
  if (!computed) {
    stats_.layout_failures += 1;
    logging::warn_target(
        frame_loop_log_target, frame_loop_log_module, "layout failed", {{"error", computed.error().display()}});
  }
  root_->apply_layout(tree, node, 0.0, 0.0);
  // Once placed, so the list opens where its control now stands.
  open_lists->keep(*root_, last_mark);
}

// After the layout: where the controls now are. What the person moved
// themselves (a wheel scroll, a resized window, a page they opened) they
// watch change and aim at anew.
void FrameLoop::guard_presses(Instant frame_time, Size logical) {
  press_guard->record(*root_, frame_time);
  if (std::exchange(page_replaced_unguarded, false)) {
    press_guard->replaced_unasked();
  }
  hold_presses_after_agent_change(frame_time);
  bool resized = laid_out_size && *laid_out_size != logical;
  laid_out_size = logical;
  if (page_opened) {
    // A page the person opened themselves is the one they aim at.
    unasked_hold->person_opened_page();
  }
  if (scrolled || resized || std::exchange(page_opened, false)) {
    press_guard->settle();
  }
}

void FrameLoop::hold_presses_after_agent_change(Instant frame_time) {
  const std::optional<Point> pointer = logical_pointer();
  const std::uint64_t occupant = pointer ? press_guard->occupant_at(*pointer) : 0;
  const bool changed_under_still_pointer =
      pointer && occupant_pointer && *pointer == *occupant_pointer && occupant != occupant_under_pointer;
  occupant_under_pointer = occupant;
  occupant_pointer = pointer;
  if (!changed_under_still_pointer || !agent_acted_at || frame_time >= agent_acted_at->after(agent_change_window)) {
    return;
  }
  // What the person did since may have brought the change.
  if (person_input && *person_input >= *agent_acted_at) {
    return;
  }
  unasked_hold->page_came(frame_time, pointer, UnaskedPageHold::Holds::presses);
}

void FrameLoop::draw_frame(Size logical) {
  scene_.clear();
  TextRenderer text(scene_, scaled_text);
  PaintContext paint;
  paint.focus_visible = focus_visible;
  paint.screen_time = &screen_time;
  root_->draw_with_presence(scene_, Affine::identity(), text, frame_theme, paint);
  root_->draw_overlay(scene_, Affine::identity(), text, frame_theme, paint);
  road_->draw_overlay(*this, scene_, text, frame_theme, logical);
  root_->mark_drawn();
}

// The focused control is remembered by its identity, not its address: a
// page built anew hands the focus to the control of the same identity,
// wherever it now stands, also while it is disabled (its change runs, or it
// can do no more where it now stands): it keeps the focus and takes no key,
// and Tab goes on from it. While the keyboard is in use, a page built
// without it hands the focus to the control that took its place (the
// confirmation of a two-step button), else to its neighbour ("Make
// default" gone once done, a removed row), which gives it on to a control
// that comes in the gone one's place a frame later, unless the person acted
// meanwhile. After a click the person aims with the pointer, and an unseen
// focus on what just appeared would let a stray key act on it: the focus
// waits for the control, until the person puts it elsewhere.
void FrameLoop::keep_focus() {
  tree::Path focused = tree::focused_path(*root_);
  if (!focused.empty()) {
    focused_control = tree::identity_of(*focused.back());
    hand_focus_from_neighbour();
    return;
  }
  if (!focused_control) {
    return;
  }
  Widget* found = tree::find_control(*root_, *focused_control);
  if (found == nullptr && focus_visible && place_of_focused_control()) {
    const tree::Successor next = tree::successor_of(*root_, *focus_place);
    found = next.widget;
    if (found != nullptr && !next.in_place && found->is_focusable()) {
      neighbour_of_gone = std::make_unique<FocusPlace>(*focus_place);
      neighbour_given = tree::identity_of(*found);
    }
  }
  if (found != nullptr && found->is_focusable()) {
    tree::focus_widget(*root_, found);
    // The control the focus is on now, should it go in turn.
    focused_control = tree::identity_of(*found);
  }
}

void FrameLoop::hand_focus_from_neighbour() {
  if (!neighbour_of_gone) {
    return;
  }
  if (focused_control != neighbour_given) {
    neighbour_of_gone.reset();
    return;
  }
  Widget* replaced = tree::replacement_of(*root_, *neighbour_of_gone);
  if (replaced == nullptr || !replaced->is_focusable()) {
    return;
  }
  neighbour_of_gone.reset();
  tree::focus_widget(*root_, replaced);
  focused_control = tree::identity_of(*replaced);
}

void FrameLoop::note_focus_place(bool anew) {
  tree::Path focused = tree::focused_path(*root_);
  if (focused.empty()) {
    return;
  }
  if (anew || !focus_place || focus_place->control != tree::identity_of(*focused.back())) {
    focus_place = std::make_unique<FocusPlace>(tree::focus_place(*root_, *focused.back()));
  }
}

bool FrameLoop::place_of_focused_control() const {
  return focused_control && focus_place && focus_place->control == *focused_control;
}

// Where Tab goes on from while the focus waits for a control: the control
// itself, else the one standing where it stood.
const Widget* FrameLoop::waiting_focus() {
  if (!focused_control || !tree::focused_path(*root_).empty()) {
    return nullptr;
  }
  if (Widget* found = tree::find_control(*root_, *focused_control)) {
    return found;
  }
  return place_of_focused_control() ? tree::control_at(*root_, *focus_place) : nullptr;
}

std::optional<Point> FrameLoop::logical_pointer() const {
  if (!pointer_at) {
    return std::nullopt;
  }
  const double scale = scale_factor();
  return Point{pointer_at->x / scale, pointer_at->y / scale};
}

void FrameLoop::follow_pointer_after_scroll() {
  if (!std::exchange(scrolled, false) || !pointer_at || captured_route) {
    return;
  }
  deliver_pointer(Event{Event::PointerMove{*pointer_at}}, scale_factor());
}

// Sorted, to compare as sets.
std::vector<std::uint64_t> FrameLoop::widget_set() {
  std::vector<std::uint64_t> marks;
  for (const Widget* widget : tree::all_widgets(*root_)) {
    if (widget->loop_mark() == 0) {
      widget->set_loop_mark(++last_mark);
    }
    marks.push_back(widget->loop_mark());
  }
  std::sort(marks.begin(), marks.end());
  return marks;
}

void FrameLoop::schedule(Instant frame_time, const std::vector<std::uint64_t>& before) {
  // Widgets that appeared during this frame may not have synced yet, and a
  // tree whose structure changed wants laying out again: both get another
  // frame, but never endlessly.
  bool structure_changed = root_->take_structure_dirty();
  auto after = widget_set();
  bool new_widgets = !std::includes(before.begin(), before.end(), after.begin(), after.end());
  if (new_widgets) {
    // The controls around the focused one may have changed.
    note_focus_place(true);
  }
  // Since the last frame, not only during this one: a click or an agent's
  // request may have replaced the page before this frame's sync.
  std::vector<std::uint64_t> kept;
  std::set_intersection(last_widgets.begin(), last_widgets.end(), after.begin(), after.end(), std::back_inserter(kept));
  release_wanted = release_wanted || last_widgets.size() - kept.size() >= dropped_page_widgets;
  if (road_->take_operation_ended() || structure_changed || new_widgets) {
    refresh_availability();
  }
  if (follow_up || structure_changed || new_widgets) {
    follow_ups_in_row += 1;
    follow_up = follow_ups_in_row <= options.follow_up_limit;
  } else {
    follow_ups_in_row = 0;
  }
  if (new_widgets && follow_up && pointer_at && !captured_route && queued.empty()) {
    // Nothing moved, but what is under the pointer may be new; within the
    // follow-up limit, so a tree that never settles still stops.
    queued.push_back(Event{Event::PointerMove{*pointer_at}});
  }

  animating = root_->needs_animation_frame();
  Instant soonest = frame_time.after(options.animation_interval);
  Instant deadline = frame_time.after(options.tick);
  if (animating) {
    deadline = std::min(deadline, soonest);
  }
  if (root_->needs_idle_sync()) {
    deadline = std::min(deadline, frame_time.after(options.idle_sync_interval));
  }
  for (auto wanted : {root_->next_wake_deadline(), road_->next_wake_deadline(), screen_time.next_wake()}) {
    if (wanted) {
      // A deadline already past would make every check due: one frame per
      // animation interval at most.
      deadline = std::min(deadline, *wanted > frame_time ? *wanted : soonest);
    }
  }
  next_deadline = deadline;
  last_widgets = std::move(after);
}

void FrameLoop::note_person_input(const Event& event) {
  if (!is_person_input(event)) {
    return;
  }
  // Where the person is at work now, the focus is theirs.
  neighbour_of_gone.reset();
  if (!person_input || event_time >= person_input->after(person_pause)) {
    work_since = event_time;
  }
  person_input = latest(person_input, event_time);
  if (is_typing(event)) {
    person_typed = latest(person_typed, event_time);
  }
}

void FrameLoop::deliver(const Event& event, Instant frame_time) {
  stats_.events += 1;
  // Never later than the frame that takes it: a surface's clock may run a
  // little ahead of the loop's.
  event_time = event.time ? std::min(*event.time, frame_time) : frame_time;
  if (is_person_input(event)) {
    unasked_hold->person_acted(event_time, person_input);
  }
  note_person_input(event);
  // The scale the frame on screen was drawn with.
  double scale = scale_factor();
  if (event.position()) {
    deliver_pointer(event, scale);
  } else if (const auto* focus = std::get_if<Event::WindowFocus>(&event.value)) {
    if (!focus->focused) {
      // The button release may never come to a window without focus.
      captured_route.reset();
    }
    EventContext context(scale);
    root_->handle_event(event, context);
    finish_delivery(context);
    if (!focus->focused) {
      end_interaction();
    }
  } else {
    deliver_keyboard(event, scale);
  }
}

void FrameLoop::deliver_pointer(const Event& event, double scale) {
  Point position = *event.position();
  Point logical{position.x / scale, position.y / scale};
  pointer_at = std::isfinite(position.x) && std::isfinite(position.y) ? std::optional(position) : std::nullopt;
  bool is_move = std::holds_alternative<Event::PointerMove>(event.value);
  if (is_move) {
    unasked_hold->pointer_moved(logical_pointer(), event_time);
  }
  EventContext context(scale);
  context.set_time(event_time);
  tree::Path hit = tree::hit_path(*root_, logical);
  std::vector<const Widget*> route;
  bool by_capture = false;
  if (captured_route) {
    route = *captured_route;
    by_capture = true;
  } else if (auto wanting = tree::capture_wanting_path(*root_); !wanting.empty()) {
    route = tree::as_route(wanting);
    by_capture = true;
  } else {
    route = tree::as_route(hit);
  }

  const auto* button = std::get_if<Event::PointerButtonChange>(&event.value);
  if (button != nullptr && is_primary(*button) && swallows(*button, logical, by_capture)) {
    return;
  }
  if (button != nullptr && button->pressed && is_primary(*button) && !by_capture) {
    auto focusable =
        std::find_if(hit.rbegin(), hit.rend(), [](Widget* w) { return w->is_focusable() && w->is_enabled(); });
    Widget* target = focusable == hit.rend() ? nullptr : *focusable;
    tree::focus_widget(*root_, target);
    focused_control = target != nullptr ? std::optional(tree::identity_of(*target)) : std::nullopt;
    focus_visible = false;
  }

  std::vector<const Widget*> target = route;
  if (is_move) {
    // The widgets the pointer was over hear this move too, to end their hover.
    for (const Widget* w : hover_route) {
      if (std::find(route.begin(), route.end(), w) == route.end()) {
        route.push_back(w);
      }
    }
    hover_route = target;
  }
  context.set_route(std::move(route));
  root_->handle_event(event, context);
  scrolled = scrolled || std::holds_alternative<Event::Scroll>(event.value);

  if (button != nullptr && is_primary(*button)) {
    if (button->pressed && context.pointer_capture_requested() && !captured_route) {
      captured_route = std::move(target);
    } else if (!button->pressed) {
      captured_route.reset();
    }
  }
  finish_delivery(context);
  if (is_move) {
    update_cursor(logical);
  }
}

// A primary press that the guard does not admit goes nowhere: no control
// takes it, shows it pressed or takes the focus; its release goes with it.
// A widget holding the pointer (an open list) takes every press itself.
bool FrameLoop::swallows(const Event::PointerButtonChange& button, Point logical, bool by_capture) {
  if (button.pressed) {
    press_swallowed =
        !by_capture && (unasked_hold->holds_press(event_time) || !press_guard->admits(logical, event_time));
    return press_swallowed;
  }
  return std::exchange(press_swallowed, false);
}

bool FrameLoop::drops_key(const Event& event) {
  return is_typing(event) && unasked_hold->holds_key(event_time);
}

void FrameLoop::deliver_keyboard(const Event& event, double scale) {
  if (drops_key(event)) {
    // Closing speaks to the window, not to the page that came unasked.
    if (const auto* key = std::get_if<Event::KeyPress>(&event.value); key != nullptr && is_close_chord(*key)) {
      close_wanted = true;
    }
    return;
  }
  EventContext context(scale);
  context.set_time(event_time);
  context.set_clipboard(surface_->clipboard());
  tree::Path focused = tree::focused_path(*root_);
  context.set_route(focused.empty() ? std::vector<const Widget*>{root_.get()} : tree::as_route(focused));
  root_->handle_event(event, context);
  const auto* key = std::get_if<Event::KeyPress>(&event.value);
  if (key != nullptr) {
    focus_visible = true;
  }
  if (key != nullptr && key->key == KeyCode::Tab && !context.is_handled()) {
    tree::move_focus(*root_, key->modifiers.shift, waiting_focus());
  }
  // A control that takes the chord itself (a shortcut being recorded) keeps it.
  if (key != nullptr && is_close_chord(*key) && !context.is_handled()) {
    close_wanted = true;
  }
  finish_delivery(context);
}

void FrameLoop::finish_delivery(const EventContext& context) {
  auto node = context.focus_request();
  if (!node) {
    return;
  }
  Widget* target = registry.widget(*node);
  // The registry is from the last layout; only a widget still in the tree
  // may take the focus.
  if (target != nullptr && !tree::path_to(*root_, target).empty()) {
    tree::focus_widget(*root_, target);
  }
}

void FrameLoop::update_cursor(Point logical) {
  tree::Path path;
  if (captured_route && !captured_route->empty()) {
    path = tree::path_to(*root_, captured_route->back());
  }
  if (path.empty()) {
    path = tree::hit_path(*root_, logical);
  }
  CursorIcon icon = CursorIcon::Default;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (auto wanted = (*it)->cursor_icon_at(logical)) {
      icon = *wanted;
      break;
    }
  }
  if (shown_cursor != icon) {
    shown_cursor = icon;
    surface_->set_cursor(icon);
  }
}

} // namespace kavo_ui
