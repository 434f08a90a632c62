#pragma once
// ICU, loaded the first time text needs more than ASCII rather than when
// the program starts: its library and data would otherwise be mapped,
// relocated and partly paged in before the first frame.

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <expected>
#include <string>

namespace icu_library {

// The entry points the program calls, with ICU's own signatures.
struct Common {
  decltype(&u_isUWhiteSpace) is_white_space = nullptr;
  decltype(&u_strFromUTF8WithSub) from_utf8 = nullptr;
  decltype(&u_strToUTF8WithSub) to_utf8 = nullptr;
  decltype(&u_strToLower) to_lower = nullptr;
  decltype(&u_strToUpper) to_upper = nullptr;
};

// The name the dynamic loader knows the library by: that of the ICU whose
// headers the program was built with.
std::string common_file();

// Opens `file` (a name the loader searches for, or a path) and finds every
// entry point in it; the library then stays loaded for the life of the
// process. An error says which file failed and why.
std::expected<Common, std::string> load_common(const std::string& file);

// The process's library, loaded by the first call from any thread; if it
// cannot be loaded, every call gives the same error.
std::expected<const Common*, std::string> common();

} // namespace icu_library
