#pragma once
// The widget contract: every visible element, from the root through the panes
// down to a single text, is a Widget. The runtime drives the root through
// these operations every frame and each container passes them on.
//
// The order of the virtual functions below is the order of the runtime's
// operation table and never changes; the slot numbers in the group comments
// count from 1. A widget type overrides what it supplies and takes the
// default for the rest. Five operations have no default (build_layout,
// apply_layout, draw, type_name, get_rect).
//
// Children. A container lists its children by overriding child_list() once:
// the defaults of children() and children_mut() both serve that list, so a
// pane returns its content widget there once built, and nothing before. A
// type may still override children() and children_mut() separately. Child
// lists are non-owning and built anew for every call; owned widgets are
// std::unique_ptr<Widget>.
//
// Const-ness follows the list a default walks: operations that read the
// shared list or the visitor are const, those that walk children_mut() are
// not.

#include <widget/child_visitor.hpp>

#include <kavo_actions/action_context.hpp>
#include <kavo_actions/control_invocation.hpp>
#include <kavo_actions/resource.hpp>
#include <kavo_ui/accessibility.hpp>
#include <kavo_ui/fwd.hpp>
#include <kavo_ui/geometry.hpp>
#include <kavo_ui/instant.hpp>
#include <kavo_ui/operation.hpp>
#include <kavo_ui/paint.hpp>
#include <kavo_ui/records.hpp>
#include <kavo_ui/search_provider.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kavo_ui {

class Widget {
public:
  virtual ~Widget() = default;

  // 1-3: text and view records.
  virtual std::vector<TextRecord> collect_text_records(const TextRecordContext& context) const;
  virtual std::vector<std::string> collect_texts();
  virtual std::vector<ViewRecord> collect_view_records_a();
  // 4
  virtual std::optional<std::uint8_t> reserved_value_a() const { return std::nullopt; }
  // 5-7
  virtual bool any_descendant_flag() const;
  virtual std::vector<ViewRecord> collect_view_records_b();
  virtual std::vector<ViewRecord> collect_view_records_c();
  // 8
  virtual std::optional<std::uint64_t> reserved_value_b() const { return std::nullopt; }
  // 9
  virtual std::optional<FoundRecord> find_first_record(FindRecordContext& context);

  // 10-19: extension slots of the runtime.
  virtual const void* extension_object_a() const { return nullptr; }
  virtual const void* extension_object_b() const { return nullptr; }
  virtual std::optional<std::string_view> extension_text_a() const { return std::nullopt; }
  virtual const void* extension_object_c() const { return nullptr; }
  virtual std::optional<std::string_view> extension_text_b() const { return std::nullopt; }
  virtual const void* extension_object_d() const { return nullptr; }
  virtual std::optional<std::string_view> extension_text_c() const { return std::nullopt; }
  virtual const void* extension_object_e() const { return nullptr; }
  virtual std::optional<std::string_view> extension_text_d() const { return std::nullopt; }
  virtual const void* extension_object_f() const { return nullptr; }

  // 20-21: passed to every child.
  virtual void propagate_code(std::uint8_t code);
  virtual void set_interaction_environment(const InteractionEnvironment& environment);

  // 22: does nothing by default; every container of the program supplies its own.
  virtual void sync(StateDocument& document, SyncContext& context);

  // 23-24
  virtual std::optional<std::string_view> extension_text_e() const { return std::nullopt; }
  virtual const void* extension_object_g() const { return nullptr; }

  // 25-33: frame, layout and drawing.
  virtual bool update() { return false; }
  virtual NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) = 0;
  virtual Size measure(MeasureContext& context);
  virtual double adjust_layout_style(const LayoutStyle& style);
  virtual std::optional<std::uint64_t> reserved_value_c() const { return std::nullopt; }
  virtual double adjust_layout_style_secondary(const LayoutStyle& style);
  virtual void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) = 0;
  virtual void
  draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) = 0;
  virtual void handle_event(const Event& event, EventContext& context);

  // 34
  virtual void reserved_notice_a() {}

  // 35-37: the child lists and the visitor over children().
  virtual std::vector<const Widget*> children() const;
  virtual void for_each_child(ChildVisitor visitor) const;
  virtual std::vector<Widget*> children_mut();

  // 38-42: published kinds and identity.
  virtual std::vector<std::string_view> operation_kinds() const { return {}; }
  virtual std::unordered_set<std::string> resource_operation_handlers() const;
  virtual std::string_view type_name() const = 0;
  virtual std::optional<std::string> id() const { return std::nullopt; }
  // The widget itself when its type offers run-time type inspection.
  virtual const Widget* as_any() const { return nullptr; }

  // 43: whether target lies in this subtree (compared by address).
  virtual bool reveal_descendant(const Widget& target);
  // 44
  virtual std::vector<const Widget*> reserved_list() const { return {}; }

  // 45-50: rectangle, pointer and tooltip.
  virtual Rect get_rect() const = 0;
  virtual std::optional<Rect> child_clip_rect() const { return std::nullopt; }
  virtual std::optional<FoundRecord> find_first_child_record();
  virtual std::optional<CursorIcon> cursor_icon_at(Point point) const;
  virtual std::optional<std::string> tooltip() const { return std::nullopt; }
  virtual std::optional<TooltipRecord> tooltip_at(Point point) const;

  // 51-56: focus.
  virtual bool is_focusable() const { return false; }
  virtual void set_focus(bool focused);
  virtual bool is_focused() const { return false; }
  virtual bool reserved_flag_a() const { return false; }
  virtual std::optional<Rect> ime_cursor_rect() const { return std::nullopt; }
  virtual bool reserved_flag_b() const { return false; }

  // 57-61
  virtual std::optional<AccessibilityRecord> accessibility() const { return std::nullopt; }
  virtual std::optional<std::uint64_t> reserved_value_d() const { return std::nullopt; }
  virtual std::uint64_t reserved_value_e() const { return 0; }
  virtual std::uint64_t reserved_value_f() const { return 0; }
  virtual std::optional<std::uint64_t> reserved_value_g() const { return std::nullopt; }

  // 62-64: actions. The targeted form and key actions end in the widget's own
  // perform_action.
  virtual bool perform_action(const WidgetAction& action, InvocationContext context);
  virtual bool perform_targeted_action(const WidgetAction& action, const Widget* target, InvocationContext context);
  virtual bool perform_key_action(std::string_view action_id, const WidgetAction& action, InvocationContext context);

  // 65-68
  virtual bool is_enabled() const { return true; }
  virtual std::optional<std::uint8_t> reserved_kind() const { return std::nullopt; }
  virtual bool reserved_flag_c() const { return true; }
  virtual bool reserved_flag_d() const { return false; }

  // 69-78: commits, bound controls and state.
  virtual bool needs_commit() const;
  virtual std::optional<kavo_actions::ActionContext> commit_context();
  virtual std::optional<kavo_actions::ControlInvocation> take_control_invocation();
  virtual void propagate_reference(const void* reference);
  virtual std::vector<ControlActionBinding> control_action_bindings() const;
  virtual void refresh_control_action_availability(const AvailabilityContext& context);
  virtual void on_commit();
  virtual std::optional<std::string> get_state() const { return std::nullopt; }
  virtual void set_state(std::string_view state);
  virtual std::optional<TextReview> text_review() const { return std::nullopt; }

  // 79-84
  virtual void reserved_notice_b() {}
  virtual bool offer_input(std::uint8_t code, std::string_view value);
  virtual bool reserved_flag_f() { return false; }
  virtual std::optional<std::string> reserved_text() const { return std::nullopt; }
  virtual std::optional<std::uint64_t> reserved_value_h() const { return std::nullopt; }
  virtual void reserved_notice_c() {}

  // 85-91
  virtual std::optional<ThemeOverride> theme_override() const { return std::nullopt; }
  virtual void propagate_code_b(std::uint8_t code);
  virtual void reserved_notice_d() {}
  virtual std::optional<std::string> presence_key() const { return std::nullopt; }
  virtual std::optional<std::uint64_t> reserved_value_i() const { return std::nullopt; }
  virtual bool needs_idle_sync() const { return false; }
  virtual std::optional<PermissionScope> permission_scope() const { return std::nullopt; }

  // 92-103: the published interface.
  virtual std::vector<kavo_actions::Resource> resources(const StateDocument& document) const;
  virtual std::optional<std::uint64_t> reserved_value_j() const { return std::nullopt; }
  virtual std::optional<std::uint64_t> reserved_value_k() const { return std::nullopt; }
  virtual std::optional<kavo_actions::Resource> resolve_resource(const StateDocument& document,
                                                                 std::string_view resource_id) const;
  // Where the resource with the id is shown (96). A root that shows sections
  // answers for every id; the default knows none.
  virtual std::optional<ResourcePlacement> resource_placement(std::string_view resource_id) const;
  virtual std::vector<std::unique_ptr<SearchProvider>> search_providers() const;
  virtual void reserved_notice_e() {}
  // Handed out once; no forwarding by default.
  virtual std::optional<std::string> take_pending_text() { return std::nullopt; }
  virtual void reserved_notice_f() {}
  virtual std::optional<bool> reserved_tristate() const { return std::nullopt; }
  virtual bool offer_code(std::uint8_t code);
  virtual std::uint64_t reserved_value_m() const { return 0; }

  // 104-108: resource operations.
  virtual InvokeOutcome invoke_resource_operation(OperationClass operation_class,
                                                  std::string_view kind,
                                                  std::string_view payload,
                                                  OperationExtra extra);
  virtual OperationOutcome invoke_resource_operation_v2(OperationClass operation_class,
                                                        std::string_view kind,
                                                        std::string_view payload,
                                                        OperationExtra extra);
  virtual StartOutcome start_resource_operation(OperationTicket ticket,
                                                OperationClass operation_class,
                                                std::string_view kind,
                                                std::string_view payload,
                                                OperationExtra extra);
  virtual StartOutcome start_resource_operation_with_document(OperationTicket ticket,
                                                              OperationClass operation_class,
                                                              std::string_view kind,
                                                              std::string_view payload,
                                                              OperationExtra extra);
  virtual std::optional<CompletionRecord>
  poll_resource_operation(OperationTicket ticket, bool cancel, OperationExtra extra);

  // 109-110
  virtual std::uint64_t reserved_value_n() const { return 0; }
  // The notice is the callee's; the default drops it.
  virtual void deliver_notice(Notice notice);

  // 111-118: frame scheduling and redraw.
  virtual bool wants_pointer_capture() const { return false; }
  virtual bool reserved_flag_e() const { return false; }
  virtual bool needs_animation_frame() const;
  virtual std::optional<Instant> next_wake_deadline() const;
  virtual std::optional<Rect> find_first_subtree_rect() const;
  // Reading clears the flag where a widget keeps one; no forwarding by default.
  virtual bool take_structure_dirty() { return false; }
  virtual bool all_children_flag() const;
  virtual bool needs_redraw() const;

  // 119-125: damage, caches, layout state and presence drawing.
  virtual void collect_damage(std::vector<Rect>& damage) const;
  virtual void mark_drawn();
  virtual void release_scene_cache();
  virtual bool is_layout_dirty() const;
  virtual bool layout_needs_measure() const;
  virtual void
  draw_with_presence(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint);
  virtual void
  draw_overlay(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint);

  // The mark a frame loop gave the widget when it first saw it; 0 until
  // then. The loop tells a new widget by it: a widget built where a dropped
  // one lived has the same address but no mark.
  std::uint64_t loop_mark() const { return mark; }
  void set_loop_mark(std::uint64_t given) const { mark = given; }

protected:
  Widget() = default;
  // A copy or a moved-to widget is one no loop has seen yet.
  Widget(const Widget&) {}
  Widget(Widget&&) noexcept {}
  Widget& operator=(const Widget&) { return *this; }
  Widget& operator=(Widget&&) noexcept { return *this; }

  // The container's children in its own order; serves children() and
  // children_mut() unless a type overrides those.
  virtual std::vector<Widget*> child_list() const { return {}; }

private:
  mutable std::uint64_t mark = 0;
};

// True when a clip is set and the rectangle's intersection with it has no
// area; a widget that only touches the clip along an edge is outside.
bool is_outside_clip(const PaintContext& paint, const Rect& rect);

} // namespace kavo_ui
