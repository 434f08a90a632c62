#pragma once
// A one-line text field: typing (text input events), a caret and a selection
// moved by the pointer and the keys (Left, Right, Home, End, with Shift to
// select and Ctrl to move by words), Backspace and Delete (Ctrl: a word),
// Ctrl+A to select everything, the clipboard (Ctrl+C, Ctrl+X, Ctrl+V,
// Shift+Insert; a pasted text is checked as typed text is, and a secret's
// text is never copied out), a placeholder while empty, and a masked mode
// for secrets. A double click selects the word under the pointer (a run of
// letters, digits, underscores and characters beyond ASCII, or a run of the
// spaces and punctuation between words), a triple click the whole line; in
// a secret field both select everything.
//
// Where its text goes: under a state key of the document it syncs with
// (`with_on_change_path`; a Text object there is spliced), into a local state
// record (`from_state`), and into a shared external buffer. A secret field's
// text is wiped from memory when replaced or dropped.

#include <kavo_ui/widgets/control.hpp>
#include <widget/action_emitter.hpp>

#include <kavo_ui/instant.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavo_ui {

// A text shared between a field and the code that reads it (a password the
// pane's handlers read). Its text is wiped when replaced or dropped.
class TextBuffer {
public:
  TextBuffer() = default;
  explicit TextBuffer(std::string_view text);
  ~TextBuffer();
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  std::string get() const;
  void set(std::string_view text);
  void clear() { set({}); }

private:
  mutable std::mutex lock;
  std::string text;
};

class TextInput : public ControlWidget {
public:
  static constexpr const char* default_id = "text_input";
  static constexpr double height = 34.0;
  static constexpr double preferred_width = 240.0;
  static constexpr double default_text_size = 13.0;

  // A field showing `text`; recorded nowhere until given an on-change path.
  explicit TextInput(std::string text = {});
  // A field whose text stays with the field and its external buffer.
  static TextInput local();
  static TextInput from_state(std::shared_ptr<LocalStateInner<std::string>> state);

  TextInput& with_id(std::string_view id) &;
  TextInput&& with_id(std::string_view id) && { return std::move(with_id(id)); }
  // The state key that receives the text.
  TextInput& with_on_change_path(std::string_view key) &;
  TextInput&& with_on_change_path(std::string_view key) && { return std::move(with_on_change_path(key)); }
  TextInput& with_placeholder(std::string_view placeholder) &;
  TextInput&& with_placeholder(std::string_view placeholder) && { return std::move(with_placeholder(placeholder)); }
  // What the field is for (2 a search field, 9 a password …), for input
  // methods and assistive technology.
  TextInput& with_kind(std::uint8_t kind) &;
  TextInput&& with_kind(std::uint8_t kind) && { return std::move(with_kind(kind)); }
  // The masked secret-entry mode: bullets are shown, and the text is never
  // reported to assistive technology, state persistence or text review.
  TextInput& with_secret(bool secret) &;
  TextInput&& with_secret(bool secret) && { return std::move(with_secret(secret)); }
  TextInput& with_external_buffer(std::shared_ptr<TextBuffer> buffer) &;
  TextInput&& with_external_buffer(std::shared_ptr<TextBuffer> buffer) && {
    return std::move(with_external_buffer(std::move(buffer)));
  }
  // Replaces the text without recording it anywhere.
  TextInput& with_initial_value(std::string_view text) &;
  TextInput&& with_initial_value(std::string_view text) && { return std::move(with_initial_value(text)); }
  // A disabled field takes no focus and no edits.
  TextInput& with_disabled(bool disabled) &;
  TextInput&& with_disabled(bool disabled) && { return std::move(with_disabled(disabled)); }
  // The most characters (code points) typing, a paste or assistive
  // technology may leave in the field: what goes beyond is not taken. A
  // longer text the program sets is shown whole and can be shortened.
  TextInput& with_max_characters(std::size_t count) &;
  TextInput&& with_max_characters(std::size_t count) && { return std::move(with_max_characters(count)); }
  TextInput& with_text_size(double size) &;
  TextInput&& with_text_size(double size) && { return std::move(with_text_size(size)); }
  // Binds the control to a published action; replaces an earlier binding
  // and drops the invocations it still held. A bound field queues an
  // invocation of the action with its text once an edit settles: when the
  // user pauses, or when the edit is committed. A secret field queues none:
  // its text stays in its own wiped buffer.
  TextInput& on_action(kavo_actions::ActionBinding<std::string> binding) &;
  TextInput&& on_action(kavo_actions::ActionBinding<std::string> binding) && {
    return std::move(on_action(std::move(binding)));
  }

  TextInput(TextInput&& other) noexcept;
  TextInput& operator=(TextInput&& other) noexcept;
  ~TextInput() override;

  const std::string& text() const { return value; }
  const std::optional<std::string>& placeholder() const { return placeholder_text; }
  std::optional<std::size_t> max_characters() const { return most_characters; }
  const std::optional<std::string>& on_change_path() const { return key; }
  // The bound action; none while unbound.
  const kavo_actions::ActionBinding<std::string>* action() const { return emitter ? &emitter->binding() : nullptr; }
  std::optional<std::uint8_t> kind() const { return purpose; }
  bool is_secret() const { return secret; }
  // The buffer the field writes through to; none without one.
  const std::shared_ptr<TextBuffer>& external_buffer() const { return external; }
  bool is_disabled() const { return disabled; }
  // Byte offsets into the text; the selection runs between the anchor and
  // the caret.
  std::size_t caret() const { return caret_at; }
  std::size_t anchor() const { return anchor_at; }
  bool has_selection() const { return caret_at != anchor_at; }
  // What the field shows: the text, or bullets in the secret mode.
  std::string display_text() const;

  // Edits as the user makes them.
  void insert(std::string_view typed);
  void select_all();

  NodeId build_layout(LayoutTree& tree, LayoutContext& context, WidgetRegistry& registry) override;
  Size measure(MeasureContext& context) override;
  void apply_layout(const LayoutTree& tree, NodeId node, double origin_x, double origin_y) override;
  void draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext& paint) override;
  void handle_event(const Event& event, EventContext& context) override;
  void sync(StateDocument& document, SyncContext& context) override;
  void set_interaction_environment(const InteractionEnvironment& environment) override;
  std::string_view type_name() const override { return "TextInput"; }
  std::optional<std::string> id() const override { return widget_id.value_or(default_id); }
  std::optional<CursorIcon> cursor_icon_at(Point point) const override;
  // False while disabled; otherwise true unless bound to an unavailable action.
  bool is_focusable() const override;
  // A field is disabled by its own flag (is_focusable), not by the
  // bound-control rule of the other controls.
  bool is_enabled() const override { return true; }
  void set_focus(bool focused) override;
  bool reserved_flag_a() const override { return composing; }
  std::optional<Rect> ime_cursor_rect() const override;
  std::optional<AccessibilityRecord> accessibility() const override;
  bool perform_action(const WidgetAction& action, InvocationContext context) override;
  std::optional<std::uint8_t> reserved_kind() const override { return purpose; }
  bool needs_commit() const override { return pending_deadline.has_value(); }
  void on_commit() override;
  std::optional<kavo_actions::ControlInvocation> take_control_invocation() override;
  std::optional<std::string> get_state() const override;
  void set_state(std::string_view state) override;
  std::optional<TextReview> text_review() const override;
  std::optional<std::string> presence_key() const override { return widget_id; }
  bool wants_pointer_capture() const override { return selecting; }
  std::optional<Instant> next_wake_deadline() const override { return pending_deadline; }
  bool layout_needs_measure() const override;

private:
  void replace_selection(std::string_view replacement);
  void erase_range(std::size_t from, std::size_t to);
  void set_text(std::string_view text, bool by_user);
  void move_caret(std::size_t to, bool extend);
  bool handle_key(const Event::KeyPress& key);
  // A primary press inside the field at the event's time: the how-many-th
  // click of a double or triple click it is (1 to 3).
  int count_click(Point at, std::optional<Instant> now);
  void select_word_at(double x);
  // The byte offset of the character drawn under x; the last one past the
  // end of the text.
  std::size_t character_at_x(double x) const;
  bool handle_clipboard(const Event::KeyPress& key, Clipboard* board);
  std::size_t caret_for_x(double x) const;
  // The characters to draw, from and to (caret positions), for a field
  // `width` wide: every one, unless the text is long.
  std::pair<std::size_t, std::size_t> characters_in_view(double width) const;
  bool can_edit() const { return is_focusable(); }
  void wipe_value();
  // Queues the settled text on the bound action.
  void emit_settled();

  std::string value;
  std::size_t caret_at = 0;
  std::size_t anchor_at = 0;
  std::optional<std::string> placeholder_text;
  std::optional<std::string> widget_id;
  std::optional<ActionEmitter<std::string>> emitter;
  std::optional<std::string> key;
  std::shared_ptr<LocalStateInner<std::string>> state;
  std::uint64_t seen_generation = 0;
  std::shared_ptr<TextBuffer> external;
  std::optional<std::uint8_t> purpose;
  std::optional<std::size_t> most_characters;
  bool secret = false;
  bool disabled = false;
  double text_size = default_text_size;
  // An edit the state document has not received yet.
  bool edited = false;
  bool focus_gained = false;
  // A pointer drag selecting text.
  bool selecting = false;
  // The last primary press inside the field, and how many clicks in a row
  // it made.
  std::optional<Instant> last_press_at;
  Point last_press_point;
  int clicks_in_row = 0;
  bool composing = false;
  // The two measure flags: the text changed, the style changed.
  bool text_changed = true;
  bool style_changed = true;
  // After an edit, until the user pauses: the field has a change to commit.
  std::optional<Instant> pending_deadline;
  bool deadline_due = false;
  // Horizontal scroll of the text inside the field, and the x of every
  // caret position (code point boundary) from the last draw, from the
  // text's start.
  double scroll_x = 0.0;
  std::vector<double> stops;
  std::string stops_text;
  double stops_size = 0.0;
  Rect text_area;
};

} // namespace kavo_ui
