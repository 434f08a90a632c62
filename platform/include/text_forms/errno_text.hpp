#pragma once
// The display text of an errno value ("No such file or directory").

#include <string>

namespace text_forms {

std::string errno_text(int error);

} // namespace text_forms
