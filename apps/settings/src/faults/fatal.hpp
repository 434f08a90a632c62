#pragma once
// The stop for a broken internal invariant: a state that no input, file or
// peer can bring about, only a fault in the program's own code. It writes
// one error line naming the invariant to stderr and aborts.

#include <logging/log.hpp>

#include <string_view>
#include <vector>

namespace settings {

// `module` is the module path of the failing code, `invariant` says what
// always holds ("seed a Text object for an editable field"), `fields` add
// the error that broke it. Never returns.
[[noreturn]] void fatal(std::string_view module, std::string_view invariant, std::vector<logging::Field> fields = {});

} // namespace settings
