#pragma once
// Reading values back from a state document: what the panes' controls
// recorded, and the current setting values the resource builders publish.
// An unreadable entry reads as absent; an absent value is never taken as
// false or empty here: each caller names its own fallback.

#include <kavo_ui/state_document.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// The boolean scalar at the key of the map `object`; none for no entry,
// another type or a failed read.
std::optional<bool>
read_state_bool(const kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key);
// The string scalar at the key, or the whole text of a Text object there;
// none for anything else.
std::optional<std::string>
read_state_text(const kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key);

// The 64-bit float scalar at the key; none for an integer, any other type,
// no entry or a failed read.
std::optional<double>
read_state_number(const kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key);

// The key under which a control's edited value is kept: the id and ".edit".
std::string edit_control_id(std::string_view id);

// The same readers on the root map.
std::optional<bool> state_bool_at(const kavo_ui::StateDocument& document, std::string_view key);
std::optional<std::string> state_text_at(const kavo_ui::StateDocument& document, std::string_view key);

bool current_bool_or(const kavo_ui::StateDocument& document, std::string_view key, bool fallback);
std::string current_text_or(const kavo_ui::StateDocument& document, std::string_view key, std::string_view fallback);

// Writes a scalar at the key of the root map; a refused write changes nothing.
void put_state(kavo_ui::StateDocument& document, std::string_view key, kavo_ui::ScalarValue value);
// Writes `text` as a plain string scalar at the key of the root map (a
// dropdown's choice, a label); an editable field's Text object is written
// with `put_text_object`.
void put_state_string(kavo_ui::StateDocument& document, std::string_view key, std::string_view text);

// Writes `text` as a plain string at the key of the map only when the key is
// absent or reads as another text (a control put back without disturbing
// one that already shows it); whether it wrote. A refused write is ignored.
bool put_state_text_if_changed(kavo_ui::StateDocument& document,
                               kavo_ui::ObjId object,
                               std::string_view key,
                               std::string_view text);

} // namespace settings
