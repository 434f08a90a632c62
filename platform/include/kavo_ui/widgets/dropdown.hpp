#pragma once
// A drop-down choice among option texts. A click (or Enter, Space, the
// arrow keys while focused) opens the list over the page, inside the
// window; a click on an option, or Enter on the highlighted one, chooses it;
// Escape, a click elsewhere or losing focus closes it. Letters typed while
// open, within a second of each other, reach the first option starting with
// them, else the first with a word starting with them; long lists scroll.
//
// The chosen option's text lives under a state key of the document or in a
// local state record, as for the toggle; the placeholder shows while none
// is chosen.
//
// A drop-down bound to a published action queues an invocation of it when
// the user chooses another option.
//
// A page built anew hands the open list on to the drop-down that replaced
// this one (see ListOpener).

#include <kavo_ui/instant.hpp>
#include <kavo_ui/open_list.hpp>
#include <kavo_ui/widgets/control.hpp>
#include <widget/action_emitter.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavo_ui {

class Dropdown : public ControlWidget, public ListOpener {
public:
  static constexpr const char* default_id = "dropdown";
  static constexpr double height = 32.0;
  static constexpr double row_height = 30.0;
  static constexpr std::size_t visible_rows = 8;

  Dropdown(std::vector<std::string> options, std::string state_key);
  static Dropdown from_state(std::vector<std::string> options, std::shared_ptr<LocalStateInner<std::string>> state);

  Dropdown& with_id(std::string_view id) &;
  Dropdown&& with_id(std::string_view id) && { return std::move(with_id(id)); }
  Dropdown& with_placeholder(std::string_view placeholder) &;
  Dropdown&& with_placeholder(std::string_view placeholder) && { return std::move(with_placeholder(placeholder)); }
  Dropdown& with_enabled(bool enabled) &;
  Dropdown&& with_enabled(bool enabled) && { return std::move(with_enabled(enabled)); }
  // Binds the control to a published action; replaces an earlier binding
  // and drops the invocations it still held.
  Dropdown& on_action(kavo_actions::ActionBinding<std::string> binding) &;
  Dropdown&& on_action(kavo_actions::ActionBinding<std::string> binding) && {
    return std::move(on_action(std::move(binding)));
  }

  const std::vector<std::string>& options() const { return choices; }
  // The chosen text; none while nothing is chosen.
  const std::optional<std::string>& selected() const { return chosen; }
  const std::optional<std::string>& placeholder() const { return placeholder_text; }
  const std::optional<std::string>& state_key() const { return key; }
  // The bound action; none while unbound.
  const kavo_actions::ActionBinding<std::string>* action() const { return emitter ? &emitter->binding() : nullptr; }
  bool is_open() const { return open; }
  std::optional<std::size_t> highlighted() const { return highlight; }
  // Where the open list is drawn, and one option's row in it (while open
  // and scrolled into view).
  std::optional<Rect> list_rect() const { return list_area; }
  std::optional<Rect> option_rect(std::size_t index) const;

  void set_open(bool open);
  // Chooses the option as the user does; nothing while disabled.
  void choose(std::size_t index);

  std::optional<OpenList> open_list() const override;
  bool reopen_list(const OpenList& list) override;

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void draw_overlay(
      Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void handle_event(const Event& event, EventContext& context) override;
  void sync(StateDocument& document, SyncContext& context) override;
  void set_focus(bool focused) override;
  std::string_view type_name() const override { return "Dropdown"; }
  std::optional<std::string> id() const override { return widget_id.value_or(default_id); }
  std::optional<AccessibilityRecord> accessibility() const override;
  bool perform_action(const WidgetAction& action, InvocationContext context) override;
  std::optional<kavo_actions::ControlInvocation> take_control_invocation() override;
  bool wants_pointer_capture() const override { return open; }
  std::optional<Rect> ime_cursor_rect() const override { return open ? list_area : std::nullopt; }
  std::optional<std::uint8_t> reserved_kind() const override { return 0; }

private:
  Dropdown() = default;
  void handle_input(const Event& event, EventContext& context);
  void compute_list_area();
  std::optional<std::size_t> option_at(Point point) const;
  void move_highlight(std::ptrdiff_t by);
  void scroll_into_view(std::size_t index);
  bool handle_open_pointer(const Event& event, EventContext& context);
  bool handle_key(const Event::KeyPress& key);
  bool highlight_first_match(std::string_view prefix, std::size_t start);
  void jump_to_letter(std::string_view typed, std::optional<Instant> now);

  std::vector<std::string> choices;
  std::optional<std::string> key;
  std::shared_ptr<LocalStateInner<std::string>> state;
  std::uint64_t seen_generation = 0;
  std::optional<std::string> widget_id;
  std::optional<ActionEmitter<std::string>> emitter;
  std::optional<std::string> placeholder_text;
  std::optional<std::string> chosen;
  std::optional<std::string> pending;
  bool open = false;
  std::optional<std::size_t> highlight;
  // The option under the press that may choose it on release.
  std::optional<std::size_t> armed;
  std::size_t first_visible = 0;
  // Rows the open list shows at once: fewer than visible_rows where the
  // window is short.
  std::size_t shown_rows = visible_rows;
  double list_width = 0.0;
  std::optional<Rect> list_area;
  // The window the list must stay inside, from the last layout.
  std::optional<Rect> window;
  // The letters typed into the open list, and when the last came.
  std::string typed_prefix;
  std::optional<Instant> typed_at;
};

} // namespace kavo_ui
