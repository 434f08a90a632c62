#pragma once
// Which settings keys a set-setting action may write, and with which value.
// Every other key is refused, so an agent can only change what the
// preference panes take from their state documents.

#include "operations/settings_action.hpp"

#include <cstddef>
#include <string_view>

namespace settings {

// A text value is 1 to this many bytes long.
inline constexpr std::size_t max_setting_text_bytes = 1024;

// A key whose last dotted part is "edit" or "error": a control's pending
// edit or its error flag, never a setting.
bool is_meta_key(std::string_view key);

// Whether a set-setting action may write the value at the key: the key is
// one the panes take, with its one value type (Bool or Text, never Int or
// Float), and a text is 1 to 1024 bytes.
bool accepts_setting(std::string_view key, const SettingValue& value);

} // namespace settings
