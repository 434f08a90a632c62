#pragma once
// Current setting values read from the state document the resource builders
// are given. An absent value is never taken as false or empty here: each
// action names its own fallback.

#include <kavo_ui/state_document.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// The boolean scalar at the key of the root map; none for no entry, another
// type or a failed read.
std::optional<bool> state_bool_at(const kavo_ui::StateDocument& document, std::string_view key);
// The string scalar at the key, or the whole text of a Text object there;
// none for anything else.
std::optional<std::string> state_text_at(const kavo_ui::StateDocument& document, std::string_view key);

bool current_bool_or(const kavo_ui::StateDocument& document, std::string_view key, bool fallback);
std::string current_text_or(const kavo_ui::StateDocument& document, std::string_view key, std::string_view fallback);

} // namespace settings
