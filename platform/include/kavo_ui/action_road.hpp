#pragma once
// The action road: the one way an invocation of a published action is
// carried out, whether a bound control queued it or an agent asked for it.
//
// Its steps: resolve the resource and take its first action with the id,
// check the arguments against the action's parameters, encode, enforce the
// operation type, then route by mode. Mode 1 starts an effect operation and
// mode 2 an update operation on the root (a fresh random ticket, the
// application state document), polled after every frame until it ends;
// mode 0 runs the action registry's handler for the encoded type on the
// application state document.
//
// A control's invocation is resolved against the bindings the widget tree
// reports first (the action a control was bound to, also one the published
// tree does not carry, such as a form's "save-form"), then against the
// resources the tree's own widgets publish (a bound button's control
// resource), then against the published tree; an agent's starts from the
// published tree. The window's availability check finds a bound control's
// action the same way. An id the root's resolve_resource
// does not find is looked up in the whole published tree when it starts with
// "settings.". A section's own action that the light root's child carries
// ("open") is taken from there, so opening a section never builds it (which
// may run the section's tools). Privileged actions run only for the person's
// own click. An
// agent's text for a parameter that publishes options must be one of them
// (ignoring ASCII case), and is carried out in the option's own spelling; a
// click's value is not checked.
//
// Before an agent's set-setting runs, the section that holds the resource is
// selected through the root's "settings.open-pane"; when that built a pane
// (or a pane built earlier has not synced yet), the action waits one frame,
// so the pane's first sync seeds its keys before the agent's value lands.
// Agents' set-settings run one at a time: the next one begins only after the
// pane of the one before has synced with its value (two of them in one frame
// would otherwise switch the page under the first), and one whose section is
// no longer shown when it runs selects it again. While one of them waits or
// its value is still to be taken, an agent's other invocations (an "open", an
// operation of another section) wait behind it in the order they came, so no
// section switch drops the pane before it took the value. In the same way an
// agent's set-setting of a section not shown, and an agent's operation (which
// may open its section or build the page again), wait while the shown pane
// has still to take a person's edit (input before the frame's sync, a
// control's edit the last sync wrote, a control's set-setting after it):
// one sync, at most edit_sync_frames frames.
//
// An agent's invocation that would show another section waits while the
// person is at work on the page shown (a key, a press or a scroll less than
// person_pause ago), so what they type or press next reaches the page they
// see. Those that wait form one queue, in the order they came, with one
// budget: person_wait_limit from when the queue began to wait. One that
// shows no other section never waits behind them. In each pause of the
// person the page is switched once (the invocations of the section it then
// shows go on at once); only a person who has left the window alone for
// person_away_after lets the queue switch again without new input. When the
// budget is spent while the person still types, the queue's invocations are
// refused with person_typing_refusal and nothing of them is carried out;
// while they click or scroll, the page is switched once in their stretch of
// work and the rest refused with person_at_work_refusal. When one does show
// another section, the loop is told and keeps the person's next input from
// the page that came (see FrameLoop), and a notice names the page
// (agent_opened_notice).
//
// A set-setting, an agent's or a click's, ends once the writes its pane
// made when it took the value have ended: "completed" after they landed,
// "failed" with the page's line when one of them failed. Meanwhile it holds
// up nothing: frames, other requests and the next set-setting go on.
//
// When the window closes, what the road took is carried out before the
// writes are let land: each set-setting still waiting (for its turn, a
// person's edit, its pane or the sync that takes its value) runs in turn
// with its section shown, as it would in frames, and so does every other
// operation that was given a ticket, except an "open", which has nothing
// left to show. Nobody hears the answers: the socket is gone.
//
// A control-started invocation that is refused, or that fails or succeeds
// with a message the page does not show in view, becomes a notice for a few
// seconds of the loop's clock; a failure the page shows in view is not said
// twice, and is still the last notice the state reports. So does a failure
// line the root hands over under the shown-failure key (a preference of the
// page that could not be saved, whoever changed it). A notice stands at the
// bottom of the area the tree's notice area names (the content beside the
// navigation; else the window), or at its top when the bottom would cover
// the focused control, the one the person just used. A notice goes with its
// page: one about a control or an operation started on a section goes once
// another section is shown, and one that ends while another is shown is not
// told over it (the state still reports it).
//
// The root tells the road where a resource is shown through
// resource_placement (the section, and whether its pane was built and has not
// synced); a root that does not answer gets the section from the id or the
// published tree, and a frame before every agent set-setting. The state the
// agent bridge reports comes from the root's get_state(): a JSON object with
// "section" (the selected section id) and "status" (the status line).

#include <file_writer/file_writer.hpp>
#include <kavo_actions/action_args.hpp>
#include <kavo_actions/action_error.hpp>
#include <kavo_actions/resource.hpp>
#include <kavo_ui/event.hpp>
#include <kavo_ui/invocation_road.hpp>
#include <kavo_ui/operation.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kavo_ui {

class Widget;
class StateDocument;

// How an invocation ended.
struct RoadOutcome {
  enum class Kind : std::uint8_t { succeeded, completed, failed, rejected, cancelled, not_handled };

  Kind kind = Kind::completed;
  std::string message;
  std::optional<std::string> code;
  // The canonical operation text: the operation type, a colon and the payload.
  std::optional<std::string> operation;

  friend bool operator==(const RoadOutcome&, const RoadOutcome&) = default;
};

// "succeeded", "completed", "failed", "rejected", "cancelled", "not_handled".
std::string_view outcome_kind_name(RoadOutcome::Kind kind);

enum class InvocationOrigin : std::uint8_t { control, agent };

// What the root reports about the program through get_state().
struct RootState {
  std::optional<std::string> section;
  std::optional<std::string> status;
};
RootState read_root_state(const Widget& root);

// The section id ("network") that holds a resource id: the id of a section
// node itself, else the top-level section of the published tree that carries
// the node. None when the tree has no such node.
std::optional<std::string> section_holding(const kavo_actions::Resource& tree, std::string_view resource_id);

inline constexpr std::string_view open_pane_kind = "settings.open-pane";
inline constexpr std::string_view set_setting_type = "settings.action";
inline constexpr std::string_view section_id_prefix = "settings.section:";
// The light root: its children are the sections with only their own "open".
inline constexpr std::string_view light_root_id = "settings.root";
inline constexpr std::string_view cancelled_message = "The operation was cancelled.";
// Why an agent's invocation that would show another section was refused.
inline constexpr std::string_view person_typing_refusal =
    "the person at the device is typing in the Settings window; nothing was changed: try again once they pause";
inline constexpr std::string_view person_at_work_refusal =
    "the person at the device is using the Settings window; nothing was changed: try again once they pause";

// The notice that tells the person which page an agent opened.
std::string agent_opened_notice(std::string_view page_title);

class ActionRoad final : public InvocationRoad {
public:
  static constexpr std::chrono::seconds notice_duration{4};
  // How long the outcome of a finished agent invocation waits to be polled,
  // of the loop's clock; then a poll is told it expired, for as long again
  // as the ticket is remembered.
  static constexpr std::chrono::minutes results_kept_for{10};
  static constexpr std::chrono::minutes expired_tickets_kept_for{60};
  // Frames an agent's set-setting waits at most for a new pane's first sync.
  static constexpr int pane_sync_frames = 8;
  // Times an agent's set-setting selects its section at most.
  static constexpr int section_selections = 3;
  // Frames an agent's invocation that may switch the page waits at most for
  // the shown pane to take a person's edits.
  static constexpr int edit_sync_frames = 8;
  // An agent's invocation that would show another section waits until the
  // person's input has paused this long; the queue of such invocations
  // waits for this long at most.
  static constexpr std::chrono::milliseconds person_pause = kavo_ui::person_pause;
  static constexpr std::chrono::seconds person_wait_limit{5};
  // A person who has given no input for this long has left the window
  // alone: the queue may switch the page more than once in their pause.
  static constexpr std::chrono::seconds person_away_after{5};

  struct Notice {
    RoadOutcome outcome;
    Instant until;
    // Where it was drawn last, in logical pixels; empty before it is drawn.
    Rect box;
    // The section shown when the control it tells of was used; none for a
    // notice of the window's own.
    std::optional<std::string> page;
  };

  void submit(kavo_actions::ControlInvocation invocation, FrameLoop& loop) override;
  void after_frame(FrameLoop& loop) override;
  bool after_closing_sync(FrameLoop& loop) override;
  void draw_overlay(FrameLoop& loop, Scene& scene, TextRenderer& text, const Theme& theme, Size logical) override;
  std::optional<Instant> next_wake_deadline() const override;
  std::unique_ptr<AvailabilityContext> availability(FrameLoop& loop) override;
  bool take_operation_ended() override;

  // An agent's invocation. Refusals before anything runs (unknown resource or
  // action, arguments that do not fit, a privileged action) are errors;
  // otherwise the answer is a ticket to poll.
  std::expected<std::string, kavo_actions::ActionError>
  invoke(FrameLoop& loop, std::string_view resource_id, std::string_view action_id, kavo_actions::ActionArgs args);
  // The outcome once ended (handed out once), none while it runs; an error
  // for a ticket the road does not know. Cancel asks a running operation to
  // stop and withdraws one that waits for a frame.
  std::expected<std::optional<RoadOutcome>, std::string> poll(FrameLoop& loop, std::string_view ticket, bool cancel);

  // The published node with the id: resolve_resource, then the whole tree.
  std::optional<kavo_actions::Resource> resolve(FrameLoop& loop, std::string_view resource_id) const;
  // The node an invocation of this origin would use: the published one or
  // one a widget below the root publishes, in the origin's order.
  std::optional<kavo_actions::Resource>
  lookup(FrameLoop& loop, InvocationOrigin origin, std::string_view resource_id) const;
  // Runs the task after the next frame is drawn, and asks for that frame.
  void after_next_frame(FrameLoop& loop, std::function<void(FrameLoop&)> task);
  // Runs the task once the writes have ended: at once when they have, else
  // after the frame the writer's wake brings when the last of them ends. No
  // frame is asked for meanwhile.
  void after_writes(FrameLoop& loop, file_writer::Writes writes, std::function<void(FrameLoop&)> task);
  // The action an invocation of this origin would run, as the road finds it.
  std::expected<kavo_actions::ActionSpec, kavo_actions::ActionError>
  find_action(FrameLoop& loop, InvocationOrigin origin, std::string_view resource_id, std::string_view action_id) const;

  // The last control-started outcome shown as a notice, and the notice while
  // it shows.
  const std::optional<RoadOutcome>& last_notice() const { return last_notice_outcome; }
  std::optional<Notice> shown_notice() const { return notice; }
  std::size_t in_flight() const { return running.size(); }

private:
  struct Prepared {
    kavo_actions::EncodedAction encoded;
    std::uint8_t mode = 0;
  };
  struct Running {
    std::string ticket;
    std::string resource_id;
    InvocationOrigin origin = InvocationOrigin::control;
    Prepared prepared;
    // Started on the root; otherwise an agent's set-setting that waits.
    std::optional<OperationTicket> operation;
    // What a set-setting, or an agent's invocation, waits for now.
    enum class Wait : std::uint8_t {
      // An agent's invocation: for its turn (a set-setting before it).
      queued,
      // An agent's invocation that would show another section, in the
      // queue: for the person at work on the page shown to pause.
      person,
      // An agent's invocation that may switch the page: for the shown pane
      // to take a person's edits.
      edits,
      // An agent's set-setting: for the first sync of the pane its section
      // selection built.
      pane,
      // Its value is in the document: for the sync that takes it (a click's
      // is written after the sync of its own frame, so the one after).
      taking,
      // Its value was taken: for the writes the pane's values rest on.
      saving,
      // Those writes have ended: for one more sync, so the page shows their
      // outcome before the answer comes.
      shown,
    };
    Wait wait = Wait::pane;
    // The section it selected; none for a setting no section holds.
    std::optional<std::string> section;
    // Frames gone by in the present wait.
    int frames_waited = 0;
    int selections = 0;
    // The writes its value rests on, once taken.
    file_writer::Writes writes;
    bool cancel = false;
    // A control's: the section shown when it was used.
    std::optional<std::string> page;

    // Nothing of it has run yet: it still waits for its turn or its pane.
    bool has_not_run() const {
      return wait == Wait::queued || wait == Wait::person || wait == Wait::edits || wait == Wait::pane;
    }
    bool is_saving() const { return wait == Wait::saving || wait == Wait::shown; }
    // An agent's invocation that waits for its turn or for the person.
    bool waits_its_turn() const {
      return origin == InvocationOrigin::agent && !operation && (wait == Wait::queued || wait == Wait::person);
    }
  };

  std::expected<Prepared, kavo_actions::ActionError>
  prepare(FrameLoop& loop, InvocationOrigin origin, const kavo_actions::ControlInvocation& invocation) const;
  // Routes a prepared invocation; an outcome when it ended at once.
  std::optional<RoadOutcome> route(FrameLoop& loop, Running& entry);
  std::optional<RoadOutcome> start_on_root(FrameLoop& loop, Running& entry);
  RoadOutcome execute_setting(FrameLoop& loop, const Prepared& prepared);
  // An agent's set-setting: selects its section and runs at once, or waits
  // for the new pane's first sync (or first, when the section is not shown,
  // for the shown pane to take a person's edits unless that was awaited); an
  // outcome when it ended.
  std::optional<RoadOutcome> begin_agent_setting(FrameLoop& loop, Running& entry, bool edits_awaited);
  // An agent's operation: starts on the root, or first waits for the shown
  // pane to take a person's edits unless that was awaited; an outcome when
  // it ended.
  std::optional<RoadOutcome> begin_agent_operation(FrameLoop& loop, Running& entry, bool edits_awaited);
  // The section shown before an agent's invocation runs on the root; none
  // for a click's.
  std::optional<std::string> shown_if_agent(FrameLoop& loop, const Running& entry) const;
  // An agent's invocation that showed another section replaced the page
  // under the person: the loop keeps their next input from it, and a
  // notice names the page.
  void note_agent_replaced_page(FrameLoop& loop, const Running& entry, const std::optional<std::string>& shown_before);
  // Whether the invocation would show another section than the one shown.
  bool would_switch(FrameLoop& loop, const Running& entry) const;
  // What the queue's next invocation that would show another section does
  // now, as the person works.
  enum class PersonVerdict : std::uint8_t { go, wait, refuse_typing, refuse_at_work };
  PersonVerdict person_verdict(FrameLoop& loop) const;
  // When the verdict may next change by the clock alone.
  std::optional<Instant> person_verdict_changes(FrameLoop& loop) const;
  // The title of the section as the light root names it; its id otherwise.
  std::string section_title(FrameLoop& loop, std::string_view section) const;
  // Whether a person's edit may still be untaken by the shown pane.
  bool person_edits_untaken(FrameLoop& loop) const;
  // Lets the entry wait for the shown pane to take a person's edits.
  std::optional<RoadOutcome> await_person_edits(FrameLoop& loop, Running& entry);
  // A waiting invocation after a frame: one that waited for a person's
  // edits goes on; a set-setting runs once its pane synced, and selects its
  // section again when another is shown by then.
  std::optional<RoadOutcome> advance_agent_setting(FrameLoop& loop, Running& entry);
  RoadOutcome run_agent_setting(FrameLoop& loop, Running& entry);
  // A click's set-setting after a frame: once its value was taken, it
  // waits for the writes its pane's values rest on.
  std::optional<RoadOutcome> advance_control_setting(FrameLoop& loop, Running& entry);
  // A set-setting after the sync that took its value: failed when the pane
  // could not keep it, else it waits for the writes the pane's values rest
  // on, and one more sync for the page to show their outcome; the outcome
  // once they ended.
  std::optional<RoadOutcome> after_taking(FrameLoop& loop, Running& entry);
  std::optional<RoadOutcome> advance_saving(FrameLoop& loop, Running& entry);
  // Every running invocation after a sync: the operations are polled, the
  // waiting ones go on, and the queued ones begin in turn.
  void advance_running(FrameLoop& loop);
  // Whether an agent's set-setting, or an invocation that may switch the
  // page, has begun and its pane has not yet taken it: the next one waits.
  bool agent_setting_busy() const;
  // Begins the waiting invocations in turn while none is busy: one that
  // would show another section as the person's work allows (see
  // person_verdict), in the order they came; the others at once.
  void begin_queued(FrameLoop& loop);
  // Begins a waiting invocation; its outcome when it ended at once.
  std::optional<RoadOutcome> begin_waiting(FrameLoop& loop, Running& entry);
  // The section that holds the resource, as the root places it, by its id or
  // in the published tree.
  std::optional<std::string> owning_section(FrameLoop& loop, std::string_view resource_id) const;
  // Selects the section of an agent's set-setting (kept in the entry);
  // whether to wait a frame, or the refusal of the selection.
  std::expected<bool, RoadOutcome> select_owning_section(FrameLoop& loop, Running& entry);
  // Whether the root shows the section the entry selected.
  bool shows_section_of(FrameLoop& loop, const Running& entry) const;
  // Whether the pane that shows the resource was built and has not synced.
  bool pane_pending(FrameLoop& loop, std::string_view resource_id) const;
  void finish(FrameLoop& loop, const Running& entry, RoadOutcome outcome);
  // An outcome to tell, and the section whose control it tells of.
  struct Told {
    RoadOutcome outcome;
    std::optional<std::string> page;
  };
  void show_notice(FrameLoop& loop, Told told);
  // Whether the page the outcome tells of is no longer shown.
  static bool page_left(FrameLoop& loop, const std::optional<std::string>& page);

  std::vector<Running> running;
  // Outcomes of agents' invocations until polled, and the tickets of those
  // never polled in time; each with when it ended or expired.
  std::map<std::string, RoadOutcome> finished;
  std::deque<std::pair<Instant, std::string>> finished_order;
  std::set<std::string, std::less<>> expired;
  std::deque<std::pair<Instant, std::string>> expired_order;
  void forget_old_results(Instant now);
  // Control-started outcomes whose message is shown unless the page shows
  // it in view in the next frame.
  std::vector<Told> unconfirmed;
  std::optional<RoadOutcome> last_notice_outcome;
  std::optional<Notice> notice;
  bool operation_ended = false;
  // An agent's set-setting ran since the last frame's sync: its pane has not
  // taken the value yet.
  bool setting_untaken = false;
  // A control's set-setting ran after this frame's sync, or after the last
  // frame's: the pane takes it at the coming sync.
  bool control_setting_written = false;
  bool control_setting_untaken = false;
  // The window has closed: what the road took is carried out without
  // answers or pictures, and an agent's "open" is not.
  bool closing = false;
  // An operation started on the root since the last sync.
  bool started_unsynced = false;
  // Since when invocations have waited for the person without a break, and
  // when the page was last switched by an agent.
  std::optional<Instant> person_queue_since;
  std::optional<Instant> last_agent_switch;
  // When the person's work may next let the queue go on.
  std::optional<Instant> person_queue_wake;
  std::vector<std::function<void(FrameLoop&)>> frame_tasks;
  struct WriteTask {
    file_writer::Writes writes;
    std::function<void(FrameLoop&)> task;
  };
  std::vector<WriteTask> write_tasks;
};

} // namespace kavo_ui
