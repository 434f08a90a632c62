#pragma once
// The keyboard layouts installed on the system, read from the XKB rules file.

#include "input_sources/keyboard_layouts.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace settings {

inline constexpr std::array<std::string_view, 2> xkb_rules_files = {
    "/usr/share/X11/xkb/rules/evdev.xml",
    "/usr/share/X11/xkb/rules/base.xml",
};

// The layouts of the first rules file that gives any, sorted by label; else
// the built-in list. Never fails.
std::vector<KeyboardLayoutOption> load_xkb_layouts();
// The same over the given rules files, tried in order.
std::vector<KeyboardLayoutOption> load_xkb_layouts(const std::vector<std::filesystem::path>& rules_files);

// The layouts and variants of one rules file, in file order and unsorted;
// none when the file cannot be read or is not well-formed XML.
std::optional<std::vector<KeyboardLayoutOption>> load_xkb_rules(const std::filesystem::path& rules_file);

// Appends the source "layout" or "layout:variant" when the settings store
// accepts it as a source, labelled with the trimmed label or, when that is
// empty, with the text parsed.
void parse_keyboard_source(std::vector<KeyboardLayoutOption>& list,
                           std::string_view layout,
                           std::optional<std::string_view> variant,
                           std::string_view label);

// The sixteen layouts offered when no rules file gives any, in their order.
std::vector<KeyboardLayoutOption> built_in_keyboard_layouts();

} // namespace settings
