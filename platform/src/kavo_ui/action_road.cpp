#include <kavo_ui/action_road.hpp>

#include "tree_walk.hpp"

#include <kavo_actions/action_address.hpp>
#include <kavo_ui/notice_area.hpp>
#include <kavo_ui/runtime.hpp>
#include <kavo_ui/scene.hpp>
#include <kavo_ui/setting_failure.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>
#include <text_forms/ascii_case.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <set>
#include <utility>

namespace kavo_ui {
namespace {

using kavo_actions::ActionError;
using kavo_actions::ActionSpec;
using kavo_actions::Resource;

std::string hex(const std::array<std::uint8_t, 16>& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 0x0f];
  }
  return text;
}

OperationTicket fresh_ticket() {
  std::random_device device;
  OperationTicket ticket;
  for (std::size_t i = 0; i < ticket.bytes.size(); i += 4) {
    auto word = device();
    for (std::size_t j = 0; j < 4; ++j) {
      ticket.bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
    }
  }
  return ticket;
}

const Resource* find_node(const Resource& node, std::string_view id) {
  if (node.id == id) {
    return &node;
  }
  for (const auto& child : node.children) {
    if (const auto* found = find_node(child, id)) {
      return found;
    }
  }
  return nullptr;
}

std::optional<Resource> find_in(const std::vector<Resource>& nodes, std::string_view id) {
  for (const auto& node : nodes) {
    if (const auto* found = find_node(node, id)) {
      return *found;
    }
  }
  return std::nullopt;
}

// Nodes that the widgets below the root publish themselves (the root's own
// resources are the published tree).
std::optional<Resource> widget_tree_node(FrameLoop& loop, std::string_view id) {
  for (const Widget* widget : tree::all_widgets(loop.root())) {
    if (widget == &loop.root()) {
      continue;
    }
    if (auto found = find_in(widget->resources(loop.document()), id)) {
      return found;
    }
  }
  return std::nullopt;
}

// A section's own action as the light root's child carries it ("open").
// Nothing is read for the light root, while building the whole section may
// run the section's tools on this thread.
std::optional<ActionSpec>
light_section_action(FrameLoop& loop, std::string_view resource_id, std::string_view action_id) {
  if (!resource_id.starts_with(section_id_prefix)) {
    return std::nullopt;
  }
  auto root = loop.root().resolve_resource(loop.document(), light_root_id);
  if (!root) {
    return std::nullopt;
  }
  for (const auto& section : root->children) {
    if (section.id == resource_id) {
      const ActionSpec* spec = section.find_action(action_id);
      return spec != nullptr ? std::optional<ActionSpec>(*spec) : std::nullopt;
    }
  }
  return std::nullopt;
}

// The action a control of the tree is bound to, as the tree reports its
// controls' bindings.
std::optional<ActionSpec> bound_action(FrameLoop& loop, std::string_view resource_id, std::string_view action_id) {
  const std::string address = kavo_actions::ActionAddress{std::string(resource_id), std::string(action_id)}.encode();
  for (auto& binding : loop.root().control_action_bindings()) {
    if (binding.spec && binding.action_address == address) {
      return std::move(binding.spec);
    }
  }
  return std::nullopt;
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](char x, char y) { return text_forms::ascii_lower(x) == text_forms::ascii_lower(y); });
}

constexpr std::string_view not_offered = " must be one of the offered options";
constexpr std::string_view offered_twice = " matches more than one offered option ignoring case; give one exactly";

// An agent's text for a parameter that publishes its options must be one of
// them: a pane cannot take any other, and the agent would be told it was done.
// A text that differs from an option only in ASCII case is taken as that
// option, in the option's own spelling, since the panes compare exactly; when
// several options differ from it only so, none is guessed.
std::expected<kavo_actions::ActionArgs, ActionError> offered_options(const ActionSpec& spec,
                                                                     kavo_actions::ActionArgs args) {
  for (const auto& param : spec.params) {
    auto text = param.options.empty() ? std::nullopt : args.text(param.name);
    if (!text) {
      continue;
    }
    auto option = std::ranges::find(param.options, *text);
    if (option == param.options.end()) {
      auto alike = [&text](const std::string& offered) { return same_ignoring_ascii_case(offered, *text); };
      option = std::ranges::find_if(param.options, alike);
      if (option != param.options.end() &&
          std::ranges::find_if(std::next(option), param.options.end(), alike) != param.options.end()) {
        return std::unexpected(ActionError::refused(param.name + std::string(offered_twice)));
      }
    }
    if (option == param.options.end()) {
      return std::unexpected(ActionError::refused(param.name + std::string(not_offered)));
    }
    args.set(param.name, *option);
  }
  return args;
}

std::string canonical_text(const kavo_actions::EncodedAction& encoded) {
  return encoded.operation_type + ":" + encoded.payload;
}

RoadOutcome ended(RoadOutcome::Kind kind, std::string message, const kavo_actions::EncodedAction& encoded) {
  return RoadOutcome{kind, std::move(message), std::nullopt, canonical_text(encoded)};
}

// A set-setting whose value is now in the document waits for the sync in
// which its pane takes the value: the pane may fail to keep it (its save
// failed) and leaves the reason under the setting-failure key.
template <class Entry> std::optional<RoadOutcome> answer_after_taking(RoadOutcome written, Entry& entry) {
  if (written.kind != RoadOutcome::Kind::completed) {
    return written;
  }
  entry.wait = Entry::Wait::taking;
  entry.frames_waited = 0;
  return std::nullopt;
}

// The writes with the numbers the shown pane published.
file_writer::Writes writes_numbered(const std::vector<std::uint64_t>& numbers) {
  file_writer::Writes writes;
  for (std::uint64_t number : numbers) {
    if (auto write = file_writer::find(number)) {
      writes.push_back(std::move(*write));
    }
  }
  return writes;
}

std::string detail_text(const std::optional<OperationDetail>& detail) {
  return detail ? detail->text : std::string();
}

RoadOutcome from_record(const CompletionRecord& record, const kavo_actions::EncodedAction& encoded) {
  if (const auto* ok = std::get_if<CompletionRecord::Succeeded>(&record.outcome)) {
    return ended(RoadOutcome::Kind::succeeded, ok->output.empty() ? detail_text(ok->detail) : ok->output, encoded);
  }
  if (const auto* failed = std::get_if<CompletionRecord::Failed>(&record.outcome)) {
    RoadOutcome outcome = ended(RoadOutcome::Kind::failed, failed->message, encoded);
    outcome.code = failed->code;
    return outcome;
  }
  const auto& cancelled = std::get<CompletionRecord::Cancelled>(record.outcome);
  return ended(RoadOutcome::Kind::cancelled, cancelled.message, encoded);
}

// Whether the scene draws the message where the person sees it: inside the
// window and inside every clip around it (a line scrolled out of its page is
// not seen).
bool scene_shows_in_view(const Scene& scene, std::string_view message, Size logical) {
  std::vector<Rect> visible{Rect{0, 0, logical.width, logical.height}};
  for (const auto& command : scene.commands()) {
    if (const auto* clip = std::get_if<PushClipCommand>(&command)) {
      const Rect box = bounding_box(clip->shape);
      const Point a = clip->transform.apply(Point{box.x0, box.y0});
      const Point b = clip->transform.apply(Point{box.x1, box.y1});
      const Rect& outer = visible.back();
      visible.push_back(Rect{std::max(outer.x0, std::min(a.x, b.x)),
                             std::max(outer.y0, std::min(a.y, b.y)),
                             std::min(outer.x1, std::max(a.x, b.x)),
                             std::min(outer.y1, std::max(a.y, b.y))});
    } else if (std::holds_alternative<PopClipCommand>(command)) {
      if (visible.size() > 1) {
        visible.pop_back();
      }
    } else if (const auto* text = std::get_if<TextCommand>(&command);
               text != nullptr && text->text.find(message) != std::string::npos) {
      const Point at = text->transform.apply(text->position);
      const Rect& shown = visible.back();
      if (at.x >= shown.x0 && at.x < shown.x1 && at.y >= shown.y0 && at.y < shown.y1) {
        return true;
      }
    }
  }
  return false;
}

// The area the tree's notice area names, the first one in tree order.
std::optional<Rect> notice_area_of(const Widget& root) {
  for (const Widget* widget : tree::all_widgets(root)) {
    if (const auto* named = dynamic_cast<const NoticeArea*>(widget)) {
      return named->notice_area();
    }
  }
  return std::nullopt;
}

std::optional<Rect> focused_control_rect(Widget& root) {
  tree::Path focused = tree::focused_path(root);
  if (focused.empty() || focused.back() == &root) {
    return std::nullopt;
  }
  return focused.back()->get_rect();
}

// Looks each resource up once while one refresh runs: a lookup may build a
// whole section, and a page binds many controls to one section's actions.
// An action a control of the tree is bound to is found without a lookup, as
// the road finds it.
class RoadAvailability final : public AvailabilityContext {
public:
  RoadAvailability(const ActionRoad& road, FrameLoop& loop) : road(&road), loop(&loop) {
    for (const auto& binding : loop.root().control_action_bindings()) {
      if (auto address = kavo_actions::ActionAddress::decode(binding.action_address); address && binding.spec) {
        bound.emplace(std::move(address->resource), std::move(address->action));
      }
    }
  }

  bool is_available(std::string_view resource_id, std::string_view action_id) const override {
    if (bound.contains(std::pair<std::string, std::string>(resource_id, action_id))) {
      return true;
    }
    auto known = actions.find(resource_id);
    if (known == actions.end()) {
      known = actions.emplace(std::string(resource_id), action_ids(resource_id)).first;
    }
    return known->second.contains(action_id);
  }

private:
  // The actions a control's invocation finds: those of the node a widget
  // publishes and those of the published node.
  std::set<std::string, std::less<>> action_ids(std::string_view resource_id) const {
    std::set<std::string, std::less<>> ids;
    for (const auto& node : {widget_tree_node(*loop, resource_id), road->resolve(*loop, resource_id)}) {
      if (node) {
        for (const auto& spec : node->actions) {
          ids.insert(spec.id);
        }
      }
    }
    return ids;
  }

  const ActionRoad* road;
  FrameLoop* loop;
  std::set<std::pair<std::string, std::string>> bound;
  mutable std::map<std::string, std::set<std::string, std::less<>>, std::less<>> actions;
};

} // namespace

std::string agent_opened_notice(std::string_view page_title) {
  return "An agent opened " + std::string(page_title) + ".";
}

std::string_view outcome_kind_name(RoadOutcome::Kind kind) {
  switch (kind) {
  case RoadOutcome::Kind::succeeded:
    return "succeeded";
  case RoadOutcome::Kind::completed:
    return "completed";
  case RoadOutcome::Kind::failed:
    return "failed";
  case RoadOutcome::Kind::rejected:
    return "rejected";
  case RoadOutcome::Kind::cancelled:
    return "cancelled";
  case RoadOutcome::Kind::not_handled:
    break;
  }
  return "not_handled";
}

RootState read_root_state(const Widget& root) {
  RootState state;
  auto text = root.get_state();
  if (!text) {
    return state;
  }
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) {
    return state;
  }
  if (auto it = json.find("section"); it != json.end() && it->is_string()) {
    state.section = it->get<std::string>();
  }
  if (auto it = json.find("status"); it != json.end() && it->is_string()) {
    state.status = it->get<std::string>();
  }
  return state;
}

std::optional<std::string> section_holding(const Resource& tree, std::string_view resource_id) {
  if (resource_id.starts_with(section_id_prefix)) {
    return std::string(resource_id.substr(section_id_prefix.size()));
  }
  // The root's children are the sections.
  for (const auto& section : tree.children) {
    if (find_node(section, resource_id) != nullptr && section.id.starts_with(section_id_prefix)) {
      return section.id.substr(section_id_prefix.size());
    }
  }
  return std::nullopt;
}

std::optional<Resource> ActionRoad::resolve(FrameLoop& loop, std::string_view resource_id) const {
  if (auto found = loop.root().resolve_resource(loop.document(), resource_id)) {
    return found;
  }
  if (!resource_id.starts_with("settings.")) {
    return std::nullopt;
  }
  return find_in(loop.root().resources(loop.document()), resource_id);
}

std::optional<Resource>
ActionRoad::lookup(FrameLoop& loop, InvocationOrigin origin, std::string_view resource_id) const {
  bool widget_tree_first = origin == InvocationOrigin::control;
  auto first = widget_tree_first ? widget_tree_node(loop, resource_id) : resolve(loop, resource_id);
  if (first) {
    return first;
  }
  return widget_tree_first ? resolve(loop, resource_id) : widget_tree_node(loop, resource_id);
}

std::expected<ActionSpec, ActionError> ActionRoad::find_action(FrameLoop& loop,
                                                               InvocationOrigin origin,
                                                               std::string_view resource_id,
                                                               std::string_view action_id) const {
  auto in_node = [&](const std::optional<Resource>& node) -> std::optional<ActionSpec> {
    const ActionSpec* spec = node ? node->find_action(action_id) : nullptr;
    return spec != nullptr ? std::optional<ActionSpec>(*spec) : std::nullopt;
  };
  auto published = [&] {
    if (auto light = light_section_action(loop, resource_id, action_id)) {
      return light;
    }
    return in_node(resolve(loop, resource_id));
  };
  auto own = [&] { return in_node(widget_tree_node(loop, resource_id)); };
  auto bound = [&] { return bound_action(loop, resource_id, action_id); };
  // A control's binding first, then the nodes widgets publish, then the
  // published tree; an agent's the other way round.
  using Step = std::function<std::optional<ActionSpec>()>;
  const std::array<Step, 3> steps = origin == InvocationOrigin::control ? std::array<Step, 3>{bound, own, published}
                                                                        : std::array<Step, 3>{published, bound, own};
  for (const auto& step : steps) {
    if (auto spec = step()) {
      return std::move(*spec);
    }
  }
  return std::unexpected(ActionError::not_found(std::string(resource_id), std::string(action_id)));
}

void ActionRoad::after_next_frame(FrameLoop& loop, std::function<void(FrameLoop&)> task) {
  frame_tasks.push_back(std::move(task));
  loop.request_frame();
}

void ActionRoad::after_writes(FrameLoop& loop, file_writer::Writes writes, std::function<void(FrameLoop&)> task) {
  if (file_writer::outcome_of(writes)) {
    task(loop);
    return;
  }
  write_tasks.push_back({std::move(writes), std::move(task)});
}

std::expected<ActionRoad::Prepared, ActionError>
ActionRoad::prepare(FrameLoop& loop, InvocationOrigin origin, const kavo_actions::ControlInvocation& invocation) const {
  auto spec = find_action(loop, origin, invocation.resource_id, invocation.action_id);
  if (!spec) {
    return std::unexpected(std::move(spec.error()));
  }
  if (auto checked = ActionSpec::build_json(*spec, invocation.args); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  if (spec->is_privileged && origin == InvocationOrigin::agent) {
    return std::unexpected(ActionError::needs_confirmation(spec->id));
  }
  kavo_actions::ActionArgs args = invocation.args;
  if (origin == InvocationOrigin::agent) {
    auto offered = offered_options(*spec, std::move(args));
    if (!offered) {
      return std::unexpected(std::move(offered.error()));
    }
    args = std::move(*offered);
  }
  Prepared prepared{spec->encode(args), spec->mode};
  std::optional<std::string> declared = spec->operation_kind;
  if (!declared && spec->mode == kavo_actions::mode_set_setting) {
    declared = std::string(set_setting_type);
  }
  if (declared) {
    auto enforced = kavo_actions::enforce_operation_type(std::move(prepared.encoded), *declared);
    if (!enforced) {
      return std::unexpected(std::move(enforced.error()));
    }
    prepared.encoded = std::move(*enforced);
  }
  return prepared;
}

void ActionRoad::submit(kavo_actions::ControlInvocation invocation, FrameLoop& loop) {
  Running entry;
  entry.origin = InvocationOrigin::control;
  entry.resource_id = invocation.resource_id;
  entry.page = read_root_state(loop.root()).section;
  auto prepared = prepare(loop, InvocationOrigin::control, invocation);
  if (!prepared) {
    finish(loop, entry, RoadOutcome{RoadOutcome::Kind::rejected, prepared.error().display(), std::nullopt, {}});
    return;
  }
  entry.prepared = std::move(*prepared);
  // Written after this frame's sync: the pane takes it at the next one.
  control_setting_written = control_setting_written || entry.prepared.mode == kavo_actions::mode_set_setting;
  if (auto outcome = route(loop, entry)) {
    finish(loop, entry, std::move(*outcome));
    return;
  }
  running.push_back(std::move(entry));
}

std::expected<std::string, ActionError> ActionRoad::invoke(FrameLoop& loop,
                                                           std::string_view resource_id,
                                                           std::string_view action_id,
                                                           kavo_actions::ActionArgs args) {
  kavo_actions::ControlInvocation invocation{std::string(resource_id), std::string(action_id), std::move(args)};
  auto prepared = prepare(loop, InvocationOrigin::agent, invocation);
  if (!prepared) {
    return std::unexpected(std::move(prepared.error()));
  }
  Running entry;
  entry.ticket = hex(fresh_ticket().bytes);
  entry.origin = InvocationOrigin::agent;
  entry.resource_id = invocation.resource_id;
  entry.prepared = std::move(*prepared);
  std::string ticket = entry.ticket;
  if (auto outcome = route(loop, entry)) {
    finish(loop, entry, std::move(*outcome));
    return ticket;
  }
  const bool waits = entry.wait == Running::Wait::queued;
  running.push_back(std::move(entry));
  if (waits) {
    // One that shows no other section need not wait for the ones before it
    // that wait for the person.
    begin_queued(loop);
  }
  return ticket;
}

std::expected<std::optional<RoadOutcome>, std::string>
ActionRoad::poll(FrameLoop& loop, std::string_view ticket, bool cancel) {
  forget_old_results(loop.clock().now());
  if (auto done = finished.find(std::string(ticket)); done != finished.end()) {
    RoadOutcome outcome = std::move(done->second);
    finished.erase(done);
    return outcome;
  }
  auto entry = std::find_if(running.begin(), running.end(), [&](const Running& r) {
    return r.origin == InvocationOrigin::agent && r.ticket == ticket;
  });
  if (entry == running.end()) {
    if (expired.contains(ticket)) {
      return std::unexpected("the outcome of the invocation with the ticket " + std::string(ticket) +
                             " expired: it was not asked for within " + std::to_string(results_kept_for.count()) +
                             " minutes of its end");
    }
    return std::unexpected("no invocation has the ticket " + std::string(ticket));
  }
  if (cancel && !entry->operation && entry->has_not_run()) {
    // Still waiting for its turn or its pane: nothing has run yet. The next
    // one waiting begins after the coming frame.
    RoadOutcome outcome = ended(RoadOutcome::Kind::cancelled, std::string(cancelled_message), entry->prepared.encoded);
    running.erase(entry);
    operation_ended = true;
    loop.request_frame();
    return outcome;
  }
  if (cancel && entry->operation) {
    entry->cancel = true;
    auto record = loop.root().poll_resource_operation(*entry->operation, true, OperationExtra{&loop.document()});
    if (record) {
      RoadOutcome outcome = from_record(*record, entry->prepared.encoded);
      running.erase(entry);
      operation_ended = true;
      return outcome;
    }
    loop.request_frame();
  }
  return std::optional<RoadOutcome>{};
}

std::optional<RoadOutcome> ActionRoad::route(FrameLoop& loop, Running& entry) {
  const Prepared& prepared = entry.prepared;
  switch (prepared.mode) {
  case kavo_actions::mode_set_setting:
    if (entry.origin == InvocationOrigin::agent) {
      // Its turn comes in begin_queued.
      entry.wait = Running::Wait::queued;
      return std::nullopt;
    }
    // The pane takes the value at the next frame's sync and saves it.
    return answer_after_taking(execute_setting(loop, prepared), entry);
  case kavo_actions::mode_effect:
  case kavo_actions::mode_no_effect:
    if (entry.origin != InvocationOrigin::agent) {
      return start_on_root(loop, entry);
    }
    // An "open" or another section's operation would drop the pane that has
    // still to take an agent's value: it waits its turn in begin_queued.
    entry.wait = Running::Wait::queued;
    return std::nullopt;
  default:
    return ended(RoadOutcome::Kind::rejected,
                 "the action has an unknown mode " + std::to_string(prepared.mode),
                 prepared.encoded);
  }
}

std::optional<RoadOutcome> ActionRoad::start_on_root(FrameLoop& loop, Running& entry) {
  const auto& encoded = entry.prepared.encoded;
  OperationTicket ticket = fresh_ticket();
  const auto shown = shown_if_agent(loop, entry);
  if (entry.origin == InvocationOrigin::agent) {
    loop.note_agent_acted();
  }
  StartOutcome started = loop.root().start_resource_operation_with_document(ticket,
                                                                            OperationClass{entry.prepared.mode},
                                                                            encoded.operation_type,
                                                                            encoded.payload,
                                                                            OperationExtra{&loop.document()});
  note_agent_replaced_page(loop, entry, shown);
  if (std::holds_alternative<OperationAccepted>(started.value)) {
    entry.operation = ticket;
    started_unsynced = true;
    loop.request_frame();
    return std::nullopt;
  }
  if (const auto* rejected = std::get_if<OperationRejected>(&started.value)) {
    return ended(RoadOutcome::Kind::rejected, rejected->message, encoded);
  }
  if (const auto* completed = std::get_if<OperationCompleted>(&started.value)) {
    // What it changed (a section opened) shows in the next frame, not at the
    // next tick.
    loop.request_frame();
    return ended(RoadOutcome::Kind::completed, detail_text(completed->detail), encoded);
  }
  return ended(RoadOutcome::Kind::not_handled, "no part of the window takes this operation", encoded);
}

RoadOutcome ActionRoad::execute_setting(FrameLoop& loop, const Prepared& prepared) {
  const auto& encoded = prepared.encoded;
  auto done = loop.app().action_registry().execute(encoded.operation_type, encoded.payload, loop.document());
  // The owning pane takes the value at its next sync.
  loop.request_frame();
  if (!done) {
    return ended(RoadOutcome::Kind::rejected, done.error(), encoded);
  }
  return ended(RoadOutcome::Kind::completed, "", encoded);
}

std::optional<std::string> ActionRoad::shown_if_agent(FrameLoop& loop, const Running& entry) const {
  return entry.origin == InvocationOrigin::agent ? read_root_state(loop.root()).section : std::nullopt;
}

void ActionRoad::note_agent_replaced_page(FrameLoop& loop,
                                          const Running& entry,
                                          const std::optional<std::string>& shown_before) {
  if (entry.origin != InvocationOrigin::agent) {
    return;
  }
  const auto shown = read_root_state(loop.root()).section;
  if (shown == shown_before) {
    return;
  }
  last_agent_switch = loop.clock().now();
  loop.note_page_replaced_unasked();
  if (!closing && shown) {
    // Told to the person only: it is no outcome of theirs for the state to
    // report. It goes with the page it names.
    notice = Notice{
        RoadOutcome{
            RoadOutcome::Kind::completed, agent_opened_notice(section_title(loop, *shown)), std::nullopt, std::nullopt},
        loop.clock().now().after(notice_duration),
        Rect{},
        shown};
    loop.request_frame();
  }
}

std::string ActionRoad::section_title(FrameLoop& loop, std::string_view section) const {
  const std::string id = std::string(section_id_prefix) + std::string(section);
  if (auto root = loop.root().resolve_resource(loop.document(), light_root_id)) {
    for (const auto& child : root->children) {
      if (child.id == id && !child.title.empty()) {
        return child.title;
      }
    }
  }
  return std::string(section);
}

bool ActionRoad::would_switch(FrameLoop& loop, const Running& entry) const {
  // A root that does not say what it shows is not known to switch.
  const auto section = owning_section(loop, entry.resource_id);
  const auto shown = read_root_state(loop.root()).section;
  return section && shown && *section != *shown;
}

ActionRoad::PersonVerdict ActionRoad::person_verdict(FrameLoop& loop) const {
  const auto input = loop.person_input_at();
  // Once the window is gone nobody is looking at a page.
  if (closing || !input) {
    return PersonVerdict::go;
  }
  const Instant now = loop.clock().now();
  const bool at_work = now < input->after(person_pause);
  const bool switched_in_pause = last_agent_switch && *last_agent_switch >= *input;
  const bool away = now >= input->after(person_away_after);
  if (!at_work && (!switched_in_pause || away)) {
    return PersonVerdict::go;
  }
  if (!person_queue_since || now < person_queue_since->after(person_wait_limit)) {
    return PersonVerdict::wait;
  }
  // The queue's budget is spent. What the person types is never taken
  // from under them.
  const auto typed = loop.person_typed_at();
  if (typed && now < typed->after(person_pause)) {
    return PersonVerdict::refuse_typing;
  }
  const auto work_since = loop.person_at_work_since();
  const bool switched_in_work = last_agent_switch && work_since && *last_agent_switch >= *work_since;
  if (!switched_in_pause && !switched_in_work) {
    return PersonVerdict::go;
  }
  return PersonVerdict::refuse_at_work;
}

std::optional<Instant> ActionRoad::person_verdict_changes(FrameLoop& loop) const {
  const auto input = loop.person_input_at();
  if (!input) {
    return std::nullopt;
  }
  const Instant now = loop.clock().now();
  std::optional<Instant> soonest;
  for (const Instant at : {input->after(person_pause),
                           input->after(person_away_after),
                           person_queue_since.value_or(now).after(person_wait_limit)}) {
    if (at > now && (!soonest || at < *soonest)) {
      soonest = at;
    }
  }
  return soonest;
}

bool ActionRoad::person_edits_untaken(FrameLoop& loop) const {
  return loop.edits_untaken() || control_setting_untaken;
}

std::optional<RoadOutcome> ActionRoad::await_person_edits(FrameLoop& loop, Running& entry) {
  entry.wait = Running::Wait::edits;
  entry.frames_waited = 0;
  loop.request_frame();
  return std::nullopt;
}

std::optional<RoadOutcome> ActionRoad::begin_agent_operation(FrameLoop& loop, Running& entry, bool edits_awaited) {
  if (closing && entry.prepared.encoded.operation_type == open_pane_kind) {
    // The window is gone: a section opened now would only be built and
    // dropped.
    return ended(RoadOutcome::Kind::cancelled, std::string(cancelled_message), entry.prepared.encoded);
  }
  // The operation may open its section or build the page again.
  if (!edits_awaited && person_edits_untaken(loop)) {
    return await_person_edits(loop, entry);
  }
  return start_on_root(loop, entry);
}

std::optional<RoadOutcome> ActionRoad::begin_agent_setting(FrameLoop& loop, Running& entry, bool edits_awaited) {
  if (!edits_awaited && person_edits_untaken(loop)) {
    auto section = owning_section(loop, entry.resource_id);
    auto shown = read_root_state(loop.root()).section;
    if (section && section != shown) {
      return await_person_edits(loop, entry);
    }
  }
  auto wait = select_owning_section(loop, entry);
  if (!wait) {
    return wait.error();
  }
  if (*wait) {
    entry.wait = Running::Wait::pane;
    entry.frames_waited = 0;
    loop.request_frame();
    return std::nullopt;
  }
  return answer_after_taking(run_agent_setting(loop, entry), entry);
}

std::optional<RoadOutcome> ActionRoad::advance_agent_setting(FrameLoop& loop, Running& entry) {
  switch (entry.wait) {
  case Running::Wait::queued:
  case Running::Wait::person:
    // Their turn comes in begin_queued.
    return std::nullopt;
  case Running::Wait::edits:
    entry.frames_waited += 1;
    if (person_edits_untaken(loop) && entry.frames_waited < edit_sync_frames) {
      return std::nullopt;
    }
    return entry.prepared.mode == kavo_actions::mode_set_setting ? begin_agent_setting(loop, entry, true)
                                                                 : begin_agent_operation(loop, entry, true);
  case Running::Wait::pane:
    break;
  case Running::Wait::taking:
    // The frame's sync took the value.
    return after_taking(loop, entry);
  case Running::Wait::saving:
  case Running::Wait::shown:
    return advance_saving(loop, entry);
  }
  entry.frames_waited += 1;
  bool unsynced = loop.root().resource_placement(entry.resource_id).value_or(ResourcePlacement{}).pane_pending_sync;
  if (unsynced && entry.frames_waited < pane_sync_frames) {
    return std::nullopt;
  }
  if (!shows_section_of(loop, entry) && entry.selections < section_selections) {
    // Another section is shown by now: showing its own again waits for its
    // turn, as any switch does.
    entry.wait = Running::Wait::queued;
    return std::nullopt;
  }
  return answer_after_taking(run_agent_setting(loop, entry), entry);
}

RoadOutcome ActionRoad::run_agent_setting(FrameLoop& loop, Running& entry) {
  setting_untaken = true;
  loop.note_agent_acted();
  // A failure left from a person's own edit is not this value's.
  (void)take_setting_failure(loop.document());
  return execute_setting(loop, entry.prepared);
}

std::optional<RoadOutcome> ActionRoad::advance_control_setting(FrameLoop& loop, Running& entry) {
  if (entry.wait == Running::Wait::saving || entry.wait == Running::Wait::shown) {
    return advance_saving(loop, entry);
  }
  // Written after the sync of the frame it came in: the next one takes it.
  entry.frames_waited += 1;
  if (entry.frames_waited < 2) {
    // A failure a sync left before that one (a late write of an earlier
    // change) is not this value's; the entries before it have read theirs.
    (void)take_setting_failure(loop.document());
    return std::nullopt;
  }
  return after_taking(loop, entry);
}

std::optional<RoadOutcome> ActionRoad::after_taking(FrameLoop& loop, Running& entry) {
  if (auto failure = take_setting_failure(loop.document())) {
    return ended(RoadOutcome::Kind::failed, std::move(*failure), entry.prepared.encoded);
  }
  // The value stands once the writes the pane's values rest on have landed:
  // the save that holds it, or the earlier ones that already held it.
  entry.writes = writes_numbered(read_setting_writes(loop.document()));
  if (entry.writes.empty()) {
    return ended(RoadOutcome::Kind::completed, "", entry.prepared.encoded);
  }
  entry.wait = Running::Wait::saving;
  entry.frames_waited = 0;
  return advance_saving(loop, entry);
}

std::optional<RoadOutcome> ActionRoad::advance_saving(FrameLoop& loop, Running& entry) {
  auto saved = file_writer::outcome_of(entry.writes);
  if (!saved) {
    // The writer wakes the loop when a write ends.
    return std::nullopt;
  }
  if (entry.wait == Running::Wait::saving) {
    // The pane learns the outcome at its next sync: the answer comes after
    // the page shows it.
    entry.wait = Running::Wait::shown;
    loop.request_frame();
    return std::nullopt;
  }
  if (!*saved) {
    return ended(
        RoadOutcome::Kind::failed, std::string(setting_not_saved_prefix) + saved->error(), entry.prepared.encoded);
  }
  return ended(RoadOutcome::Kind::completed, "", entry.prepared.encoded);
}

bool ActionRoad::agent_setting_busy() const {
  return setting_untaken || std::any_of(running.begin(), running.end(), [](const Running& r) {
           return r.origin == InvocationOrigin::agent && !r.operation && !r.is_saving() && !r.waits_its_turn();
         });
}

void ActionRoad::begin_queued(FrameLoop& loop) {
  // Switches go in the order they came: once one waits for the person, so
  // do the ones behind it; those that switch nothing go past.
  bool switch_waits = false;
  for (std::size_t at = 0; at < running.size() && !agent_setting_busy();) {
    Running& entry = running[at];
    if (!entry.waits_its_turn()) {
      ++at;
      continue;
    }
    const PersonVerdict verdict = !would_switch(loop, entry) ? PersonVerdict::go
                                  : switch_waits             ? PersonVerdict::wait
                                                             : person_verdict(loop);
    std::optional<RoadOutcome> outcome;
    switch (verdict) {
    case PersonVerdict::go:
      outcome = begin_waiting(loop, entry);
      break;
    case PersonVerdict::wait:
      entry.wait = Running::Wait::person;
      switch_waits = true;
      break;
    case PersonVerdict::refuse_typing:
      outcome = ended(RoadOutcome::Kind::rejected, std::string(person_typing_refusal), entry.prepared.encoded);
      break;
    case PersonVerdict::refuse_at_work:
      outcome = ended(RoadOutcome::Kind::rejected, std::string(person_at_work_refusal), entry.prepared.encoded);
      break;
    }
    if (!outcome) {
      ++at;
      continue;
    }
    Running ended_entry = std::move(entry);
    running.erase(running.begin() + static_cast<std::ptrdiff_t>(at));
    finish(loop, ended_entry, std::move(*outcome));
  }
  const Instant now = loop.clock().now();
  const bool person_waited = std::ranges::any_of(
      running, [](const Running& r) { return r.origin == InvocationOrigin::agent && r.wait == Running::Wait::person; });
  if (!person_waited) {
    person_queue_since.reset();
    person_queue_wake.reset();
    return;
  }
  if (!person_queue_since) {
    person_queue_since = now;
  }
  person_queue_wake = person_verdict_changes(loop);
}

std::optional<RoadOutcome> ActionRoad::begin_waiting(FrameLoop& loop, Running& entry) {
  entry.wait = Running::Wait::queued;
  if (entry.prepared.mode == kavo_actions::mode_set_setting) {
    return begin_agent_setting(loop, entry, false);
  }
  return begin_agent_operation(loop, entry, false);
}

bool ActionRoad::shows_section_of(FrameLoop& loop, const Running& entry) const {
  auto shown = read_root_state(loop.root()).section;
  return !entry.section || !shown || *shown == *entry.section;
}

std::optional<std::string> ActionRoad::owning_section(FrameLoop& loop, std::string_view resource_id) const {
  if (auto placement = loop.root().resource_placement(resource_id)) {
    return placement->section_id;
  }
  if (resource_id.starts_with(section_id_prefix)) {
    return std::string(resource_id.substr(section_id_prefix.size()));
  }
  for (const auto& tree : loop.root().resources(loop.document())) {
    if (auto section = section_holding(tree, resource_id)) {
      return section;
    }
  }
  return std::nullopt;
}

std::expected<bool, RoadOutcome> ActionRoad::select_owning_section(FrameLoop& loop, Running& entry) {
  std::string_view resource_id = entry.resource_id;
  entry.selections += 1;
  std::optional<std::string> section = owning_section(loop, resource_id);
  entry.section = section;
  if (!section) {
    // Not a section's setting: nothing to select.
    return false;
  }
  std::string payload = nlohmann::json(*section).dump();
  const auto shown = shown_if_agent(loop, entry);
  StartOutcome opened = loop.root().start_resource_operation_with_document(
      fresh_ticket(), OperationClass::Update, open_pane_kind, payload, OperationExtra{&loop.document()});
  note_agent_replaced_page(loop, entry, shown);
  if (const auto* rejected = std::get_if<OperationRejected>(&opened.value)) {
    return std::unexpected(RoadOutcome{
        RoadOutcome::Kind::rejected, rejected->message, std::nullopt, std::string(open_pane_kind) + ":" + payload});
  }
  return pane_pending(loop, resource_id);
}

bool ActionRoad::pane_pending(FrameLoop& loop, std::string_view resource_id) const {
  if (auto placement = loop.root().resource_placement(resource_id)) {
    return placement->pane_pending_sync;
  }
  // A root that does not say whether its pane has synced gets a frame anyway.
  return true;
}

void ActionRoad::after_frame(FrameLoop& loop) {
  for (auto& task : std::exchange(frame_tasks, {})) {
    task(loop);
  }
  for (auto& waiting : std::exchange(write_tasks, {})) {
    if (file_writer::outcome_of(waiting.writes)) {
      waiting.task(loop);
    } else {
      write_tasks.push_back(std::move(waiting));
    }
  }
  const SurfaceSize surface = loop.surface().size();
  const Size logical{surface.width / loop.scale_factor(), surface.height / loop.scale_factor()};
  if (auto line = take_shown_failure(loop.document())) {
    unconfirmed.push_back(Told{RoadOutcome{RoadOutcome::Kind::failed, std::move(*line), std::nullopt, std::nullopt},
                               read_root_state(loop.root()).section});
  }
  for (auto& told : std::exchange(unconfirmed, {})) {
    if (page_left(loop, told.page)) {
      // Not told over another page; the state still reports it.
      last_notice_outcome = std::move(told.outcome);
    } else if (!scene_shows_in_view(loop.scene(), told.outcome.message, logical)) {
      show_notice(loop, std::move(told));
    } else if (told.outcome.kind == RoadOutcome::Kind::failed) {
      // The page says it in view of the control: no notice says it again,
      // and the state still reports it.
      last_notice_outcome = std::move(told.outcome);
    }
  }
  advance_running(loop);
  if (notice && (loop.clock().now() >= notice->until || page_left(loop, notice->page))) {
    notice.reset();
    loop.request_frame();
  }
}

bool ActionRoad::page_left(FrameLoop& loop, const std::optional<std::string>& page) {
  return page && read_root_state(loop.root()).section != page;
}

bool ActionRoad::after_closing_sync(FrameLoop& loop) {
  closing = true;
  started_unsynced = false;
  advance_running(loop);
  // A set-setting still to be taken, or an operation whose pane has not
  // synced since it started, wants the pane of its section to sync; what
  // only waits for its writes wants nothing more of the window.
  return started_unsynced ||
         std::ranges::any_of(running, [](const Running& entry) { return !entry.operation && !entry.is_saving(); });
}

void ActionRoad::advance_running(FrameLoop& loop) {
  // This frame's sync took what a set-setting wrote before it; what a
  // control wrote after it waits for the next.
  setting_untaken = false;
  control_setting_untaken = std::exchange(control_setting_written, false);
  std::vector<Running> still;
  for (auto& entry : std::exchange(running, {})) {
    if (entry.operation) {
      auto record =
          loop.root().poll_resource_operation(*entry.operation, entry.cancel, OperationExtra{&loop.document()});
      if (record) {
        finish(loop, entry, from_record(*record, entry.prepared.encoded));
        continue;
      }
    } else if (auto outcome = entry.origin == InvocationOrigin::agent ? advance_agent_setting(loop, entry)
                                                                      : advance_control_setting(loop, entry)) {
      finish(loop, entry, std::move(*outcome));
      continue;
    }
    if (entry.wait == Running::Wait::saving || entry.wait == Running::Wait::person) {
      // Its writes run: the writer wakes the loop when one ends. Or it waits
      // for the person, until the deadline the road gives the loop.
      still.push_back(std::move(entry));
      continue;
    }
    loop.request_frame();
    still.push_back(std::move(entry));
  }
  // Invocations that began while the old list was walked stay too.
  for (auto& entry : running) {
    still.push_back(std::move(entry));
  }
  running = std::move(still);
  begin_queued(loop);
}

void ActionRoad::finish(FrameLoop& loop, const Running& entry, RoadOutcome outcome) {
  operation_ended = true;
  if (entry.origin == InvocationOrigin::agent) {
    const Instant now = loop.clock().now();
    forget_old_results(now);
    finished[entry.ticket] = std::move(outcome);
    finished_order.emplace_back(now, entry.ticket);
    return;
  }
  switch (outcome.kind) {
  case RoadOutcome::Kind::rejected:
    show_notice(loop, Told{std::move(outcome), entry.page});
    return;
  case RoadOutcome::Kind::failed:
  case RoadOutcome::Kind::succeeded:
  case RoadOutcome::Kind::completed:
    // Said by a notice unless the page shows it where the person looks.
    if (!outcome.message.empty()) {
      unconfirmed.push_back(Told{std::move(outcome), entry.page});
      loop.request_frame();
    }
    return;
  default:
    return;
  }
}

void ActionRoad::forget_old_results(Instant now) {
  // Polled outcomes left the map already; their place in the order goes when
  // its time comes.
  while (!finished_order.empty() && now >= finished_order.front().first.after(results_kept_for)) {
    auto [ended_at, ticket] = std::move(finished_order.front());
    finished_order.pop_front();
    if (finished.erase(ticket) > 0) {
      expired.insert(ticket);
      expired_order.emplace_back(now, std::move(ticket));
    }
  }
  while (!expired_order.empty() && now >= expired_order.front().first.after(expired_tickets_kept_for)) {
    expired.erase(expired_order.front().second);
    expired_order.pop_front();
  }
}

void ActionRoad::show_notice(FrameLoop& loop, Told told) {
  last_notice_outcome = told.outcome;
  notice = Notice{std::move(told.outcome), loop.clock().now().after(notice_duration), Rect{}, std::move(told.page)};
  loop.request_frame();
}

void ActionRoad::draw_overlay(FrameLoop& loop, Scene& scene, TextRenderer& text, const Theme& theme, Size logical) {
  if (!notice) {
    return;
  }
  constexpr double text_size = 13.0;
  constexpr double padding = 12.0;
  constexpr double margin = 16.0;
  const Rect window{0.0, 0.0, logical.width, logical.height};
  const Rect area = notice_area_of(loop.root()).value_or(window).intersect(window);
  TextStyle style{text_size, FontWeight::Medium, std::max(0.0, area.width() - 2 * (margin + padding))};
  TextMetrics metrics = text.measure(notice->outcome.message, style);
  const Rect box = notice_box(
      area, Size{metrics.width + 2 * padding, metrics.height + 2 * padding}, margin, focused_control_rect(loop.root()));
  notice->box = box;
  bool failure =
      notice->outcome.kind == RoadOutcome::Kind::failed || notice->outcome.kind == RoadOutcome::Kind::rejected;
  scene.fill(Affine::identity(), RoundedRect{box, theme.corner_radius}, Brush(theme.colors.surface_raised));
  scene.stroke(StrokeStyle::with_width(1.0),
               Affine::identity(),
               RoundedRect{box, theme.corner_radius},
               Brush(failure ? theme.colors.danger : theme.colors.border));
  text.set_transform(Affine::identity());
  text.draw_text(notice->outcome.message, style, theme.colors.text_primary, Point{box.x0 + padding, box.y0 + padding});
}

std::optional<Instant> ActionRoad::next_wake_deadline() const {
  std::optional<Instant> soonest;
  if (notice) {
    soonest = notice->until;
  }
  if (person_queue_wake && (!soonest || *person_queue_wake < *soonest)) {
    soonest = person_queue_wake;
  }
  return soonest;
}

std::unique_ptr<AvailabilityContext> ActionRoad::availability(FrameLoop& loop) {
  return std::make_unique<RoadAvailability>(*this, loop);
}

bool ActionRoad::take_operation_ended() {
  return std::exchange(operation_ended, false);
}

} // namespace kavo_ui
