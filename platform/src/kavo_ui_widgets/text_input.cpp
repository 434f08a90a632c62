/*
 * An editable one-line text field that handles keys, pointer, clipboard and focus, and keeps its
 * text in step with a state record, a document entry, an external buffer and an action. User edits
 * pass through replace_selection into set_text, which raises flags; sync then writes the document
 * and, after a pause in typing, emits the value. The caret and the anchor are byte offsets on
 * character boundaries, while the x positions in stops are indexed by character and filled in by
 * draw, so pointer hits rely on an earlier draw. A secret field shows bullets and wipes the
 * buffers it gives up.
 */
#include <kavo_ui/widgets/text_input.hpp>

#include <kavo_ui/scene.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/theme.hpp>
#include <text_forms/utf8.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string.h> // explicit_bzero
#include <utility>

namespace kavo_ui {
namespace {

constexpr double input_pad_x = 10.0;
constexpr double input_min_width = 80.0;
constexpr std::string_view bullet = "\u2022";
// How long after the last edit a field still counts as being edited.
constexpr auto commit_pause = std::chrono::milliseconds(500);
// Room a secret keeps from the start, so typing never moves it in memory.
constexpr std::size_t secret_capacity = 256;
// The most a one-line field holds: a paste of a whole document is cut here.
constexpr std::size_t max_text_bytes = 4096;
// A field holding more characters than this draws only those in view.
constexpr std::size_t long_text_characters = 512;
constexpr std::size_t view_margin = 16;

// In UTF-8 the bytes after the first of a character have the form 10xxxxxx. For é, stored as C3
// A9, only A9 passes this test, and the helpers below find character boundaries with it.
bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// In "aéb" the é takes bytes 1 and 2, so from 1 this returns 3. At or past the end it returns the
// size.
std::size_t next_boundary(const std::string& s, std::size_t i) {
  if (i >= s.size()) {
    return s.size();
  }
  ++i;
  while (i < s.size() && is_continuation(s[i])) {
    ++i;
  }
  return i;
}

// The reverse step: in "aéb" it goes from 3 to 1. At 0 it stays at 0.
std::size_t prev_boundary(const std::string& s, std::size_t i) {
  if (i == 0) {
    return 0;
  }
  --i;
  while (i > 0 && is_continuation(s[i])) {
    --i;
  }
  return i;
}

// Turns a byte offset into a character index by counting first bytes: offset 3 in "aéb" gives 2.
// This is how a caret finds its entry in stops.
std::size_t code_points_before(const std::string& s, std::size_t byte) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < byte && i < s.size(); ++i) {
    if (!is_continuation(s[i])) {
      ++count;
    }
  }
  return count;
}

// The inverse of code_points_before. An index beyond the last character gives the size, so callers
// may pass more than the text holds.
std::size_t byte_of_code_point(const std::string& s, std::size_t index) {
  std::size_t byte = 0;
  for (std::size_t k = 0; k < index && byte < s.size(); ++k) {
    byte = next_boundary(s, byte);
  }
  return byte;
}

// Letters, digits and everything beyond ASCII belong to words.
bool is_word_byte(char c) {
  // The cast matters: std::isalnum has undefined behavior for negative values, which a plain char
  // may hold.
  auto b = static_cast<unsigned char>(c);
  return b >= 0x80 || std::isalnum(b) != 0 || c == '_';
}

// Skips separators first and then the word before them. In "one two  " the caret goes from 9 past
// both spaces to 7, then to 4, the start of "two".
std::size_t word_left(const std::string& s, std::size_t i) {
  while (i > 0 && !is_word_byte(s[prev_boundary(s, i)])) {
    i = prev_boundary(s, i);
  }
  while (i > 0 && is_word_byte(s[prev_boundary(s, i)])) {
    i = prev_boundary(s, i);
  }
  return i;
}

// The run around the character at byte i: word characters, or the spaces
// and punctuation between words.
std::pair<std::size_t, std::size_t> run_around(const std::string& s, std::size_t i) {
  // At the end there is no character to look at, so the run is empty. In "go to", byte 0 gives 0
  // to 2 and byte 2 gives the space, 2 to 3.
  if (i >= s.size()) {
    return {s.size(), s.size()};
  }
  const bool word = is_word_byte(s[i]);
  std::size_t from = i;
  while (from > 0 && is_word_byte(s[prev_boundary(s, from)]) == word) {
    from = prev_boundary(s, from);
  }
  std::size_t to = next_boundary(s, i);
  while (to < s.size() && is_word_byte(s[to]) == word) {
    to = next_boundary(s, to);
  }
  return {from, to};
}

// Stops at the end of a word, not at the start of the next: in "one two" it goes from 3 to 7.
std::size_t word_right(const std::string& s, std::size_t i) {
  while (i < s.size() && !is_word_byte(s[i])) {
    i = next_boundary(s, i);
  }
  while (i < s.size() && is_word_byte(s[i])) {
    i = next_boundary(s, i);
  }
  return i;
}

// One line of well-formed text: line breaks and tabs become spaces, other
// control characters and broken sequences are dropped.
std::string single_line(std::string_view typed) {
  std::string out;
  // The output is at most as long as the input, so this one reservation suffices and no half-built
  // copy is left behind by a reallocation.
  out.reserve(typed.size());
  std::size_t i = 0;
  while (i < typed.size()) {
    char c = typed[i];
    if (c == '\n' || c == '\r' || c == '\t') {
      out.push_back(' ');
      ++i;
      continue;
    }
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      ++i;
      continue;
    }
    std::size_t length = text_forms::utf8_sequence_length(typed.substr(i));
    // A broken sequence loses one byte at a time, so reading picks up again at the next valid
    // character.
    if (length == 0) {
      ++i;
      continue;
    }
    out.append(typed.substr(i, length));
    i += length;
  }
  return out;
}

// Clears the capacity, not just the size, because a longer earlier text may have left bytes beyond
// the current end. explicit_bzero is used since the compiler may drop a plain memset on memory
// that is not read again.
void wipe(std::string& s) {
  if (s.capacity() > 0) {
    explicit_bzero(s.data(), s.capacity());
  }
  s.clear();
}

// The longest start of well-formed UTF-8 `text` that fits in `room` bytes.
std::size_t fitting_prefix(std::string_view text, std::size_t room) {
  if (text.size() <= room) {
    return text.size();
  }
  // The byte at `end` is the first one left out. If it continues a character, the cut would split
  // that character, so it moves back: "aé" is 3 bytes, and a room of 2 gives 1.
  std::size_t end = room;
  while (end > 0 && is_continuation(text[end])) {
    --end;
  }
  return end;
}

enum class ClipboardChord { none, copy, cut, paste };

// Ctrl+C, Ctrl+X, Ctrl+V, the Copy, Cut and Paste keys, and Shift+Insert.
ClipboardChord clipboard_chord(const Event::KeyPress& key) {
  const Modifiers& m = key.modifiers;
  // Alt or Super rules out a chord for all keys, the dedicated Copy, Cut and Paste keys included.
  if (m.alt || m.super) {
    return ClipboardChord::none;
  }
  switch (key.key) {
  case KeyCode::Copy:
    return ClipboardChord::copy;
  case KeyCode::Cut:
    return ClipboardChord::cut;
  case KeyCode::Paste:
    return ClipboardChord::paste;
  case KeyCode::Insert:
    return m.shift && !m.control ? ClipboardChord::paste : ClipboardChord::none;
  case KeyCode::Character:
    break;
  default:
    return ClipboardChord::none;
  }
  if (!m.control || key.text.size() != 1) {
    return ClipboardChord::none;
  }
  switch (key.text[0]) {
  case 'c':
  case 'C':
    return ClipboardChord::copy;
  case 'x':
  case 'X':
    return ClipboardChord::cut;
  case 'v':
  case 'V':
    return ClipboardChord::paste;
  default:
    return ClipboardChord::none;
  }
}

Instant later(Instant at, std::chrono::milliseconds by) {
  return Instant::from_steady(at.to_steady() + by);
}

} // namespace

// TextBuffer

TextBuffer::TextBuffer(std::string_view initial) {
  set(initial);
}

TextBuffer::~TextBuffer() {
  wipe(text);
}

// Returns a copy made under the lock, so the caller can use it while another thread calls set.
std::string TextBuffer::get() const {
  std::lock_guard guard(lock);
  return text;
}

void TextBuffer::set(std::string_view replacement) {
  std::lock_guard guard(lock);
  // The new text goes into its own buffer first. Assigning in place could reallocate and free the
  // old block with its contents intact; here the old block is wiped and then swapped out.
  std::string next;
  next.reserve(std::max(replacement.size(), secret_capacity));
  next.assign(replacement);
  wipe(text);
  text.swap(next);
}

// TextInput

TextInput::TextInput(std::string text) : value(std::move(text)) {
  caret_at = anchor_at = value.size();
}

TextInput TextInput::local() {
  return TextInput();
}

TextInput TextInput::from_state(std::shared_ptr<LocalStateInner<std::string>> local_state) {
  TextInput input;
  if (local_state) {
    auto [text, generation] = LocalState<std::string>::read(*local_state);
    input.set_text(text, false);
    // Remembering the generation keeps the first sync from taking this same text as a change. A
    // null record gives an empty field that follows nothing.
    input.seen_generation = generation;
  }
  input.state = std::move(local_state);
  return input;
}

TextInput::TextInput(TextInput&& other) noexcept = default;
TextInput& TextInput::operator=(TextInput&& other) noexcept = default;

TextInput::~TextInput() {
  if (secret) {
    wipe(value);
  }
}

TextInput& TextInput::with_id(std::string_view id) & {
  widget_id = std::string(id);
  return *this;
}

TextInput& TextInput::with_on_change_path(std::string_view path) & {
  key = std::string(path);
  return *this;
}

TextInput& TextInput::with_placeholder(std::string_view placeholder) & {
  placeholder_text = std::string(placeholder);
  redraw = true;
  return *this;
}

TextInput& TextInput::with_kind(std::uint8_t kind_byte) & {
  purpose = kind_byte;
  return *this;
}

TextInput& TextInput::with_secret(bool on) & {
  secret = on;
  // Existing text moves into a roomy buffer and the small one is wiped, so turning this on late
  // also covers text set earlier.
  if (secret && value.capacity() < secret_capacity) {
    std::string roomy;
    roomy.reserve(secret_capacity);
    roomy.assign(value);
    wipe(value);
    value.swap(roomy);
  }
  redraw = true;
  return *this;
}

TextInput& TextInput::with_external_buffer(std::shared_ptr<TextBuffer> buffer) & {
  external = std::move(buffer);
  return *this;
}

TextInput& TextInput::with_initial_value(std::string_view text) & {
  set_text(text, false);
  return *this;
}

TextInput& TextInput::with_disabled(bool on) & {
  disabled = on;
  if (disabled) {
    // A drag in progress ends here, so pointer moves no longer change the selection.
    selecting = false;
  }
  redraw = true;
  return *this;
}

TextInput& TextInput::with_max_characters(std::size_t count) & {
  most_characters = count;
  return *this;
}

TextInput& TextInput::with_text_size(double size) & {
  if (std::isfinite(size) && size > 0.0) {
    text_size = size;
    style_changed = true;
  }
  return *this;
}

TextInput& TextInput::on_action(kavo_actions::ActionBinding<std::string> binding) & {
  // Must come before the move on the next line, which gives the binding away.
  bind(binding);
  emitter.emplace(std::move(binding));
  return *this;
}

std::string TextInput::display_text() const {
  if (!secret) {
    return value;
  }
  std::string masked;
  // One bullet per character keeps character indexes equal in the masked and the real text, so
  // stops fits both. Byte offsets differ, as a bullet takes three bytes.
  std::size_t count = code_points_before(value, value.size());
  masked.reserve(count * bullet.size());
  for (std::size_t i = 0; i < count; ++i) {
    masked.append(bullet);
  }
  return masked;
}

bool TextInput::is_focusable() const {
  if (disabled) {
    return false;
  }
  // A field bound to an action takes focus only while that action is available.
  return !bound || available;
}

// Editing

void TextInput::wipe_value() {
  wipe(value);
}

void TextInput::set_text(std::string_view text, bool by_user) {
  // Equal text raises no flags, so a value coming back unchanged from the document or the state
  // causes neither a redraw nor an emit.
  if (text == value) {
    return;
  }
  // As in TextBuffer::set, a fresh buffer takes the new text so that the old one can be wiped
  // before it is released.
  if (secret) {
    std::string next;
    next.reserve(std::max(text.size() + 1, secret_capacity));
    next.assign(text);
    wipe_value();
    value.swap(next);
  } else {
    value.assign(text);
  }
  caret_at = std::min(caret_at, value.size());
  anchor_at = std::min(anchor_at, value.size());
  // Without focus the caret waits at the end of the text. With focus it keeps its place as far as
  // the new length allows.
  if (!focused) {
    caret_at = anchor_at = value.size();
  }
  // Keep both ends on character boundaries.
  while (caret_at > 0 && caret_at < value.size() && is_continuation(value[caret_at])) {
    --caret_at;
  }
  while (anchor_at > 0 && anchor_at < value.size() && is_continuation(value[anchor_at])) {
    --anchor_at;
  }
  text_changed = true;
  redraw = true;
  // Text set by the program stops here; going on would write it back to where it came from and
  // emit it as an edit.
  if (!by_user) {
    return;
  }
  edited = true;
  // Only sync knows the current time, so it turns this flag into a deadline.
  deadline_due = true;
  if (state) {
    // Taking over the generation of our own write keeps sync from reading it back as a change from
    // outside.
    if (auto generation = LocalState<std::string>::write(*state, value)) {
      seen_generation = *generation;
    }
  }
  if (external) {
    external->set(value);
  }
}

void TextInput::replace_selection(std::string_view replacement) {
  // The caret may be on either side of the anchor. In "hello" with the caret at 4 and the anchor
  // at 1, replacing with "ipp" gives "h" + "ipp" + "o", and the caret ends at 1 + 3 = 4.
  std::size_t from = std::min(caret_at, anchor_at);
  std::size_t to = std::max(caret_at, anchor_at);
  std::string next;
  if (secret) {
    next.reserve(std::max(value.size() + replacement.size() + 1, secret_capacity));
  }
  next.append(value, 0, from);
  next.append(replacement);
  next.append(value, to, std::string::npos);
  std::size_t new_caret = from + replacement.size();
  set_text(next, true);
  if (secret) {
    wipe(next);
  }
  // Set after set_text, which only clamps the old positions to the new text. Making both equal
  // also ends the selection.
  caret_at = anchor_at = new_caret;
}

// Erasing means selecting the range and replacing it with nothing, so it takes the same path as
// other edits.
void TextInput::erase_range(std::size_t from, std::size_t to) {
  anchor_at = std::min(from, to);
  caret_at = std::max(from, to);
  replace_selection({});
}

void TextInput::insert(std::string_view typed) {
  if (!can_edit()) {
    return;
  }
  std::string line = single_line(typed);
  const std::size_t from = std::min(caret_at, anchor_at);
  const std::size_t to = std::max(caret_at, anchor_at);
  // The selection is about to go, so its bytes count as free. With 4090 bytes of which 10 are
  // selected, 4080 stay and 16 more fit.
  const std::size_t kept = value.size() - (to - from);
  const std::size_t room = kept < max_text_bytes ? max_text_bytes - kept : 0;
  std::size_t fits = fitting_prefix(line, room);
  if (most_characters) {
    // A text already longer (set by the program) takes nothing more, but
    // may still be shortened.
    const std::size_t kept_characters =
        code_points_before(value, value.size()) - (code_points_before(value, to) - code_points_before(value, from));
    const std::size_t room_characters = kept_characters < *most_characters ? *most_characters - kept_characters : 0;
    // The tighter limit wins, and both end on a character boundary. With at most 5 characters and
    // one of 5 selected, 4 stay, so typing "ab" adds only "a".
    fits = std::min(fits, byte_of_code_point(line, room_characters));
  }
  if (fits < line.size()) {
    if (secret) {
      // resize leaves the cut bytes in memory, and the early return below would skip the final
      // wipe.
      explicit_bzero(line.data() + fits, line.size() - fits);
    }
    line.resize(fits);
  }
  // With a selection an empty line still goes on, and then deletes what was selected.
  if (line.empty() && !has_selection()) {
    return;
  }
  replace_selection(line);
  if (secret) {
    wipe(line);
  }
}

void TextInput::select_all() {
  anchor_at = 0;
  caret_at = value.size();
  redraw = true;
}

// Extending leaves the anchor where it is, so the selection stretches from there to the new caret;
// otherwise both move and nothing stays selected.
void TextInput::move_caret(std::size_t to, bool extend) {
  caret_at = std::min(to, value.size());
  if (!extend) {
    anchor_at = caret_at;
  }
  redraw = true;
}

bool TextInput::handle_key(const Event::KeyPress& key_press) {
  bool shift = key_press.modifiers.shift;
  bool word = key_press.modifiers.control;
  std::size_t from = std::min(caret_at, anchor_at);
  std::size_t to = std::max(caret_at, anchor_at);
  switch (key_press.key) {
  case KeyCode::ArrowLeft:
    // A plain arrow key closes a selection at its edge instead of moving on: with 2 to 5 selected,
    // left goes to 2 and right to 5.
    if (has_selection() && !shift) {
      move_caret(from, false);
    } else {
      move_caret(word ? word_left(value, caret_at) : prev_boundary(value, caret_at), shift);
    }
    return true;
  case KeyCode::ArrowRight:
    if (has_selection() && !shift) {
      move_caret(to, false);
    } else {
      move_caret(word ? word_right(value, caret_at) : next_boundary(value, caret_at), shift);
    }
    return true;
  case KeyCode::Home:
    move_caret(0, shift);
    return true;
  case KeyCode::End:
    move_caret(value.size(), shift);
    return true;
  // Handled even when there is nothing to delete, so the key press does not count as unused.
  case KeyCode::Backspace:
    if (has_selection()) {
      replace_selection({});
    } else if (caret_at > 0) {
      erase_range(word ? word_left(value, caret_at) : prev_boundary(value, caret_at), caret_at);
    }
    return true;
  case KeyCode::Delete:
    if (has_selection()) {
      replace_selection({});
    } else if (caret_at < value.size()) {
      erase_range(caret_at, word ? word_right(value, caret_at) : next_boundary(value, caret_at));
    }
    return true;
  case KeyCode::Escape:
    if (has_selection()) {
      move_caret(caret_at, false);
      return true;
    }
    // With nothing selected, Escape is left unhandled for others to use.
    return false;
  case KeyCode::Character:
    if (key_press.modifiers.control && (key_press.text == "a" || key_press.text == "A")) {
      select_all();
      return true;
    }
    // Plain characters are not inserted here; typed text comes in as TextInput events.
    return false;
  default:
    return false;
  }
}

// Returns a range of character indexes. There is one more stop than there are characters, and
// stops must not be empty or the subtraction wraps; draw fills it before calling.
std::pair<std::size_t, std::size_t> TextInput::characters_in_view(double width) const {
  const std::size_t count = stops.size() - 1;
  if (count <= long_text_characters) {
    return {0, count};
  }
  // The characters cut by the field's edges, and a few more beside them, so
  // that what is shaped at the edges is shaped as the whole text would be.
  const auto begin = std::upper_bound(stops.begin(), stops.end(), scroll_x);
  const auto end = std::lower_bound(stops.begin(), stops.end(), scroll_x + width);
  const auto from = static_cast<std::size_t>(std::max<std::ptrdiff_t>(begin - stops.begin() - 1, 0));
  const auto to = static_cast<std::size_t>(end - stops.begin());
  // With stops 10 apart, a scroll of 1000 and a width of 200, the visible characters are 100 to
  // 120, and the margin widens that to 84 to 136.
  return {from > view_margin ? from - view_margin : 0, std::min(to + view_margin, count)};
}

// Picks the caret position nearest to x, the left one on a tie. With stops 0, 8 and 20, an offset
// of 15 gives 2, since 20 is closer than 8. Before the first draw it gives the end of the text.
std::size_t TextInput::caret_for_x(double x) const {
  if (stops.empty()) {
    return value.size();
  }
  double offset = x - text_area.x0 + scroll_x;
  std::size_t best = 0;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (std::abs(stops[i] - offset) < std::abs(stops[best] - offset)) {
      best = i;
    }
  }
  return byte_of_code_point(value, best);
}

// Finds the character under x, not the nearest gap: with stops 0, 8 and 20, an offset of 15 lies
// in character 1, where caret_for_x would give 2. Past the end it stays on the last character.
std::size_t TextInput::character_at_x(double x) const {
  if (stops.size() < 2) {
    return 0;
  }
  double offset = x - text_area.x0 + scroll_x;
  std::size_t index = 0;
  while (index + 2 < stops.size() && stops[index + 1] <= offset) {
    ++index;
  }
  return byte_of_code_point(value, index);
}

int TextInput::count_click(Point at, std::optional<Instant> now) {
  // Without a time for both presses, or with a clock that went backwards, the press counts as a
  // first click.
  const bool follows = now && last_press_at && *now >= *last_press_at &&
                       now->to_steady() - last_press_at->to_steady() < double_click_time &&
                       std::hypot(at.x - last_press_point.x, at.y - last_press_point.y) <= double_click_distance;
  // A fourth click starts again from one, as a first click does.
  clicks_in_row = follows ? clicks_in_row % 3 + 1 : 1;
  last_press_at = now;
  last_press_point = at;
  return clicks_in_row;
}

// The bullets of a secret show no words: its double click takes it all.
void TextInput::select_word_at(double x) {
  if (secret) {
    select_all();
    return;
  }
  const auto [from, to] = run_around(value, character_at_x(x));
  // Puts the anchor at the start and the caret at the end of the run, so a later Shift+Right
  // extends it to the right.
  move_caret(from, false);
  move_caret(to, true);
}

// Events

void TextInput::handle_event(const Event& event, EventContext& context) {
  // Runs before the early returns below, so hover is tracked for every event.
  track_hover(event, context);
  auto at = logical_pointer_position(event, context);
  if (std::holds_alternative<Event::PointerMove>(event.value)) {
    // The field's rectangle is not checked: a drag goes on outside it, and caret_for_x then
    // settles on the nearest stop.
    if (selecting && at && std::isfinite(at->x)) {
      move_caret(caret_for_x(at->x), true);
      context.set_handled();
    }
    return;
  }
  if (const auto* button = std::get_if<Event::PointerButtonChange>(&event.value)) {
    if (button->button != PointerButton::Primary) {
      return;
    }
    if (button->pressed && at && rect.contains(*at) && can_edit()) {
      // If the field has just gained focus, this cancels the select-all waiting in sync, which
      // would undo the caret position the click sets.
      focus_gained = false;
      pressed = true;
      // Only a single click starts a drag: the word or line a double or
      // triple click selected stays while the pointer wobbles.
      switch (count_click(*at, context.now())) {
      case 1:
        selecting = true;
        move_caret(caret_for_x(at->x), false);
        break;
      case 2:
        select_word_at(at->x);
        break;
      default:
        select_all();
        break;
      }
      context.request_pointer_capture();
      // Capture was requested so that a drag can leave the field. For the same reason the release
      // below is accepted anywhere.
      context.set_handled();
    } else if (!button->pressed && (selecting || pressed)) {
      selecting = false;
      pressed = false;
      context.set_handled();
    }
    return;
  }
  if (!focused || !can_edit()) {
    return;
  }
  if (const auto* typed = std::get_if<Event::TextInput>(&event.value)) {
    insert(typed->text);
    context.set_handled();
  } else if (const auto* key_press = std::get_if<Event::KeyPress>(&event.value)) {
    if (handle_clipboard(*key_press, context.clipboard()) || handle_key(*key_press)) {
      context.set_handled();
    }
  }
}

// A secret's text never leaves the field: copying or cutting it does
// nothing. A paste goes through the same checks as typed text.
bool TextInput::handle_clipboard(const Event::KeyPress& key_press, Clipboard* board) {
  const ClipboardChord chord = clipboard_chord(key_press);
  if (chord == ClipboardChord::none) {
    return false;
  }
  // Without a clipboard the chord is still used up, so it does not go on to handle_key.
  if (board == nullptr) {
    return true;
  }
  if (chord == ClipboardChord::paste) {
    if (auto pasted = board->text()) {
      insert(*pasted);
      // The pasted string is a copy of its own, apart from the one insert wipes.
      if (secret) {
        wipe(*pasted);
      }
    }
    return true;
  }
  if (secret || !has_selection()) {
    return true;
  }
  const std::size_t from = std::min(caret_at, anchor_at);
  // The text must be copied before a cut replaces the selection, since the view points into value.
  board->set_text(std::string_view(value).substr(from, std::max(caret_at, anchor_at) - from));
  if (chord == ClipboardChord::cut) {
    replace_selection({});
  }
  return true;
}

void TextInput::sync(StateDocument& document, SyncContext& context) {
  // Selecting waits until sync so that a pointer press can still cancel it.
  if (focus_gained) {
    // Focus that came from the keyboard selects the whole text.
    focus_gained = false;
    select_all();
  }
  // Each edit restarts the pause: with edits synced at 0 and 300 ms, the value is emitted by the
  // first sync at 800 ms or later.
  if (deadline_due) {
    deadline_due = false;
    pending_deadline = later(context.now, commit_pause);
  } else if (pending_deadline && context.now >= *pending_deadline) {
    pending_deadline.reset();
    emit_settled();
  }
  if (state) {
    auto [text, generation] = LocalState<std::string>::read(*state);
    if (generation != seen_generation) {
      seen_generation = generation;
      set_text(text, false);
    }
  }
  if (!key) {
    return;
  }
  // A fresh edit is written before the document is read. Reading first would find the old stored
  // text and overwrite what was just typed.
  if (edited) {
    write_text(document, *key, value);
    edited = false;
    context.request_follow_up();
    return;
  }
  // Without an edit of its own, the field takes whatever differs in the document.
  if (auto stored = read_text(document, *key); stored && *stored != value) {
    set_text(*stored, false);
  }
}

void TextInput::on_commit() {
  // A commit does not wait for the rest of the pause; clearing the deadline keeps sync from
  // emitting the same edit again.
  if (pending_deadline) {
    pending_deadline.reset();
    emit_settled();
  }
}

void TextInput::emit_settled() {
  // The value of a secret field is not emitted, even when an action is bound.
  if (emitter && !secret) {
    (void)emitter->emit(value);
  }
}

std::optional<kavo_actions::ControlInvocation> TextInput::take_control_invocation() {
  return emitter ? emitter->take() : std::nullopt;
}

void TextInput::set_interaction_environment(const InteractionEnvironment& value_environment) {
  store_environment(value_environment, true);
}

std::optional<CursorIcon> TextInput::cursor_icon_at(Point point) const {
  if (!is_focusable()) {
    return std::nullopt;
  }
  return rect.contains(point) ? std::optional<CursorIcon>(CursorIcon::Text) : std::nullopt;
}

void TextInput::set_focus(bool on) {
  // A field not laid out yet takes over the focus of the one a rebuilt page
  // replaced: selecting its text then would let the next key replace it.
  if (on && !focused && rect != Rect{}) {
    focus_gained = true;
  }
  if (!on) {
    // Losing focus ends a selection drag and collapses the selection.
    selecting = false;
    anchor_at = caret_at;
    focus_gained = false;
  }
  // Called last, so that the check at the top still sees the focus state from before this call.
  ControlWidget::set_focus(on);
}

std::optional<Rect> TextInput::ime_cursor_rect() const {
  if (!focused) {
    return std::nullopt;
  }
  std::size_t index = code_points_before(value, caret_at);
  // stops dates from the last draw and may be too short for text changed since; the rectangle then
  // falls back to the start of the text.
  double x = text_area.x0 - scroll_x + (index < stops.size() ? stops[index] : 0.0);
  return Rect{x, text_area.y0, x + 1.0, text_area.y1};
}

std::optional<AccessibilityRecord> TextInput::accessibility() const {
  AccessibilityRecord record = base_record(accessibility_role::text_field);
  record.focusable = is_focusable();
  if (!bound) {
    record.with_id(*id());
  }
  if (placeholder_text) {
    record.with_name(*placeholder_text);
  }
  // A secret's record carries no value, so assistive tools are not given its text.
  if (!secret) {
    record.with_value(value);
  }
  return record;
}

bool TextInput::perform_action(const WidgetAction& action, InvocationContext) {
  if (!can_edit()) {
    return false;
  }
  if (const auto* set = std::get_if<WidgetAction::SetValue>(&action.value)) {
    // Selecting everything first makes insert replace the whole text, with the same filtering and
    // length limits as typing.
    select_all();
    insert(set->text);
    if (set->text.empty()) {
      replace_selection({});
    }
    return true;
  }
  return false;
}

std::optional<std::string> TextInput::get_state() const {
  if (secret) {
    return std::nullopt;
  }
  return value;
}

void TextInput::set_state(std::string_view restored) {
  if (!secret) {
    // Restored text is cleaned to one line but does not count as an edit, so restoring it emits
    // nothing.
    set_text(single_line(restored), false);
  }
}

std::optional<TextReview> TextInput::text_review() const {
  if (secret || value.empty()) {
    return std::nullopt;
  }
  return TextReview{value};
}

bool TextInput::layout_needs_measure() const {
  if (rect == Rect{}) {
    return true;
  }
  return text_changed || style_changed;
}

// Layout and drawing

NodeId TextInput::build_layout(LayoutTree& tree, LayoutContext&, WidgetRegistry& registry) {
  LayoutStyle style;
  style.height = Dimension::points(height);
  style.min_width = Dimension::points(input_min_width);
  // The width comes from the layout or the preferred width, not from the text, so typing does not
  // resize the field.
  node = measured_leaf_node(tree, registry, *this, style, [](MeasureContext& measure) {
    return Size{measure.known_width.value_or(preferred_width), height};
  });
  return node;
}

Size TextInput::measure(MeasureContext& context) {
  return Size{context.known_width.value_or(preferred_width), height};
}

void TextInput::apply_layout(const LayoutTree& tree, NodeId node_id, double origin_x, double origin_y) {
  place(tree, node_id, origin_x, origin_y);
  // A field narrower than its two paddings gets an empty text area instead of a negative one: from
  // 0 to 15 wide, the right edge is max(5, 10) = 10.
  text_area =
      Rect{rect.x0 + input_pad_x, rect.y0 + 4.0, std::max(rect.x1 - input_pad_x, rect.x0 + input_pad_x), rect.y1 - 4.0};
  text_changed = false;
  style_changed = false;
}

void TextInput::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PaintContext&) {
  const Colors& c = theme.colors;
  auto fade = [this](Color color) { return disabled ? color.with_alpha(color.a * 0.45F) : color; };
  RoundedRect shape{rect, theme.corner_radius};
  scene.fill(transform, shape, fade(c.surface));
  if (focused) {
    scene.stroke(
        StrokeStyle::with_width(2.0), transform, RoundedRect{rect.inset(1.0, 1.0), theme.corner_radius - 1.0}, c.focus);
  } else {
    Color edge = hovered && !disabled ? c.text_muted : c.border;
    scene.stroke(StrokeStyle::with_width(1.0),
                 transform,
                 RoundedRect{rect.inset(0.5, 0.5), theme.corner_radius - 0.5},
                 fade(edge));
  }

  TextStyle style;
  style.size = text_size;
  std::string shown = display_text();
  // The x of every caret position, measured again only when the text or its
  // size changed since the last draw.
  std::size_t positions = code_points_before(shown, shown.size()) + 1;
  // Bullets hide which characters changed, but for a secret only their number matters to the
  // stops.
  if (stops.size() != positions || stops_text != shown || stops_size != text_size) {
    stops_text = shown;
    stops_size = text_size;
    stops = text.caret_stops(shown, style);
    // Forces exactly one stop for each caret position. If too few came back, the last is repeated,
    // so the lookups below stay in range.
    stops.resize(positions, stops.empty() ? 0.0 : stops.back());
  }
  double caret_x = stops[std::min(code_points_before(value, caret_at), stops.size() - 1)];
  double width = text_area.width();
  // Text that fits is not scrolled. Otherwise the view moves just enough to show the caret: with a
  // width of 100 and the caret at 250, the scroll becomes 151 and the caret shows at 99.
  if (stops.back() <= width) {
    scroll_x = 0.0;
  } else if (caret_x - scroll_x > width - 1.0) {
    scroll_x = caret_x - width + 1.0;
  } else if (caret_x < scroll_x) {
    scroll_x = caret_x;
  }
  // After a deletion the old scroll could leave a gap on the right: text now 180 long in a width
  // of 100 scrolls at most 81.
  scroll_x = std::clamp(scroll_x, 0.0, std::max(stops.back() - width + 1.0, 0.0));

  double line = text.line_height(text_size);
  double y = rect.y0 + (rect.height() - line) / 2;
  double x0 = text_area.x0 - scroll_x;
  // The caret is 1.5 wide and reaches 0.75 to the left of its stop, so the clip is 1 wider on both
  // sides.
  scene.push_clip(transform, Rect{text_area.x0 - 1.0, rect.y0, text_area.x1 + 1.0, rect.y1});
  text.set_transform(transform);
  if (value.empty()) {
    if (placeholder_text) {
      text.draw_text(*placeholder_text, style, fade(c.text_muted), Point{text_area.x0, y});
    }
  } else {
    // Drawn before the text so that the characters stay on top of the highlight.
    if (has_selection() && focused) {
      double a = stops[code_points_before(value, std::min(caret_at, anchor_at))];
      double b = stops[code_points_before(value, std::max(caret_at, anchor_at))];
      scene.fill(transform, Rect{x0 + a, y, x0 + b, y + line}, c.accent.with_alpha(0.45F));
    }
    const auto [from, to] = characters_in_view(width);
    if (from == 0 && to + 1 == stops.size()) {
      text.draw_text(shown, style, fade(c.text_primary), Point{x0, y});
    } else {
      // The indexes are turned into bytes of `shown`, not of `value`, as bullets have other
      // lengths. Starting at stops[from] keeps the slice where it would be in the whole text.
      const std::size_t first = byte_of_code_point(shown, from);
      const std::size_t last = byte_of_code_point(shown, to);
      text.draw_text(
          std::string_view(shown).substr(first, last - first), style, fade(c.text_primary), Point{x0 + stops[from], y});
    }
  }
  if (focused) {
    scene.fill(transform, Rect{x0 + caret_x - 0.75, y, x0 + caret_x + 0.75, y + line}, c.text_primary);
  }
  // Matches push_clip above, so the clip does not reach whatever is drawn next.
  scene.pop_clip();
}

} // namespace kavo_ui
