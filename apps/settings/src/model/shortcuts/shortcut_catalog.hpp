#pragma once
// The built-in catalogue of the 17 desktop shortcuts: the state-document key
// of each (its id), the label the Keyboard Shortcuts pane shows, the action
// index under which the shortcut configuration keeps its chord, and a
// description. The set-setting executor accepts the ids as setting keys.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace settings {

struct ShortcutEntry {
  std::string_view key;
  std::string_view label;
  std::uint8_t action = 0;
  std::string_view description;

  friend bool operator==(const ShortcutEntry&, const ShortcutEntry&) = default;
};

// The committed key of the Vim-style desktop navigation switch.
inline constexpr std::string_view vim_mode_key = "shortcuts.vim_mode";

inline constexpr std::array<ShortcutEntry, 17> shortcut_table = {{
    {"shortcuts.search", "Open search", 0, "Search apps, documents, settings and actions"},
    {"shortcuts.overview", "Workspace overview", 1, "Show the infinite workspace map"},
    {"shortcuts.lock", "Lock the screen", 2, "Always handled before applications"},
    {"shortcuts.quick_settings", "Quick Settings", 3, "Open the shell control surface"},
    {"shortcuts.help",
     "Desktop help",
     4,
     "F1 opens the desktop guide anywhere; Super+Shift+/ (Super+?) is the configurable shortcut for the same guide"},
    {"shortcuts.focus_previous_window", "Focus previous window", 5, "Move the viewport left along the current strip"},
    {"shortcuts.focus_next_window", "Focus next window", 6, "Move the viewport right along the current strip"},
    {"shortcuts.previous_tab", "Previous tab", 7, "Cycle tabs in the focused window group"},
    {"shortcuts.next_tab", "Next tab", 8, "Cycle tabs in the focused window group"},
    {"shortcuts.previous_strip", "Previous strip", 9, "Move the view to the strip above"},
    {"shortcuts.next_strip", "Next strip", 10, "Move the view to the strip below"},
    {"shortcuts.previous_workspace", "Previous workspace", 11, "Move the view to the workspace above"},
    {"shortcuts.next_workspace", "Next workspace", 12, "Move the view to the workspace below"},
    {"shortcuts.move_group_left", "Move group left", 13, "Reorder the focused window group"},
    {"shortcuts.move_group_right", "Move group right", 14, "Reorder the focused window group"},
    {"shortcuts.resize_narrower", "Make window narrower", 15, "Reduce the focused group's width"},
    {"shortcuts.resize_wider", "Make window wider", 16, "Increase the focused group's width"},
}};

// A new list of the 17 entries, in the table's order.
inline std::vector<ShortcutEntry> shortcut_catalog() {
  return {shortcut_table.begin(), shortcut_table.end()};
}

} // namespace settings
