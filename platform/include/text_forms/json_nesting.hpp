#pragma once
// The one nesting limit for JSON text that comes from outside the process: an
// agent's request, a stored document, a tool's output. Values are copied,
// compared and written by recursive code, so a text nesting thousands of
// levels deep would exhaust the stack; no document of ours comes near the
// limit.

#include <string_view>

namespace text_forms {

inline constexpr int max_json_nesting = 64;

// Whether the arrays and objects of the text nest deeper than
// max_json_nesting; brackets inside strings do not count. Looks only at
// nesting: a text that is not JSON may still answer false.
bool json_nests_too_deep(std::string_view text);

} // namespace text_forms
