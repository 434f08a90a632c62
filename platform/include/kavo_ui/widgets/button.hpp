#pragma once
// A push button with a label. A press (a click released inside, Enter or
// Space while focused, or the activation action) records true under its
// state key and runs its click handler.
//
// A button bound to a published action queues an invocation of it on every
// press. A button published as its own control (its control resource holds
// the bound action) runs its handler when that invocation is carried out,
// whether it came from a click or from an agent, so the press itself only
// queues it. A handler that tells its outcome (a deed) makes a failure the
// invocation's: it ends failed with the deed's message; a deed that says
// what it did ends the invocation with that message.
//
// A button that confirms a destructive or trust step often appears where the
// button that asked for it was, under the pointer: it waits on screen before
// it takes a press, drawn as one that takes none, so the second press of a
// double click never confirms what nobody read.

#include <kavo_ui/widgets/control.hpp>
#include <widget/action_emitter.hpp>

#include <kavo_actions/resource.hpp>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavo_ui {

// What a button's deed ended with: done, with what it did to say (empty:
// nothing to say), or the failure's message.
using DeedOutcome = std::expected<std::string, std::string>;

// The error code of an invocation whose deed failed.
inline constexpr std::string_view control_deed_failure_code = "control_deed_failed";

class Button : public ControlWidget {
public:
  static constexpr double label_size = 13.0;
  static constexpr double height = 32.0;
  // How long a confirmation of a destructive or trust step stays on screen
  // before it takes a press.
  static constexpr std::chrono::milliseconds confirmation_wait{1000};

  Button(std::string id, std::string label);
  // A press records true under the key of the state document.
  Button(std::string id, std::string label, std::optional<std::string> state_key);

  Button& with_tooltip(std::string_view tooltip) &;
  Button&& with_tooltip(std::string_view tooltip) && { return std::move(with_tooltip(tooltip)); }
  // The name assistive technology reads; the label when unset.
  Button& with_accessible_name(std::string_view name) &;
  Button&& with_accessible_name(std::string_view name) && { return std::move(with_accessible_name(name)); }
  Button& with_enabled(bool enabled) &;
  Button&& with_enabled(bool enabled) && { return std::move(with_enabled(enabled)); }
  // A fixed size instead of the label's, as long as the label fits in it;
  // the button grows to hold a label that does not.
  Button& with_size(double width, double height) &;
  Button&& with_size(double width, double height) && { return std::move(with_size(width, height)); }
  // Every label the button shows in its place, in turn ("Find devices",
  // "Stop discovery"), or that a button standing there in its stead shows:
  // it is as wide as the widest of them and its own, so relabelling it moves
  // nothing beside it.
  Button& with_labels(std::span<const std::string_view> labels) &;
  Button&& with_labels(std::span<const std::string_view> labels) && { return std::move(with_labels(labels)); }
  // The button takes no press (pointer, key or activation) until it has
  // been on screen for the time, and is drawn as a disabled one meanwhile;
  // then it becomes pressable by itself. A press or key is judged by when
  // the person made it: one made during the wait is dropped, also when the
  // frame that delivers it comes after the wait. The time on screen counts from
  // when a button of the same id and label was first drawn, across rebuilds
  // of the page and while it is scrolled out of view, for as long as such a
  // button stays on the page in every frame.
  Button& arms_after_shown(std::chrono::milliseconds on_screen = confirmation_wait) &;
  Button&& arms_after_shown(std::chrono::milliseconds on_screen = confirmation_wait) && {
    return std::move(arms_after_shown(on_screen));
  }
  // Runs on every press; replaces the earlier handler (or deed).
  Button& with_click_handler(std::function<void()> handler) &;
  Button&& with_click_handler(std::function<void()> handler) && {
    return std::move(with_click_handler(std::move(handler)));
  }
  // A handler that tells how it ended; replaces the earlier handler. On a
  // button published as its control, a failure ends the invocation failed
  // with the message and a success with what the deed said; a plain press
  // has nowhere to report either.
  Button& with_deed(std::function<DeedOutcome()> deed) &;
  Button&& with_deed(std::function<DeedOutcome()> deed) && { return std::move(with_deed(std::move(deed))); }
  // Binds the button to a published parameterless action; replaces an
  // earlier binding and drops the invocations it still held.
  Button& on_action(kavo_actions::ActionBinding<void> binding) &;
  Button&& on_action(kavo_actions::ActionBinding<void> binding) && { return std::move(on_action(std::move(binding))); }
  // The resource that publishes the button as an invokable control;
  // replaces the earlier one.
  Button& with_control_resource(kavo_actions::Resource resource) &;
  Button&& with_control_resource(kavo_actions::Resource resource) && {
    return std::move(with_control_resource(std::move(resource)));
  }

  const std::string& label() const { return caption; }
  const std::optional<std::string>& state_key() const { return key; }
  const std::optional<kavo_actions::Resource>& control_resource() const { return resource; }
  // The bound action; none while unbound.
  const kavo_actions::ActionBinding<void>* action() const { return emitter ? &emitter->binding() : nullptr; }
  bool has_click_handler() const { return static_cast<bool>(click_handler); }
  // Presses not yet recorded in the state document.
  bool has_pending_press() const { return press_pending; }
  // Whether the button waits on screen before it takes a press.
  bool arms_late() const { return arming.has_value(); }
  // False while the button waits on screen, else as for every control.
  bool is_enabled() const override;

  // A press as the user makes it; nothing happens while disabled.
  void press();

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  Size measure(MeasureContext& context) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void handle_event(const Event& event, EventContext& context) override;
  void sync(StateDocument& document, SyncContext& context) override;
  void set_interaction_environment(const InteractionEnvironment& environment) override;
  std::string_view type_name() const override { return "Button"; }
  std::optional<std::string> id() const override { return button_id; }
  std::optional<std::string> tooltip() const override { return tip; }
  std::optional<CursorIcon> cursor_icon_at(Point point) const override;
  std::optional<AccessibilityRecord> accessibility() const override;
  bool perform_action(const WidgetAction& action, InvocationContext context) override;
  std::optional<kavo_actions::ControlInvocation> take_control_invocation() override;
  std::vector<kavo_actions::Resource> resources(const StateDocument& document) const override;
  // An invocation of the button's control ("kavo.ui.control.invoke" with the
  // button's id as a JSON string) runs its click handler, on a button
  // published as a control; a failed deed is rejected with its message, a
  // done one completes with what it said.
  OperationOutcome invoke_resource_operation_v2(OperationClass operation_class,
                                                std::string_view kind,
                                                std::string_view payload,
                                                OperationExtra extra) override;
  // The same invocation started: completed with what the deed said, or,
  // when the deed failed, accepted with its end (failed, with the message)
  // ready for the first poll of the ticket.
  StartOutcome start_resource_operation(OperationTicket ticket,
                                        OperationClass operation_class,
                                        std::string_view kind,
                                        std::string_view payload,
                                        OperationExtra extra) override;
  std::optional<CompletionRecord>
  poll_resource_operation(OperationTicket ticket, bool cancel, OperationExtra extra) override;
  std::optional<std::string> presence_key() const override { return button_id; }
  bool needs_redraw() const override { return redraw || label_changed; }
  void mark_drawn() override;
  bool is_layout_dirty() const override { return label_changed || rect == Rect{}; }

private:
  // The button's size for the measurer's text size.
  Size label_size_in(TextMeasurer& text) const;
  // Whether the bound action is the "invoke" of the button's own control
  // resource.
  bool bound_to_own_control() const;
  // Whether the operation is an invocation of this button's control.
  bool invokes_own_control(OperationClass operation_class, std::string_view kind, std::string_view payload) const;
  // Records the press and runs the handler.
  DeedOutcome activate();
  // The wait has ended by the instant of an event.
  void catch_up_arming(std::optional<Instant> at);
  // Whether input the person made at the instant may press the button.
  bool takes_input_made_at(std::optional<Instant> at) const;
  // What the frame's record of time on screen knows the button by.
  std::string screen_key() const;
  // Tells the frame that the button is still on its page, and learns since
  // when it has been on screen.
  void keep_arming(const SyncContext& context);
  // Learns from the frame since when the button has been on screen.
  void follow_arming(const PaintContext& paint);

  std::string button_id;
  std::string caption;
  std::optional<std::string> key;
  std::optional<std::string> tip;
  std::optional<std::string> accessible_name;
  std::optional<Size> fixed_size;
  // The other labels whose width the button keeps.
  std::vector<std::string> labels_of_place;
  std::function<DeedOutcome()> click_handler;
  std::optional<ActionEmitter<void>> emitter;
  // Started invocations whose deed failed, until their ticket is polled.
  std::vector<CompletionRecord> failed_deeds;
  std::optional<kavo_actions::Resource> resource;
  bool press_pending = false;
  // How long the button waits on screen; none: it takes presses at once.
  std::optional<std::chrono::milliseconds> arming;
  // When the wait ends, as the last frame that drew the button saw it.
  std::optional<Instant> arms_at;
  bool armed = false;
  // The second redraw flag: the label or size changed.
  bool label_changed = true;
};

} // namespace kavo_ui
