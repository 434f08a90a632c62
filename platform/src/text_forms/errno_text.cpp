/*
 * Gives the standard library's message for an errno value.
 */
#include <text_forms/errno_text.hpp>

#include <system_error>

namespace text_forms {

std::string errno_text(int error) {
  return std::generic_category().message(error);
}

} // namespace text_forms
