#pragma once
// Whether the assistive programs that the Accessibility switches drive are
// installed: a speech engine on the search path for the screen reader, and
// the keyboard's system package for the on-screen keyboard. Without them the
// switches would do nothing, so the page and the published tree leave them out.

#include <optional>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view on_screen_keyboard_package = "so.kavo.osk";

// Whether a regular file named `name` (links followed, execute bit not
// checked) is in one of the directories of `search_path`; no search path
// finds nothing.
bool find_on_path(std::string_view name, std::optional<std::string_view> search_path);

// The process's "PATH".
std::optional<std::string> process_search_path();

// "Speech Dispatcher" or "eSpeak NG", the first found in that order.
std::optional<std::string_view> speech_engine_name(std::optional<std::string_view> search_path);
std::optional<std::string_view> speech_engine_name();
bool screen_reader_engine_available();

// The installed "so.kavo.osk" service with a graphical program; an
// unlistable registry or an unreadable manifest counts as not installed.
bool find_on_screen_keyboard();

} // namespace settings
