/*
 * Builds a masked text input bound to a shared buffer, making a fresh buffer when given none.
 */
#include "rows/secret_field.hpp"

#include <secrets/secret_text.hpp>

#include <utility>

namespace settings {

kavo_ui::TextInput
secret_field(SecretBuffer buffer, std::string_view widget_id, std::string_view placeholder, bool show_typed) {
  if (!buffer) {
    buffer = std::make_shared<kavo_ui::TextBuffer>();
  }
  auto input = kavo_ui::TextInput::local();
  input.with_id(widget_id).with_secret(true).with_placeholder(placeholder);
  if (show_typed) {
    auto typed = secrets::SecretText::take(buffer->get());
    input.with_initial_value(typed.view());
  }
  // Comes last because the move empties `buffer`, which the initial value above still reads.
  input.with_external_buffer(std::move(buffer));
  return input;
}

} // namespace settings
