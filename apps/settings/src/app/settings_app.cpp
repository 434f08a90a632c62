#include "app/settings_app.hpp"

#include "panes/frame/pane_frame.hpp"
#include "resource_tree/resource_resolution.hpp"
#include "resource_tree/resource_tree.hpp"
#include "search/settings_search_provider.hpp"
#include "sidebar/navigation.hpp"
#include "sidebar/page_frame.hpp"

#include <file_writer/file_writer.hpp>
#include <kavo_ui/event.hpp>
#include <kavo_ui/layout.hpp>
#include <kavo_ui/setting_failure.hpp>
#include <kavo_ui/state_document.hpp>
#include <kavo_ui/widgets/scrollable.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <os_actions/users.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace settings {
namespace {

using namespace kavo_ui;

constexpr std::string_view app_name = "Settings";
constexpr std::string_view app_accessibility_id = "settings.app";

constexpr double base_sidebar_width = 264.0;
constexpr double base_narrow_breakpoint = 720.0;
// The search field's kind byte and text size.
constexpr std::uint8_t search_field_kind = 2;
constexpr double search_text_size = 13.0;

// A change of the users cut at the last run may have left their files
// saying other than the device's record, which holds what was answered:
// they are put right as the program starts, off the window's thread.
void correct_user_files(const std::shared_ptr<WorkerGroup>& group) {
  WorkerStarter starter;
  starter.move_to(group);
  auto [sender, receiver] = channel::make_channel<bool>();
  starter.start(
      "kavo-users-files",
      std::move(sender),
      [] {
        os_actions::users::correct_user_files();
        return true;
      },
      [](const WorkerFault&) { return false; });
}

} // namespace

std::optional<std::string> take_pending_text_below(Widget& widget) {
  for (Widget* child : widget.children_mut()) {
    if (auto text = child->take_pending_text()) {
      return text;
    }
    if (auto text = take_pending_text_below(*child)) {
      return text;
    }
  }
  return std::nullopt;
}

namespace {

// The first scroll view at or below the widget: the sidebar's list, or a
// page's.
Scrollable* scroll_view_in(Widget* widget) {
  if (widget == nullptr) {
    return nullptr;
  }
  if (auto* view = dynamic_cast<Scrollable*>(widget)) {
    return view;
  }
  for (Widget* child : widget->children_mut()) {
    if (auto* view = scroll_view_in(child)) {
      return view;
    }
  }
  return nullptr;
}

// The new part opens where the old one was scrolled to.
void keep_offset(Widget* old_part, Widget& new_part) {
  auto* before = scroll_view_in(old_part);
  auto* after = scroll_view_in(&new_part);
  if (before != nullptr && after != nullptr) {
    after->scroll_to(before->offset());
  }
}

// The same page built anew goes on where the old one was: its offset, and
// the control the person used stays in its place.
void keep_place(Widget* old_page, Widget& new_page) {
  auto* before = scroll_view_in(old_page);
  auto* after = scroll_view_in(&new_page);
  if (before != nullptr && after != nullptr) {
    after->continue_from(*before);
  }
}

} // namespace

bool idle_sync_below(const Widget& widget) {
  bool any = false;
  widget.for_each_child([&](const Widget& child) { any = any || child.needs_idle_sync() || idle_sync_below(child); });
  return any;
}

double sidebar_width_for_scale(float ui_scale) {
  return base_sidebar_width * std::clamp(static_cast<double>(ui_scale), 0.5, 4.0);
}

double narrow_breakpoint_for_scale(float ui_scale) {
  return base_narrow_breakpoint + std::max(0.0, sidebar_width_for_scale(ui_scale) - base_sidebar_width);
}

SettingsApp::SettingsApp(PaneFactory panes) : SettingsApp(std::move(panes), production_account_prober()) {
}

SettingsApp::SettingsApp(PaneFactory panes, SharedAccountProber prober)
    : workers(std::make_shared<WorkerGroup>()), pane_factory(std::move(panes)),
      account_prober(prober ? std::move(prober) : production_account_prober()) {
  account_check_workers.move_to(workers);
  account_change_workers.move_to(workers);
  runner_workers.move_to(workers);
  start_account_recovery();
  correct_user_files(workers);
  reload_accounts();
}

SettingsApp::~SettingsApp() = default;

void SettingsApp::set_account_check_workers(WorkerStarter starter) {
  account_check_workers = std::move(starter);
  account_check_workers.move_to(workers);
}

void SettingsApp::set_account_change_workers(WorkerStarter starter) {
  account_change_workers = std::move(starter);
  account_change_workers.move_to(workers);
}

PaneCells SettingsApp::pane_cells() const {
  return PaneCells{device_local_requests,
                   account_commands,
                   account_prober,
                   keyboard_layouts,
                   account_writes,
                   held_operations,
                   staged_display};
}

std::unique_ptr<Widget> SettingsApp::build_content() {
  end_hand_off_of_dropped_pane();
  new_pane = true;
  if (section == SettingsSection::external_accounts && account_recovery) {
    return build_page_frame(section, accounts_loading_page());
  }
  // The page rests on the writes still to land of the files it read, and on
  // no other file's.
  file_writer::ReadRecorder reads;
  auto pane = pane_factory(section, pane_cells());
  PageLineSource line;
  if (auto* frame = dynamic_cast<panes::PaneFrame*>(pane.get())) {
    frame->built_on(reads.writes());
    frame->keep_workers_in(workers);
    frame->show_failures_through(shown_failures);
    // The band and the pane go together with the page.
    line = [frame] { return frame->page_line(); };
  }
  return build_page_frame(section, std::move(pane), std::move(line));
}

void SettingsApp::rebuild() {
  auto nav = build_navigation(section, search_text, section_request, ui_scale);
  auto content = build_content();
  if (!app_shell) {
    return;
  }
  if (Widget* old_nav = app_shell->nav()) {
    if (auto focused = focused_row_section(*old_nav)) {
      focus_row(*nav, *focused);
    }
    // A picked row stays under the pointer; a new search starts at the top.
    if (nav_search_text == search_text) {
      keep_offset(old_nav, *nav);
    }
  }
  // The same section built again keeps its place on the page.
  if (content_section == section) {
    keep_place(app_shell->content(), *content);
  }
  nav_search_text = search_text;
  content_section = section;
  app_shell->set_nav(std::move(nav));
  app_shell->set_content(std::move(content));
}

void SettingsApp::select_section(SettingsSection next) {
  if (next == section) {
    return;
  }
  section = next;
  structure_changed = true;
  rebuild();
  if (app_shell) {
    app_shell->notify_selection();
  }
}

void SettingsApp::reload_accounts() {
  if (account_recovery) {
    return;
  }
  account_list = accounts::AccountStore::load().accounts;
}

// An operation applied here has no pane to put its values back: once it
// ended, whether its answer is taken or not, the page reads the files again
// after a failure, and the system after a change of it.
void SettingsApp::show_ended_applied_operations() {
  bool reread = false;
  std::erase_if(applied_here, [&](OperationId id) {
    auto answer = held_operations->answer(id);
    if (!answer) {
      // Still running, or forgotten: nothing of it is shown any more.
      return held_operations->ticket_of(id) == std::nullopt;
    }
    const bool changed_later = std::erase(changed_on_workers, id) > 0;
    reread = reread || !*answer || changed_later;
    return true;
  });
  if (reread) {
    structure_changed = true;
    rebuild();
  }
}

void SettingsApp::sync(StateDocument& document, SyncContext& context) {
  // Only the navigation's rows publish here: the person opened the page.
  // Beside the navigation it did not appear under their pointer; the narrow
  // arrangement puts it where the navigation was, under the pointer.
  if (auto requested = kavo_ui::take(section_request); requested && *requested != section) {
    const bool beside_navigation = app_shell && !app_shell->is_narrow();
    select_section(*requested);
    if (beside_navigation) {
      context.note_page_opened_by_person();
    }
  }
  settle_account_recovery();
  held_operations->advance(context.now);
  show_ended_applied_operations();
  // A person's change that failed after they left its page: the window
  // tells them.
  for (auto& failure : held_operations->take_unseen_failures()) {
    shown_failures.publish(std::move(failure));
  }
  std::string typed = search_text_state.snapshot();
  if (typed != search_text) {
    search_text = std::move(typed);
    structure_changed = true;
    rebuild();
  }
  if (!app_shell) {
    return;
  }
  // A new pane starts from an empty document: keys and seeds of the pane it
  // replaced would otherwise be taken as fresh edits.
  if (std::exchange(new_pane, false)) {
    document.clear_root();
  }
  app_shell->sync(document, context);
  if (auto line = kavo_ui::take(shown_failures)) {
    kavo_ui::put_shown_failure(document, *line);
  }
}

void SettingsApp::build_shell(float scale) {
  ui_scale = scale;
  auto nav = build_navigation(section, search_text, section_request, ui_scale);
  auto content = build_content();
  auto shell = std::make_unique<AppShell>(std::move(nav), std::move(content));
  shell->with_search(TextInput::from_state(search_text_state.state())
                         .with_kind(search_field_kind)
                         .with_id(search_field_id)
                         .with_placeholder(search_placeholder)
                         .with_text_size(search_text_size));
  shell->set_sidebar_width(sidebar_width_for_scale(ui_scale));
  shell->set_narrow_breakpoint(narrow_breakpoint_for_scale(ui_scale));
  shell->with_narrow_screen(true);
  app_shell = std::move(shell);
  nav_search_text = search_text;
  content_section = section;
}

NodeId SettingsApp::build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) {
  const float scale = context.scale();
  if (!app_shell || std::fabs(scale - ui_scale) > std::numeric_limits<float>::epsilon()) {
    build_shell(scale);
  }
  shell_node = app_shell->build_layout(tree, context, registry);
  LayoutStyle style;
  style.width = Dimension::percent(100.0);
  style.height = Dimension::percent(100.0);
  auto node = tree.new_with_children(style, {shell_node});
  own_node = node ? *node : shell_node;
  registry.register_widget(own_node, this);
  return own_node;
}

void SettingsApp::apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) {
  rect = node_rect(tree, node, origin_x, origin_y);
  if (!app_shell) {
    return;
  }
  // The shell's node sits inside the app's own node; when it stands in for
  // it, it is placed like the app.
  if (node == shell_node) {
    app_shell->apply_layout(tree, shell_node, origin_x, origin_y);
  } else {
    app_shell->apply_layout(tree, shell_node, rect.x0, rect.y0);
  }
}

void SettingsApp::draw(
    Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) {
  if (app_shell) {
    app_shell->draw(scene, transform, text, theme, paint);
  }
}

void SettingsApp::draw_with_presence(
    Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) {
  if (app_shell) {
    app_shell->draw_with_presence(scene, transform, text, theme, paint);
  }
}

void SettingsApp::handle_event(const Event& event, EventContext& context) {
  if (app_shell && context.reaches(app_shell.get())) {
    app_shell->handle_event(event, context);
    return;
  }
  // Nothing has the focus (the button clicked went with the page it was
  // on): a key still speaks to the page shown, though to none of its
  // controls, so Escape closes what the page opened.
  Widget* pane = std::holds_alternative<Event::KeyPress>(event.value) ? shown_pane() : nullptr;
  if (pane == nullptr) {
    return;
  }
  EventContext page(context.scale_factor());
  if (auto at = context.now()) {
    page.set_time(*at);
  }
  page.set_route({pane});
  pane->handle_event(event, page);
  if (page.is_handled()) {
    context.set_handled();
  }
}

Widget* SettingsApp::shown_pane() const {
  std::function<Widget*(Widget&)> find = [&find](Widget& widget) -> Widget* {
    if (dynamic_cast<panes::PaneFrame*>(&widget) != nullptr) {
      return &widget;
    }
    for (Widget* child : widget.children_mut()) {
      if (Widget* found = child != nullptr ? find(*child) : nullptr) {
        return found;
      }
    }
    return nullptr;
  };
  Widget* content = app_shell ? app_shell->content() : nullptr;
  return content != nullptr ? find(*content) : nullptr;
}

std::vector<Widget*> SettingsApp::child_list() const {
  if (!app_shell) {
    return {};
  }
  return {app_shell.get()};
}

std::vector<std::string_view> SettingsApp::operation_kinds() const {
  return {settings_operation_kinds.begin(), settings_operation_kinds.end()};
}

std::optional<AccessibilityRecord> SettingsApp::accessibility() const {
  AccessibilityRecord record;
  record.with_name(app_name).with_id(app_accessibility_id);
  record.role = accessibility_role::window;
  return record;
}

// The shell asks only its own children, and the page frame's scrollable
// forwards nothing, so a pane that polls a channel is found by the walk.
bool SettingsApp::needs_idle_sync() const {
  return app_shell && (app_shell->needs_idle_sync() || idle_sync_below(*app_shell));
}

bool SettingsApp::needs_animation_frame() const {
  return app_shell && app_shell->needs_animation_frame();
}

bool SettingsApp::layout_needs_measure() const {
  return app_shell && app_shell->layout_needs_measure();
}

bool SettingsApp::take_structure_dirty() {
  const bool own = std::exchange(structure_changed, false);
  const bool shell_changed = app_shell && app_shell->take_structure_dirty();
  if (shell_changed && section == SettingsSection::external_accounts) {
    reload_accounts();
  }
  return own || shell_changed;
}

std::optional<std::string> SettingsApp::take_pending_text() {
  return take_pending_text_below(*this);
}

std::vector<std::unique_ptr<SearchProvider>> SettingsApp::search_providers() const {
  std::vector<std::unique_ptr<SearchProvider>> providers;
  providers.push_back(std::make_unique<SettingsSearchProvider>(catalog));
  return providers;
}

std::vector<kavo_actions::Resource> SettingsApp::resources(const StateDocument& document) const {
  return settings_root_resources(document, account_list, *keyboard_layouts);
}

std::optional<kavo_actions::Resource> SettingsApp::resolve_resource(const StateDocument& document,
                                                                    std::string_view resource_id) const {
  return resolve_settings_resource(document, resource_id, account_list, *keyboard_layouts);
}

std::optional<ResourcePlacement> SettingsApp::resource_placement(std::string_view resource_id) const {
  ResourcePlacement placement;
  if (auto holder = section_holding_resource(resource_id)) {
    placement.section_id = std::string(holder->id());
  }
  placement.pane_pending_sync = new_pane;
  return placement;
}

} // namespace settings
