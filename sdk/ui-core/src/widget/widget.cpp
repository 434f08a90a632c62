/*
 * Gives the widget base class its default behaviour. Most methods ask the direct children, which
 * repeat the walk on theirs, so one call on a root goes down the tree in child order. Some gather
 * results, some pass a message to each child, some stop at the first child with an answer, and
 * others combine the answers into one; the rest give an empty or neutral answer. The children come
 * from child_list(). An override replaces the walk as well, so a container that overrides a
 * walking method has to pass the call on itself if its children are to be reached.
 */
#include <widget/widget.hpp>

#include <widget/key_action.hpp>

#include <utility>

namespace kavo_ui {
namespace {

// Takes over the whole buffer when nothing is gathered yet, so a chain of single children hands
// its vector upwards without moving the elements. Otherwise the items go behind those already
// there, which keeps child order.
template <class T> void append(std::vector<T>& into, std::vector<T>&& from) {
  if (into.empty()) {
    into = std::move(from);
    return;
  }
  into.reserve(into.size() + from.size());
  for (auto& item : from) {
    into.push_back(std::move(item));
  }
}

} // namespace

// Without a clip nothing counts as outside. With one, a rectangle of zero area does, because its
// intersection has no area either.
bool is_outside_clip(const PaintContext& paint, const Rect& rect) {
  if (!paint.clip) {
    return false;
  }
  return paint.clip->intersect(rect).area() == 0.0;
}

// 1-9

std::vector<TextRecord> Widget::collect_text_records(const TextRecordContext& context) const {
  // The base adds no record of its own, so a widget's text shows up here only through an override.
  std::vector<TextRecord> records;
  for (const Widget* child : children()) {
    append(records, child->collect_text_records(context));
  }
  return records;
}

std::vector<std::string> Widget::collect_texts() {
  std::vector<std::string> texts;
  for (Widget* child : children_mut()) {
    append(texts, child->collect_texts());
  }
  return texts;
}

std::vector<ViewRecord> Widget::collect_view_records_a() {
  std::vector<ViewRecord> records;
  for (Widget* child : children_mut()) {
    append(records, child->collect_view_records_a());
  }
  return records;
}

// Stops at the first child that answers true; a widget without children answers false.
bool Widget::any_descendant_flag() const {
  for (const Widget* child : children()) {
    if (child->any_descendant_flag()) {
      return true;
    }
  }
  return false;
}

std::vector<ViewRecord> Widget::collect_view_records_b() {
  std::vector<ViewRecord> records;
  for (Widget* child : children_mut()) {
    append(records, child->collect_view_records_b());
  }
  return records;
}

std::vector<ViewRecord> Widget::collect_view_records_c() {
  std::vector<ViewRecord> records;
  for (Widget* child : children_mut()) {
    append(records, child->collect_view_records_c());
  }
  return records;
}

std::optional<FoundRecord> Widget::find_first_record(FindRecordContext& context) {
  for (Widget* child : children_mut()) {
    // The context is shared by the whole walk, so a descendant that sets stop without returning a
    // record also ends the loops of its ancestors before their next child. A record returned by a
    // child still wins, even if stop was set on the way.
    if (context.stop) {
      return std::nullopt;
    }
    if (auto found = child->find_first_record(context)) {
      return found;
    }
  }
  return std::nullopt;
}

// 20-33

void Widget::propagate_code(std::uint8_t code) {
  for (Widget* child : children_mut()) {
    child->propagate_code(code);
  }
}

void Widget::set_interaction_environment(const InteractionEnvironment& environment) {
  for (Widget* child : children_mut()) {
    child->set_interaction_environment(environment);
  }
}

void Widget::sync(StateDocument&, SyncContext&) {
}

Size Widget::measure(MeasureContext&) {
  return Size{0.0, 0.0};
}

double Widget::adjust_layout_style(const LayoutStyle&) {
  return 0.0;
}

// Falls back to the primary adjustment, so an override of that one serves both calls.
double Widget::adjust_layout_style_secondary(const LayoutStyle& style) {
  return adjust_layout_style(style);
}

void Widget::handle_event(const Event&, EventContext&) {
}

// 35-44

std::vector<const Widget*> Widget::children() const {
  // The list is a new vector on each call, so the loops in these methods walk a snapshot of
  // pointers. The pointers are dereferenced unchecked: child_list() must not hold null, and a
  // child must not be destroyed while a walk still has to reach it.
  std::vector<Widget*> list = child_list();
  return std::vector<const Widget*>(list.begin(), list.end());
}

// The visitor returns nothing and cannot end the walk. That is why the yes-or-no methods below
// guard with their own answer: once it is true, the remaining children are visited but not asked.
void Widget::for_each_child(ChildVisitor visitor) const {
  for (const Widget* child : children()) {
    visitor(*child);
  }
}

std::vector<Widget*> Widget::children_mut() {
  return child_list();
}

std::unordered_set<std::string> Widget::resource_operation_handlers() const {
  std::vector<std::string_view> kinds = operation_kinds();
  std::unordered_set<std::string> handlers;
  handlers.reserve(kinds.size());
  for (std::string_view kind : kinds) {
    // Copies the view into an owned string, so the result does not depend on the storage behind
    // operation_kinds().
    handlers.emplace(kind);
  }
  // Moves the child's entries over; a kind already present stays behind in the child's temporary
  // set and goes with it.
  for_each_child([&](const Widget& child) { handlers.merge(child.resource_operation_handlers()); });
  return handlers;
}

// Compares by identity and looks only below this widget, so the base answers false when the target
// is the widget itself. True comes back up through each ancestor on the path, which lets an
// override there act once its child has answered.
bool Widget::reveal_descendant(const Widget& target) {
  for (Widget* child : children_mut()) {
    if (child == &target || child->reveal_descendant(target)) {
      return true;
    }
  }
  return false;
}

// 45-56

std::optional<FoundRecord> Widget::find_first_child_record() {
  for (Widget* child : children_mut()) {
    if (auto found = child->find_first_child_record()) {
      return found;
    }
  }
  return std::nullopt;
}

std::optional<CursorIcon> Widget::cursor_icon_at(Point) const {
  return std::nullopt;
}

// Looks at this widget alone, not at its children. The record carries the whole rectangle of the
// widget rather than the point.
std::optional<TooltipRecord> Widget::tooltip_at(Point point) const {
  Rect rect = get_rect();
  if (!rect.contains(point)) {
    return std::nullopt;
  }
  auto text = tooltip();
  if (!text) {
    return std::nullopt;
  }
  return TooltipRecord{rect, std::move(*text)};
}

void Widget::set_focus(bool) {
}

// 62-64

bool Widget::perform_action(const WidgetAction&, InvocationContext) {
  return false;
}

// The target is ignored here; a widget that has to tell targets apart needs its own override.
bool Widget::perform_targeted_action(const WidgetAction& action, const Widget*, InvocationContext context) {
  return perform_action(action, context);
}

bool Widget::perform_key_action(std::string_view action_id, const WidgetAction& action, InvocationContext context) {
  // The parsed name and codes are dropped: parsing serves only to refuse malformed ids. An id
  // ending in ":300" returns false, as 300 is no byte, and perform_action is not reached.
  if (!parse_key_action(action_id)) {
    return false;
  }
  return perform_action(action, context);
}

// 69-78

bool Widget::needs_commit() const {
  bool answer = false;
  for_each_child([&](const Widget& child) {
    if (!answer) {
      answer = child.needs_commit();
    }
  });
  return answer;
}

std::optional<kavo_actions::ActionContext> Widget::commit_context() {
  for (Widget* child : children_mut()) {
    if (auto context = child->commit_context()) {
      return context;
    }
  }
  return std::nullopt;
}

// Hands out at most one invocation per call, from the first child that has one. A caller empties
// the tree by calling until none comes back, and later children wait while earlier ones still have
// some.
std::optional<kavo_actions::ControlInvocation> Widget::take_control_invocation() {
  for (Widget* child : children_mut()) {
    if (auto invocation = child->take_control_invocation()) {
      return invocation;
    }
  }
  return std::nullopt;
}

void Widget::propagate_reference(const void* reference) {
  for (Widget* child : children_mut()) {
    child->propagate_reference(reference);
  }
}

std::vector<ControlActionBinding> Widget::control_action_bindings() const {
  // The widget's own bindings, derived from its accessibility data, come before those of its
  // descendants.
  std::vector<ControlActionBinding> bindings = semantic_action_bindings(accessibility());
  for_each_child([&](const Widget& child) { append(bindings, child.control_action_bindings()); });
  return bindings;
}

void Widget::refresh_control_action_availability(const AvailabilityContext& context) {
  for (Widget* child : children_mut()) {
    child->refresh_control_action_availability(context);
  }
}

void Widget::on_commit() {
  for (Widget* child : children_mut()) {
    child->on_commit();
  }
}

void Widget::set_state(std::string_view) {
}

// 80-103

bool Widget::offer_input(std::uint8_t code, std::string_view value) {
  // Ends at the first child that accepts, so later siblings do not see the input;
  // propagate_code_b, in contrast, reaches each child.
  for (Widget* child : children_mut()) {
    if (child->offer_input(code, value)) {
      return true;
    }
  }
  return false;
}

void Widget::propagate_code_b(std::uint8_t code) {
  for (Widget* child : children_mut()) {
    child->propagate_code_b(code);
  }
}

std::vector<kavo_actions::Resource> Widget::resources(const StateDocument&) const {
  return {};
}

std::optional<kavo_actions::Resource> Widget::resolve_resource(const StateDocument&, std::string_view) const {
  return std::nullopt;
}

std::optional<ResourcePlacement> Widget::resource_placement(std::string_view) const {
  return std::nullopt;
}

std::vector<std::unique_ptr<SearchProvider>> Widget::search_providers() const {
  return {};
}

bool Widget::offer_code(std::uint8_t code) {
  for (Widget* child : children_mut()) {
    if (child->offer_code(code)) {
      return true;
    }
  }
  return false;
}

// 104-108

InvokeOutcome Widget::invoke_resource_operation(OperationClass operation_class,
                                                std::string_view kind,
                                                std::string_view payload,
                                                OperationExtra extra) {
  // This class is answered before the walk, so the children are not asked about it.
  if (operation_class == OperationClass::None) {
    return InvokeOutcome::handled(false);
  }
  for (Widget* child : children_mut()) {
    InvokeOutcome outcome = child->invoke_resource_operation(operation_class, kind, payload, extra);
    // An error ends the search just as success does. If the first child does not handle the
    // operation and the second fails, the error is returned and a third is not asked.
    if (outcome.error_message() != nullptr || outcome.is_handled()) {
      return outcome;
    }
  }
  return InvokeOutcome::handled(false);
}

OperationOutcome Widget::invoke_resource_operation_v2(OperationClass operation_class,
                                                      std::string_view kind,
                                                      std::string_view payload,
                                                      OperationExtra extra) {
  InvokeOutcome outcome = invoke_resource_operation(operation_class, kind, payload, extra);
  // The error is tested first, as an outcome that is not handled would otherwise hide the message.
  // The text is moved out of the local outcome, which is not used again on this path.
  if (auto* error = std::get_if<InvokeOutcome::Error>(&outcome.value)) {
    return OperationOutcome::rejected(std::move(error->message));
  }
  return outcome.is_handled() ? OperationOutcome::completed() : OperationOutcome::not_handled();
}

StartOutcome Widget::start_resource_operation(OperationTicket ticket,
                                              OperationClass operation_class,
                                              std::string_view kind,
                                              std::string_view payload,
                                              OperationExtra extra) {
  // Children get the chance to start the operation under the ticket first. Any answer other than
  // not handled, a rejection included, is final.
  for (Widget* child : children_mut()) {
    StartOutcome outcome = child->start_resource_operation(ticket, operation_class, kind, payload, extra);
    if (!outcome.is_not_handled()) {
      return outcome;
    }
  }
  // The immediate route, without the ticket, so its result is already completed or rejected. The
  // base invoke walks the children again: with base methods throughout, an operation nobody
  // handles reaches a grandchild's invoke three times, unless its class is None. An override that
  // declines should therefore leave nothing changed.
  OperationOutcome own = invoke_resource_operation_v2(operation_class, kind, payload, extra);
  if (auto* rejected = std::get_if<OperationRejected>(&own.value)) {
    return StartOutcome::rejected(std::move(rejected->message));
  }
  if (auto* completed = std::get_if<OperationCompleted>(&own.value)) {
    return StartOutcome::completed(std::move(*completed));
  }
  return StartOutcome::not_handled();
}

StartOutcome Widget::start_resource_operation_with_document(OperationTicket ticket,
                                                            OperationClass operation_class,
                                                            std::string_view kind,
                                                            std::string_view payload,
                                                            OperationExtra extra) {
  return start_resource_operation(ticket, operation_class, kind, payload, extra);
}

std::optional<CompletionRecord>
Widget::poll_resource_operation(OperationTicket ticket, bool cancel, OperationExtra extra) {
  // The ticket and the cancel flag go to one child after another until a record comes back, so a
  // child has to recognise its own tickets and answer none for others.
  for (Widget* child : children_mut()) {
    if (auto record = child->poll_resource_operation(ticket, cancel, extra)) {
      return record;
    }
  }
  return std::nullopt;
}

// 110-118

void Widget::deliver_notice(Notice) {
}

bool Widget::needs_animation_frame() const {
  bool answer = false;
  for_each_child([&](const Widget& child) {
    if (!answer) {
      answer = child.needs_animation_frame();
    }
  });
  return answer;
}

std::optional<Instant> Widget::next_wake_deadline() const {
  std::optional<Instant> earliest;
  for_each_child([&](const Widget& child) {
    std::optional<Instant> deadline = child.next_wake_deadline();
    // Children without a deadline are passed over. With none, 30 and 20 the result goes from none
    // to 30 to 20.
    if (deadline && (!earliest || *deadline < *earliest)) {
      earliest = deadline;
    }
  });
  return earliest;
}

std::optional<Rect> Widget::find_first_subtree_rect() const {
  std::optional<Rect> found;
  for_each_child([&](const Widget& child) {
    if (!found) {
      found = child.find_first_subtree_rect();
    }
  });
  return found;
}

// True when at least one child answers true, and false for a widget without children.
bool Widget::all_children_flag() const {
  bool answer = false;
  for_each_child([&](const Widget& child) {
    // Every child is asked, also after one answered true.
    bool flag = child.all_children_flag();
    answer = answer || flag;
  });
  return answer;
}

bool Widget::needs_redraw() const {
  bool has_child = false;
  bool answer = false;
  for_each_child([&](const Widget& child) {
    has_child = true;
    if (!answer) {
      answer = child.needs_redraw();
    }
  });
  // A widget without children answers true, so a leaf is redrawn each time unless it overrides
  // this. A container whose children all answer false gives false.
  return !has_child || answer;
}

// 119-125

void Widget::collect_damage(std::vector<Rect>& damage) const {
  if (needs_redraw()) {
    // Reports the whole rectangle of this widget and does not descend, so one changed grandchild
    // damages the full area of the widget asked.
    damage.push_back(get_rect());
  }
}

void Widget::mark_drawn() {
  for (Widget* child : children_mut()) {
    child->mark_drawn();
  }
}

void Widget::release_scene_cache() {
  for (Widget* child : children_mut()) {
    child->release_scene_cache();
  }
}

bool Widget::is_layout_dirty() const {
  bool has_child = false;
  bool answer = false;
  for_each_child([&](const Widget& child) {
    has_child = true;
    if (!answer) {
      answer = child.is_layout_dirty();
    }
  });
  // The same rule as in needs_redraw: without children the layout counts as dirty.
  return !has_child || answer;
}

bool Widget::layout_needs_measure() const {
  bool has_child = false;
  bool answer = false;
  for_each_child([&](const Widget& child) {
    has_child = true;
    if (!answer) {
      answer = child.layout_needs_measure();
    }
  });
  // A leaf has no child to ask and uses its own dirty state, so an override of is_layout_dirty
  // also settles this answer.
  return has_child ? answer : is_layout_dirty();
}

void Widget::draw_with_presence(
    Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) {
  // The rectangle is tested as it stands, without the transform, so the clip has to be in the same
  // coordinates as get_rect().
  if (is_outside_clip(paint, get_rect())) {
    return;
  }
  draw(scene, transform, text, theme, paint);
}

void Widget::draw_overlay(
    Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) {
  // No clip test is made here, so a child outside the clip can still draw its overlay.
  for (Widget* child : children_mut()) {
    // Each child gets its own copy, so a child that moves its transform
    // cannot shift its siblings.
    child->draw_overlay(scene, transform, text, theme, paint);
  }
}

} // namespace kavo_ui
