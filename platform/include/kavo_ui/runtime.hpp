#pragma once
// The frame loop: drives the root widget through the widget contract, one
// frame at a time, and sleeps in between.
//
// A frame: the queued input events (routed to the widget under the pointer,
// the pointer's captor or the focused widget), the tasks posted from other
// threads, `sync` with the application state document, the control
// invocations the tree hands out, layout (build, compute for the surface's
// logical size, apply), drawing into a fresh scene, and presenting it.
//
// A primary press lands only where the person aimed: on a control that was
// already under that point before the layout there last changed, or where
// nothing has changed for the double-click time (400 ms); otherwise it goes
// nowhere, so the second press of a double click never reaches a button
// that appeared, or a row that moved, under the pointer after the first.
// What the person changed themselves (a scroll, a resize, a page they opened
// from the navigation) takes presses at once. A page that replaced the one
// shown unasked (an agent opened another section) takes a press only once
// the pointer has moved since it came, and a key only after the person's
// next pause: until then both were aimed at the page the person saw, and go
// nowhere; Ctrl+Q and Ctrl+W still close the window. The same holds for
// presses when an agent's change rebuilt the page shown so that another
// control stands under the still pointer.
//
// Every input event is judged by the moment the person made it (its own
// time, where the surface gives one), not by the frame that delivers it: a
// press made before a control could take it, or before a page came, is
// dropped however late a busy frame brings it.
//
// A page built anew keeps what the person had open or aimed at: the focus
// goes to the control of the same identity, and an open list stays open in
// it with its highlighted option, while that control is there and enabled.
//
// After a frame whose structure changed, or in which an operation of the road
// ended, the bound controls refresh whether their action is available. When
// the window loses focus, transient interaction states end and a pending edit
// is committed; a pending edit is committed when the window closes too.
// Ctrl+Q and Ctrl+W that no control takes close the window as its close
// button does.
//
// Frames happen only when something asks for one: input, a wake (from any
// thread), a widget's wake deadline, a follow-up the last frame asked for
// (its structure changed, or it built widgets that have not synced yet), an
// animation, or the slow periodic tick, which picks up values that workers
// published into cells without waking. While the root answers
// `needs_idle_sync` (a pane polls a channel or a clock), frames come at the
// short idle-sync interval instead. An idle window costs nothing between
// ticks.
//
// Closing never waits on running work. At the end of the frame in which the
// close was asked for (or at once, when the window manager asks), a pending
// edit is committed, the window goes, the close hooks run (the agent socket
// goes) and every running command is asked to stop; no frame runs after
// that. What the window took is then carried out by syncs without drawing:
// the shown pane takes the values it has not taken yet, and the invocation
// road goes on with what it holds (an agent's set-setting is taken by its
// section's pane). The run is over once the work counted through the loop's
// wake handles (workers and the stored files' writes) has ended, or on the
// loop's clock, counted from when the close was asked: after the close
// patience when no stored file is still being written, else after the
// writes' patience.

#include <bounded_command/bounded_command.hpp>
#include <kavo_ui/app.hpp>
#include <kavo_ui/event.hpp>
#include <kavo_ui/invocation_road.hpp>
#include <kavo_ui/layout.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/screen_time.hpp>
#include <kavo_ui/state_document.hpp>
#include <kavo_ui/stored_look.hpp>
#include <kavo_ui/surface.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>
#include <kavo_ui/wake.hpp>
#include <widget/widget.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kavo_ui {

class Clock {
public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
};

class SystemClock final : public Clock {
public:
  Instant now() const override { return Instant::now(); }
};

// A closed program ends within this time of its close being asked, whatever
// it still writes.
inline constexpr std::chrono::seconds closing_limit{10};

struct FrameLoopOptions {
  // The look when no widget of the tree overrides it.
  Theme theme = Theme::dark();
  // The stored look the first frames are drawn with, until a widget of the
  // tree answers with its own; none: `theme` at the window's scale.
  std::optional<ThemeOverride> look;
  // Takes the stored look again after settings.json changed, while no
  // widget answers a look of its own: a change saved by a pane that does
  // not preview it (Accessibility's text size) reaches this window too.
  bool follow_stored_look = false;
  std::chrono::milliseconds tick{1000};
  // How often the tree syncs while it asks for idle sync.
  std::chrono::milliseconds idle_sync_interval{50};
  std::chrono::milliseconds animation_interval{16};
  // Follow-up frames in a row before the loop waits for something else.
  std::size_t follow_up_limit = 8;
  // Control invocations taken from the tree in one frame at most.
  std::size_t invocations_per_frame = 64;
  // How long a closed window's run waits for running work to end; the
  // process must be gone within 2 s of the close unless it still writes.
  std::chrono::milliseconds close_patience{1500};
  // How long, from the close, the syncs that carry out what the window took
  // may go on, and how many there may be at most; the writes they queued
  // get the rest of the writes' patience.
  std::chrono::milliseconds closing_syncs_patience{4500};
  std::size_t closing_sync_limit = 512;
  // How long it waits for the writes of the stored files, from the close:
  // the process is gone within 10 s of the close being asked, with room
  // left for ending (and for the frame that ran when a close without a time
  // of its own was asked).
  std::chrono::milliseconds writes_patience = closing_limit - std::chrono::seconds(1);
};

struct FrameStats {
  std::uint64_t frames = 0;
  std::uint64_t events = 0;
  std::uint64_t invocations = 0;
  std::uint64_t layout_failures = 0;
};

class PressGuard;
class UnaskedPageHold;
struct FocusPlace;
class OpenListKeeper;

// What names a control across rebuilds of its page: the published action it
// is bound to, which follows the thing it acts on wherever its row moves,
// else its id.
struct ControlIdentity {
  std::optional<std::string> id;
  std::optional<std::string> action_address;
  friend bool operator==(const ControlIdentity&, const ControlIdentity&) = default;
};

class FrameLoop {
public:
  FrameLoop(std::unique_ptr<Widget> root,
            std::unique_ptr<App> app,
            Surface& surface,
            TextMeasurer& measurer,
            const Clock& clock,
            FrameLoopOptions options = {});
  ~FrameLoop();
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  // Input for the next frame (user-interface thread).
  void queue_event(Event event);
  // Runs the task on the user-interface thread at the start of the next
  // frame, after the input; safe from any thread.
  void post(std::function<void(FrameLoop&)> task);
  // Safe from any thread.
  void wake();
  // Another frame as soon as possible (user-interface thread).
  void request_frame();
  // While set, wake handles that reach this loop refuse publications.
  void refuse_publications(bool refuse);

  bool frame_due() const;
  // When a frame becomes due with no input and no wake.
  Instant next_frame_time() const;
  // Runs a frame when one is due (after the close, the sync of a change
  // still being finished); answers whether it did.
  bool run_frame_if_due();
  void run_frame();
  // The last frame asked for no follow-up and no animation frame.
  bool settled() const { return stats_.frames > 0 && !follow_up && !animating; }
  // A person's edit may not have reached its pane yet: input came in this
  // frame and the sync has not run, or the last sync wrote a control's edit
  // (it asked for a follow-up) that the next one takes. Whatever replaces
  // the page before then loses the edit.
  bool edits_untaken() const { return input_before_sync || sync_left_edits; }
  // When the person last pressed a key or a pointer button, typed or
  // scrolled; none before they did. Each by the moment it was made.
  std::optional<Instant> person_input_at() const { return person_input; }
  // When they last pressed a key or typed; none before they did.
  std::optional<Instant> person_typed_at() const { return person_typed; }
  // Since when the person has been at work without a pause (see
  // person_pause); none before their first input.
  std::optional<Instant> person_at_work_since() const { return work_since; }
  // Another page has just replaced the one shown without the person asking
  // for it (an agent's request opened another section).
  void note_page_replaced_unasked();
  // An agent's request was carried out on the page shown: what it changes
  // under the pointer in the frames that follow is not the person's doing.
  void note_agent_acted();
  // The person asked to close the window from the keyboard (Ctrl+Q or
  // Ctrl+W that no control took).
  bool close_requested() const { return close_wanted; }
  // Closes the window now (the window manager's close); its patience is
  // measured from `asked_at` when the close was asked earlier.
  void request_close(std::optional<Instant> asked_at = std::nullopt);
  // The window has closed; no frame runs any more.
  bool closed() const { return closed_at.has_value(); }
  // Runs once, when the window closes, on the user-interface thread.
  void on_close(std::function<void()> hook);
  // Work counted through this loop's wake handles that has not ended.
  std::size_t running_work() const;
  // The window has closed and its work has ended, or its patience (see
  // FrameLoopOptions) has passed on the loop's clock.
  bool run_ended() const;
  // Runs frames and waits on the surface until the run has ended.
  void run();

  Widget& root() { return *root_; }
  App& app() { return *app_; }
  StateDocument& document() { return document_; }
  const Scene& scene() const { return scene_; }
  const LayoutTree& layout_tree() const { return tree; }
  const WidgetRegistry& widget_registry() const { return registry; }
  const FrameStats& stats() const { return stats_; }
  const Theme& theme() const { return frame_theme; }
  float ui_scale() const { return frame_ui_scale; }
  // Physical pixels per logical pixel: the surface's own scale times the UI
  // scale of the look.
  double scale_factor() const;
  Surface& surface() { return *surface_; }
  const Clock& clock() const { return *clock_; }

  void set_invocation_road(std::unique_ptr<InvocationRoad> road);
  InvocationRoad& invocation_road() { return *road_; }

private:
  class LoopWaker;

  // Delivers an event the frame that began at `frame_time` takes.
  void deliver(const Event& event, Instant frame_time);
  // Notes the person's input, made at the event's time.
  void note_person_input(const Event& event);
  void deliver_pointer(const Event& event, double scale);
  void deliver_keyboard(const Event& event, double scale);
  // Whether keyboard input goes nowhere: it came before the person paused
  // after a page they did not ask for replaced the one they saw.
  bool drops_key(const Event& event);
  void finish_delivery(const EventContext& context);
  void update_cursor(Point logical);
  void run_posted_tasks();
  void collect_invocations();
  void resolve_theme();
  void apply_look();
  void lay_out(Size logical);
  void guard_presses(Instant frame_time, Size logical);
  // An agent's change put another control under the still pointer: the
  // presses that follow wait for the pointer to move.
  void hold_presses_after_agent_change(Instant frame_time);
  // Whether a primary button change goes nowhere (see PressGuard).
  bool swallows(const Event::PointerButtonChange& button, Point logical, bool by_capture);
  void draw_frame(Size logical);
  void schedule(Instant frame_time, const std::vector<std::uint64_t>& before);
  // The bound controls ask the road whether their actions resolve.
  void refresh_availability();
  // The window lost focus: transient interaction states end and a pending
  // edit is committed.
  void end_interaction();
  void close_now(std::optional<Instant> asked_at = std::nullopt);
  // The syncs that carry out what the window took, as it closes.
  void carry_out_what_was_taken();
  // After the close: a sync of the tree after a wake while work it must
  // finish runs; whether one ran.
  bool sync_finishing_work();
  // When the closed run next gives up on something: the running work, then
  // the writes.
  Instant closing_deadline() const;
  void commit_pending();
  // The marks of the tree's widgets, sorted; a widget seen for the first
  // time is given the next one.
  std::vector<std::uint64_t> widget_set();
  // A focused control that a rebuilt page replaced hands the focus on to
  // the control of the same identity, or else, while the keyboard is in
  // use, to the control that took its place.
  void keep_focus();
  // The focus given to a gone control's neighbour goes on to a control that
  // came in its place since, while the neighbour still has it.
  void hand_focus_from_neighbour();
  // Takes the focused control's place among the others when it is another
  // control than the one of the place taken last, or always when `anew`.
  void note_focus_place(bool anew);
  // Whether the place taken last is the one of the control the focus is on
  // or waits for.
  bool place_of_focused_control() const;
  // The control the focus waits for, when nothing has it.
  const Widget* waiting_focus();
  // A scroll moved the content under a still pointer: what is under it now
  // is hovered.
  void follow_pointer_after_scroll();
  // The last pointer position in logical pixels; none outside the window.
  std::optional<Point> logical_pointer() const;

  std::shared_ptr<LoopWaker> waker;
  std::shared_ptr<Waker> previous_waker;
  Surface* surface_;
  TextMeasurer* measurer;
  // The measurer at the look's text scale; every layout and drawing uses it.
  ScaledTextMeasurer scaled_text;
  const Clock* clock_;
  FrameLoopOptions options;
  StoredLookReader stored_look_reader;

  StateDocument document_;
  std::unique_ptr<App> app_;
  std::unique_ptr<InvocationRoad> road_;
  LayoutTree tree;
  WidgetRegistry registry;
  Scene scene_;
  Theme frame_theme;
  float frame_ui_scale = 1.0F;
  // The look last answered by the tree (or stored), kept once the widget
  // that answered is gone.
  std::optional<ThemeOverride> look;

  std::vector<Event> queued;
  std::mutex task_lock;
  std::vector<std::function<void(FrameLoop&)>> tasks;

  // Pointer state: the path of the last pointer move (told when the pointer
  // leaves it) and the captured path, compared by address only.
  std::vector<const Widget*> hover_route;
  // The last pointer position in the window (physical pixels), to tell
  // widgets that appear under a still pointer that they are hovered.
  std::optional<Point> pointer_at;
  std::optional<std::vector<const Widget*>> captured_route;
  std::optional<CursorIcon> shown_cursor;
  bool scrolled = false;
  // The last sync showed a page the person opened.
  bool page_opened = false;
  // A page the person did not ask for replaced the one shown, and the press
  // guard has yet to learn it.
  bool page_replaced_unguarded = false;
  std::unique_ptr<UnaskedPageHold> unasked_hold;
  // When an agent's request was last carried out on the page shown, and the
  // control under the pointer (by the press guard's key) after the last
  // layout, with where the pointer then stood.
  std::optional<Instant> agent_acted_at;
  std::uint64_t occupant_under_pointer = 0;
  std::optional<Point> occupant_pointer;
  std::optional<Instant> person_input;
  std::optional<Instant> person_typed;
  std::optional<Instant> work_since;
  // The last primary press went nowhere; so does its release.
  bool press_swallowed = false;
  std::unique_ptr<PressGuard> press_guard;
  std::optional<Size> laid_out_size;
  // Since when the drawn controls that wait before they take a press have
  // been on screen, across rebuilds of their page.
  ScreenTime screen_time;

  // The control that had the focus last, by its published action and id;
  // none once the person put the focus on nothing.
  std::optional<ControlIdentity> focused_control;
  // Where that control stood among the others, taken while the tree held it.
  std::unique_ptr<FocusPlace> focus_place;
  // The place of a control that went without a replacement, and the
  // neighbour given its focus, until the person acts or the focus moves on.
  std::unique_ptr<FocusPlace> neighbour_of_gone;
  std::optional<ControlIdentity> neighbour_given;
  // The open list, handed on like the focus to a page built anew.
  std::unique_ptr<OpenListKeeper> open_lists;
  // The focus ring shows only once the keyboard moved or used the focus,
  // not after a click.
  bool focus_visible = false;
  // When the event being delivered was made.
  Instant event_time{};

  FrameStats stats_;
  // The last mark given to a widget; marks are never reused, addresses are.
  std::uint64_t last_mark = 0;
  bool follow_up = false;
  bool animating = false;
  // See edits_untaken.
  bool input_before_sync = false;
  bool sync_left_edits = false;
  bool close_wanted = false;
  std::optional<Instant> closed_at;
  std::vector<std::function<void()>> close_hooks;
  // Held from the close on, so nothing started by the program runs on
  // unwatched once the process ends.
  std::optional<bounded_command::StopCommands> commands_stopped;
  std::size_t follow_ups_in_row = 0;
  Instant next_deadline{};
  // The widgets the last frame showed, by mark.
  std::vector<std::uint64_t> last_widgets;
  // A page was dropped: the heap it freed goes back once the window is idle.
  bool release_wanted = false;

  // Declared last: destroyed first, while everything it may reach still lives.
  std::unique_ptr<Widget> root_;
};

} // namespace kavo_ui
