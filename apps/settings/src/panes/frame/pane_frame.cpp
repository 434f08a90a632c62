#include "panes/frame/pane_frame.hpp"

#include "actions/state_values.hpp"
#include "faults/fatal.hpp"

#include <kavo_ui/event_dispatch.hpp>
#include <kavo_ui/widgets/support.hpp>

#include <array>
#include <utility>

namespace settings::panes {

bool state_doc_bool(const kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key) {
  return read_state_bool(document, object, key).value_or(false);
}

kavo_ui::NodeId
PaneFrame::build_layout(kavo_ui::LayoutTree& tree, kavo_ui::LayoutContext& context, kavo_ui::WidgetRegistry& registry) {
  // The window lays out in every frame that syncs; new widgets in every
  // frame would keep asking for one more, so the content is built anew only
  // when the pane asked for it.
  if (auto fresh = take_fresh_content()) {
    if (requests_attached) {
      // The new controls show the pane's own document before they are drawn.
      kavo_ui::SyncContext sync_context;
      fresh->sync(state, sync_context);
    }
    content = std::move(fresh);
  }
  content_node = content->build_layout(tree, context, registry);
  kavo_ui::LayoutStyle style = kavo_ui::LayoutStyle::column();
  style.width = kavo_ui::Dimension::percent(100.0);
  const std::array<kavo_ui::NodeId, 1> children = {content_node};
  auto node = tree.new_with_children(style, children);
  if (!node && pane_node_optional) {
    registry.register_widget(content_node, this);
    return content_node;
  }
  if (!node) {
    fatal("settings::panes", "create the pane's layout node", {{"error", node.error().display()}});
  }
  registry.register_widget(*node, this);
  return *node;
}

void PaneFrame::apply_layout(const kavo_ui::LayoutTree& tree, kavo_ui::NodeId node, double origin_x, double origin_y) {
  if (content && node == content_node) {
    // The pane stands on its content's node: one place, not two offsets.
    content->apply_layout(tree, node, origin_x, origin_y);
    rect = content->get_rect();
    return;
  }
  if (tree.layout(node)) {
    rect = kavo_ui::node_rect(tree, node, origin_x, origin_y);
  }
  if (content && tree.layout(content_node)) {
    content->apply_layout(tree, content_node, rect.x0, rect.y0);
  }
}

void PaneFrame::draw(kavo_ui::Scene& scene,
                     kavo_ui::Affine transform,
                     kavo_ui::TextRenderer& text,
                     const kavo_ui::Theme& theme,
                     const kavo_ui::PaintContext& paint) {
  if (content) {
    content->draw_with_presence(scene, transform, text, theme, paint);
  }
}

void PaneFrame::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  const bool list_held = page_holds_pointer(event);
  if (content) {
    kavo_ui::forward_event(child_list(), event, context);
  }
  take_way_out(event, context, list_held);
}

std::unique_ptr<kavo_ui::Widget> PaneFrame::take_fresh_content() {
  if (content && !structure_dirty && !content_stale) {
    return nullptr;
  }
  // The change this build shows is still reported once, but must not make
  // the frame loop's next take ask for yet another build: a field clicked in
  // between would lose its focus.
  structure_built = structure_built || std::exchange(structure_dirty, false);
  content_stale = false;
  return view();
}

bool PaneFrame::take_structure_dirty() {
  const bool unbuilt = std::exchange(structure_dirty, false);
  // A change taken before the next layout still rebuilds the content there.
  content_stale = content_stale || unbuilt;
  bool dirty = std::exchange(structure_built, false) || std::exchange(follow_up_wanted, false) || unbuilt;
  if (content) {
    dirty = content->take_structure_dirty() || dirty;
  }
  return dirty;
}

bool PaneFrame::is_layout_dirty() const {
  return !content || structure_dirty || content_stale || content->is_layout_dirty();
}

bool PaneFrame::is_current_operation(std::string_view operation_text) const {
  if (!status_attached) {
    return true;
  }
  const OperationStatus status = operations->status_of(taken_record);
  return operations->with_page(taken_record) && status.operation() != nullptr && *status.operation() == operation_text;
}

void PaneFrame::finish_operation(std::string_view operation_text, OperationResult outcome) const {
  if (status_attached && is_current_operation(operation_text)) {
    finish_request(taken_record, std::move(outcome));
  }
}

void PaneFrame::finish_request(OperationId record, OperationResult outcome) const {
  // Succeeded only once what it stored, and what that was built on, is on
  // disk.
  auto writes = outcome ? saves_basis() : file_writer::Writes{};
  operations->end(record, std::move(outcome), std::move(writes));
}

OperationId PaneFrame::answering(std::string_view operation_text) const {
  return status_attached && is_current_operation(operation_text) ? taken_record : no_operation;
}

void PaneFrame::await_confirmation(std::string_view operation_text) const {
  if (status_attached && is_current_operation(operation_text)) {
    operations->await_confirmation(taken_record);
  }
}

std::optional<std::string> PaneFrame::running_operation_text() const {
  if (!status_attached) {
    return std::nullopt;
  }
  const OperationStatus status = operations->status_of(operations->needing_page());
  return status.operation() != nullptr ? std::optional(*status.operation()) : std::nullopt;
}

void PaneFrame::attach_requests(DeviceLocalRequestCell cell) {
  request_cell = std::move(cell);
  requests_attached = true;
}

void PaneFrame::attach_status(std::shared_ptr<HeldOperations> records) {
  if (records) {
    operations = std::move(records);
    status_attached = true;
  }
}

kavo_ui::StateDocument& PaneFrame::working_document(kavo_ui::StateDocument& passed) {
  return requests_attached ? state : passed;
}

void PaneFrame::sync_content(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) {
  // A pane outside a window keeps records of its own, which nobody else
  // moves on.
  if (!status_attached) {
    operations->advance(context.now);
  }
  settle_saves(document);
  if (content) {
    content->sync(document, context);
  }
}

void PaneFrame::build_changed_content(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) {
  settle_saves(document);
  if (auto fresh = take_fresh_content()) {
    content = std::move(fresh);
    content->sync(document, context);
  }
}

void PaneFrame::sync_content_and_follow_edits(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) {
  const auto heads = document.get_heads();
  sync_content(document, context);
  if (document.get_heads() != heads) {
    request_follow_up();
  }
  build_changed_content(document, context);
}

std::vector<kavo_ui::Widget*> PaneFrame::child_list() const {
  if (!content) {
    return {};
  }
  return {content.get()};
}

} // namespace settings::panes
