#pragma once
// ICU, loaded the first time text needs more than ASCII or a date is
// formatted, rather than when the program starts: its two libraries and
// their data would otherwise be mapped, relocated and partly paged in
// before the first frame.

#include <unicode/uchar.h>
#include <unicode/udat.h>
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
  decltype(&u_errorName) error_name = nullptr;
};

struct Dates {
  decltype(&udat_open) open = nullptr;
  decltype(&udat_format) format = nullptr;
  decltype(&udat_close) close = nullptr;
};

// The names the dynamic loader knows the libraries by: those of the ICU
// whose headers the program was built with.
std::string common_file();
std::string dates_file();

// Opens `file` (a name the loader searches for, or a path) and finds every
// entry point in it; the library then stays loaded for the life of the
// process. An error says which file failed and why.
std::expected<Common, std::string> load_common(const std::string& file);
std::expected<Dates, std::string> load_dates(const std::string& file);

// The process's libraries, loaded by the first call from any thread; one
// that cannot be loaded gives the same error every time.
std::expected<const Common*, std::string> common();
std::expected<const Dates*, std::string> dates();

} // namespace icu_library
