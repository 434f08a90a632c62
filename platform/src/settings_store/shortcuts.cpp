/*
 * Converts keyboard chords between text such as "Super+Shift+/" and KeyChord, and keeps the map
 * from action index to chord in the settings. On load, the codec for the chord map parses each
 * stored entry and passes it through ShortcutConfig::set, so stored text meets the same limits on
 * indexes and shared chords as any caller of set. On save, the codec lays the chords, spelled by
 * display, over the object already stored. RecordFields ties the JSON member names to the fields,
 * and the desktop controls are stored by the same means.
 */
#include <settings_store/shortcuts.hpp>

#include <settings_store/section_records.hpp>

#include <text_forms/ascii_case.hpp>
#include <text_forms/utf8.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <vector>

namespace settings_store {
namespace {

using nlohmann::ordered_json;
using namespace std::string_view_literals;

constexpr std::string_view shortcuts_section = "shortcuts";
constexpr std::string_view bindings_member = "bindings";
constexpr std::string_view desktop_controls_section = "desktop_controls";
constexpr std::string_view vim_navigation_member = "vim_navigation";

// The keys the recorder names rather than types.
constexpr std::array named_keys = {"Enter"sv,
                                   "Tab"sv,
                                   "Space"sv,
                                   "Down"sv,
                                   "Left"sv,
                                   "Right"sv,
                                   "Up"sv,
                                   "End"sv,
                                   "Home"sv,
                                   "PageDown"sv,
                                   "PageUp"sv,
                                   "Backspace"sv,
                                   "Delete"sv,
                                   "Insert"sv,
                                   "Escape"sv};

// A text's chord is longer than any name; this bounds what a stored or sent
// key can be.
constexpr std::size_t max_key_bytes = 16;

// The array's length is shortcut_action_count, so a new action needs its own row here. A row left
// out would be filled with index 0 and an empty text, and an empty text does not parse.
constexpr std::array<std::pair<std::uint8_t, std::string_view>, shortcut_action_count> default_chords = {{
    {0, "Super+Space"},
    {1, "Super+W"},
    {2, "Super+L"},
    {3, "Super+S"},
    {4, "Super+Shift+/"},
    {5, "Super+Left"},
    {6, "Super+Right"},
    {7, "Super+PageUp"},
    {8, "Super+PageDown"},
    {9, "Super+Up"},
    {10, "Super+Down"},
    {11, "Super+Ctrl+Up"},
    {12, "Super+Ctrl+Down"},
    {13, "Super+Shift+Left"},
    {14, "Super+Shift+Right"},
    {15, "Super+-"},
    {16, "Super+="},
}};

// Ignores the case of ASCII letters, so "super" and "SUPER" both match "Super".
bool same_ascii_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
           return text_forms::ascii_lower(x) == text_forms::ascii_lower(y);
         });
}

// The modifier flag the name sets; none for another name.
bool* modifier_flag(KeyChord& chord, std::string_view name) {
  // The pairs hold the addresses of the chord's own flags, so parse can test a flag for a repeat
  // and then set it through the same pointer. The pointer is good only while the chord lives.
  for (auto [flag, label] : {std::pair{&chord.super, "Super"sv},
                             std::pair{&chord.ctrl, "Ctrl"sv},
                             std::pair{&chord.alt, "Alt"sv},
                             std::pair{&chord.shift, "Shift"sv}}) {
    if (same_ascii_name(name, label)) {
      return flag;
    }
  }
  return nullptr;
}

// True for '!' up to '~'. A byte of 0x80 or more fails whether char is signed or not: it is then
// either negative and below ' ', or above 0x7f.
bool is_printable_ascii(char c) {
  return c > ' ' && c < 0x7f;
}

// The key as `display` spells it; none for a name that is no key.
std::optional<std::string> key_name(std::string_view token) {
  // Returning the table's spelling and not the token's makes "pagedown" and "PageDown" the same
  // key, which the comparison of chords in holder depends on.
  for (std::string_view name : named_keys) {
    if (same_ascii_name(token, name)) {
      return std::string(name);
    }
  }
  if (token.size() == 1 && is_printable_ascii(token[0])) {
    const char c = token[0];
    // Letters are stored in upper case, so "Super+w" and "Super+W" give equal chords and the
    // second is seen as taken.
    return std::string(1, c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  // A character of another script, as the recorder writes what the layout
  // typed; several ASCII letters are an unknown name ("Hyper").
  const bool non_ascii = std::ranges::any_of(token, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  // Spaces and ASCII control characters rule the token out even next to characters of another
  // script.
  const bool clean =
      std::ranges::all_of(token, [](char c) { return static_cast<unsigned char>(c) >= 0x80 || is_printable_ascii(c); });
  // The limit counts bytes, not characters: four characters of four bytes each just fit in 16. The
  // token is kept byte for byte, so upper and lower case of a letter outside ASCII are different
  // keys.
  if (non_ascii && clean && token.size() <= max_key_bytes && text_forms::is_valid_utf8(token)) {
    return std::string(token);
  }
  return std::nullopt;
}

// The "+"-separated parts; a "+" as the last part is the key itself
// ("Ctrl++"). An empty part stays empty, so "Super++K" is refused.
std::vector<std::string_view> chord_parts(std::string_view text) {
  // The parts are views into the text, so they must not outlive it. There is at least one part
  // even for an empty text, which is why parse may call back() unchecked.
  std::vector<std::string_view> parts;
  std::string_view last_key;
  // "Ctrl++" loses both plus signs here and becomes "Ctrl" and "+". A lone "+" is too short for
  // this, splits into two empty parts and is refused by parse, because the first is no modifier.
  if (text.size() >= 2 && text.ends_with("++")) {
    text.remove_suffix(2);
    last_key = "+";
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    parts.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) {
      break;
    }
    start = plus + 1;
  }
  if (!last_key.empty()) {
    parts.push_back(last_key);
  }
  return parts;
}

// The whole text must be a decimal number without sign or spaces: "7x" stops before the end and is
// refused. The range is checked before the cast, so 256 cannot wrap round to action 0. "07" is
// accepted as 7, and write_over has to allow for that.
std::optional<std::uint8_t> action_index(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value >= shortcut_action_count) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

// The shortcuts section as stored: the chords by action index, the defaults
// until the section holds an object of them.
struct StoredShortcuts {
  std::map<std::uint8_t, KeyChord> bindings = ShortcutConfig::defaults().bindings;
};

} // namespace

template <> struct RecordFields<StoredShortcuts> {
  static constexpr auto fields = std::make_tuple(member(bindings_member, &StoredShortcuts::bindings));
};

template <> struct RecordFields<DesktopControlsConfig> {
  static constexpr auto fields = std::make_tuple(member(vim_navigation_member, &DesktopControlsConfig::vim_navigation));
};

// The chords are a closed set of keys: an entry that names no action is one
// of a later version, kept as it is; an entry of an action whose chord does
// not parse or is taken already does not read back.
template <> struct MemberCodec<std::map<std::uint8_t, KeyChord>> {
  // A value that is no object leaves `out` as it came, which for StoredShortcuts means the
  // defaults. An object replaces the map as a whole, so an action it does not mention ends up with
  // no chord rather than its default one.
  static void read(const ordered_json& stored,
                   std::map<std::uint8_t, KeyChord>& out,
                   const std::string& path,
                   std::vector<std::string>& unread) {
    if (!stored.is_object()) {
      unread.push_back(path);
      return;
    }
    ShortcutConfig config;
    // Entries are taken in the order they are stored. With "0" and "1" both set to "Super+K",
    // action 0 gets the chord and the entry "1" goes to `unread`.
    for (const auto& [name, value] : stored.items()) {
      const auto action = action_index(name);
      if (!action) {
        continue;
      }
      // Starts out as an error so that a value that is not a string is reported just like a chord
      // that does not parse.
      std::expected<KeyChord, std::string> chord = std::unexpected(std::string());
      if (value.is_string()) {
        chord = KeyChord::parse(value.get_ref<const std::string&>());
      }
      if (!chord || !config.set(*action, std::move(*chord))) {
        unread.push_back(path + "." + name);
      }
    }
    out = std::move(config.bindings);
  }

  // Walks the stored object first, so entries that stay keep their place, then appends the actions
  // it did not hold. A stored entry whose action has no chord in `bindings` is left out, which is
  // how a removed shortcut disappears.
  static WriteResult
  write_over(const std::map<std::uint8_t, KeyChord>& bindings, const ordered_json* stored, ordered_json& out) {
    out = ordered_json::object();
    std::set<std::uint8_t> written;
    if (stored != nullptr && stored->is_object()) {
      for (const auto& [name, value] : stored->items()) {
        const auto action = action_index(name);
        // An action is written in place only under its plain number. A stored "07" is dropped, and
        // the loop below writes action 7 as "7". The insert is the last condition, so an action
        // counts as written only once its entry really is.
        if (!action) {
          out[name] = value;
        } else if (auto found = bindings.find(*action);
                   found != bindings.end() && name == std::to_string(*action) && written.insert(*action).second) {
          out[name] = found->second.display();
        }
      }
    }
    for (const auto& [action, chord] : bindings) {
      if (!written.contains(action)) {
        out[std::to_string(action)] = chord.display();
      }
    }
    return std::nullopt;
  }
};

// Every part but the last must be a modifier, in any order and case: "shift+super+w" gives the
// same chord as "Super+Shift+W". On a failure the error is a message that quotes the offending
// part where there is one.
std::expected<KeyChord, std::string> KeyChord::parse(std::string_view text) {
  const auto parts = chord_parts(text);
  KeyChord chord;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    bool* flag = modifier_flag(chord, parts[i]);
    if (flag == nullptr) {
      return std::unexpected("\"" + std::string(parts[i]) + "\" is not a modifier (Super, Ctrl, Alt or Shift)");
    }
    if (*flag) {
      return std::unexpected("the modifier " + std::string(parts[i]) + " is named twice");
    }
    *flag = true;
  }
  const std::string_view last = parts.back();
  // A modifier in last place is not a key, so "Super+Shift" is refused here rather than as an
  // unknown key name.
  if (last.empty() || modifier_flag(chord, last) != nullptr) {
    return std::unexpected(std::string("a shortcut needs a key after its modifiers"));
  }
  auto key = key_name(last);
  if (!key) {
    return std::unexpected("\"" + std::string(last) + "\" is not a key name");
  }
  // Shift alone is not enough: "Shift+K" is refused, while "Ctrl+Shift+K" passes.
  if (!chord.super && !chord.ctrl && !chord.alt) {
    return std::unexpected(std::string("a shortcut needs Super, Ctrl or Alt"));
  }
  chord.key = std::move(*key);
  return chord;
}

// The modifiers come out in one fixed order, so equal chords give the same text whatever order
// they were typed in. The text parses back to the same chord, even for the key "+", which gives
// "Ctrl++".
std::string KeyChord::display() const {
  std::string text;
  for (auto [held, label] : {std::pair{super, "Super+"sv},
                             std::pair{ctrl, "Ctrl+"sv},
                             std::pair{alt, "Alt+"sv},
                             std::pair{shift, "Shift+"sv}}) {
    if (held) {
      text += label;
    }
  }
  return text + key;
}

ShortcutConfig ShortcutConfig::defaults() {
  ShortcutConfig config;
  for (auto [action, text] : default_chords) {
    // The result is dereferenced unchecked, so every default text must parse. emplace also goes
    // round the check in set, so the table itself must not give two actions the same chord.
    config.bindings.emplace(action, *KeyChord::parse(text));
  }
  return config;
}

ShortcutConfig ShortcutConfig::load() {
  return ShortcutConfig{load_section_record<StoredShortcuts>(shortcuts_section).bindings};
}

// The pointer leads into `bindings`. It lasts until the entry or the config is gone, and a later
// set for the same action changes the chord it points to.
const KeyChord* ShortcutConfig::chord(std::uint8_t action) const {
  const auto found = bindings.find(action);
  return found == bindings.end() ? nullptr : &found->second;
}

std::optional<std::uint8_t> ShortcutConfig::holder(const KeyChord& wanted) const {
  for (const auto& [action, chord] : bindings) {
    if (chord == wanted) {
      return action;
    }
  }
  return std::nullopt;
}

// Leaves the bindings untouched when it refuses.
std::expected<void, std::string> ShortcutConfig::set(std::uint8_t action, KeyChord chord) {
  if (action >= shortcut_action_count) {
    return std::unexpected("no shortcut has the action index " + std::to_string(action));
  }
  // An action may be given the chord it already has. With the defaults, "Super+W" is accepted for
  // action 1 and refused for action 2.
  if (auto held = holder(chord); held && *held != action) {
    return std::unexpected(chord.display() + " is already the shortcut of another action");
  }
  bindings.insert_or_assign(action, std::move(chord));
  return {};
}

// Replaces the stored bindings as a whole instead of merging them. Entries that name no known
// action still survive, because write_over copies them from the stored object.
std::expected<file_writer::Write, std::string> ShortcutConfig::save(const file_writer::Writes& basis) const {
  return update_section_record<StoredShortcuts>(
      shortcuts_section, [this](StoredShortcuts& stored) { stored.bindings = bindings; }, basis);
}

DesktopControlsConfig DesktopControlsConfig::load() {
  return load_section_record<DesktopControlsConfig>(desktop_controls_section);
}

std::expected<file_writer::Write, std::string> DesktopControlsConfig::save(const file_writer::Writes& basis) const {
  return update_section_record<DesktopControlsConfig>(
      desktop_controls_section, [this](DesktopControlsConfig& stored) { stored = *this; }, basis);
}

} // namespace settings_store
