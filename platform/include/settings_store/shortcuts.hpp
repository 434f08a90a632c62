#pragma once
// The desktop's keyboard shortcuts and its navigation switch, kept as two
// sections of the settings store ("shortcuts" and "desktop_controls").
//
// A chord's text is the held modifiers (Super, Ctrl, Alt, Shift, in that
// order) and the key, joined by "+": the text the shortcut recorder writes.

#include <cstdint>
#include <file_writer/file_writer.hpp>

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace settings_store {

struct KeyChord {
  bool super = false;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  // A named key ("Space", "PageUp") or one character ("K", "/", "+").
  std::string key;

  // Accepts what `display` gives and what the recorder writes, the names in
  // any ASCII case and the modifiers in any order. Refuses a text without a
  // key, with a name that is neither a modifier nor a key, with a repeated
  // modifier, or without Super, Ctrl or Alt (a shortcut must not swallow
  // ordinary typing).
  static std::expected<KeyChord, std::string> parse(std::string_view text);

  std::string display() const;

  bool operator==(const KeyChord&) const = default;
};

// The number of configurable shortcuts; actions are numbered 0 to 16.
inline constexpr std::uint8_t shortcut_action_count = 17;

struct ShortcutConfig {
  // By action index; an action without an entry has no chord. No two
  // actions hold the same chord.
  std::map<std::uint8_t, KeyChord> bindings;

  // The stored configuration; the defaults when the store is missing,
  // unreadable or holds no bindings. Stored entries that do not parse, name
  // no action or repeat a chord already taken are left out.
  static ShortcutConfig load();
  // The bindings the desktop ships with, one distinct chord per action.
  static ShortcutConfig defaults();

  // The chord of the action; none when it has none.
  const KeyChord* chord(std::uint8_t action) const;
  // The action holding the chord; none when it is free.
  std::optional<std::uint8_t> holder(const KeyChord& chord) const;
  // Gives the action the chord; refused (nothing changes) for an action
  // outside 0 to 16 or a chord that another action holds.
  std::expected<void, std::string> set(std::uint8_t action, KeyChord chord);
  // Replaces the stored bindings; an unwritable store is an error.
  std::expected<file_writer::Write, std::string> save(const file_writer::Writes& basis = {}) const;

  bool operator==(const ShortcutConfig&) const = default;
};

struct DesktopControlsConfig {
  // Vim-style desktop navigation (H J K L).
  bool vim_navigation = false;

  // The stored switch; off when the store is missing or unreadable.
  static DesktopControlsConfig load();
  std::expected<file_writer::Write, std::string> save(const file_writer::Writes& basis = {}) const;

  bool operator==(const DesktopControlsConfig&) const = default;
};

} // namespace settings_store
