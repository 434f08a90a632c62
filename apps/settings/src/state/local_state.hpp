#pragma once
// Two helpers every pane with a local state document uses: the Text object
// behind an editable field, and the one-shot flags that buttons set.

#include <kavo_ui/state_document.hpp>

#include <string_view>

namespace settings {

// Makes sure the key of the map `object` holds a Text object and returns its
// id. An existing Text object is kept as it is; anything else at the key is
// replaced by a new Text object that starts with the key's earlier string
// value, or empty when the key held no string. A document that refuses to
// create the object (an id that names no map) is a fault of the caller and
// stops the program.
kavo_ui::ObjId seed_text_field(kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key);

// Makes the key of the root map hold a Text object reading exactly `text`
// (seeded as `seed_text_field` does); a plain string is written with
// `put_state_string`.
void put_text_object(kavo_ui::StateDocument& document, std::string_view key, std::string_view text);

// Consumes a button press: when the key holds the boolean true, writes false
// there and answers true. Anything else at the key (false, the string
// "true", a number, an object, nothing, a lookup error) answers false and
// writes nothing. A click sets the key to true, so the next sync sees the
// press exactly once.
bool take_state_flag(kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key);
// The same on the root map, where the panes keep their buttons.
bool take_state_flag(kavo_ui::StateDocument& document, std::string_view key);

// Whether a press waits at the key of the root map (the boolean true there),
// without consuming it: for a press that is taken later, once what it
// starts can run.
bool peek_state_flag(const kavo_ui::StateDocument& document, std::string_view key);

} // namespace settings
