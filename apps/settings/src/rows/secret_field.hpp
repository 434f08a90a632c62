#pragma once
// A password field whose text lives in a buffer the pane keeps: the buffer
// wipes what it held on every change and when it goes, and it outlives the
// page, so a rebuilt page keeps what was typed.

#include <kavo_ui/widgets/text_input.hpp>

#include <memory>
#include <string_view>

namespace settings {

using SecretBuffer = std::shared_ptr<kavo_ui::TextBuffer>;

// A masked entry over the buffer; with `show_typed` it starts from the text
// the buffer already holds.
kavo_ui::TextInput
secret_field(SecretBuffer buffer, std::string_view widget_id, std::string_view placeholder, bool show_typed);

} // namespace settings
