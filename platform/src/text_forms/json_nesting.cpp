/*
 * Scans JSON text once without parsing it and stops at the first bracket that goes deeper than
 * max_json_nesting; it does not check that brackets match.
 */
#include <text_forms/json_nesting.hpp>

namespace text_forms {

bool json_nests_too_deep(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      // An escaped character is skipped, so \" does not end the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_json_nesting) {
        return true;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

} // namespace text_forms
