/*
 * Opens ICU's common library at run time and fills a table of function pointers from it. The first
 * call of common() runs load_common on the name from common_file; later calls reuse that outcome,
 * be it the table or the error text.
 */
#include <icu_library/icu_library.hpp>

#include <unicode/uvernum.h>

#include <dynamic_library/dynamic_library.hpp>

// ICU's headers rename each entry point after its version (u_strToLower is
// u_strToLower_72): the name looked up is the renamed one.
#define KAVO_ICU_NAME(function) KAVO_ICU_QUOTE(function)
// The # operator does not expand its operand, so the name passes through KAVO_ICU_NAME first,
// where ICU's renaming macro applies, and only then becomes a string.
#define KAVO_ICU_QUOTE(function) #function

namespace icu_library {

namespace {

using dynamic_library::find;

// With major version 72, "libicuuc" becomes "libicuuc.so.72", which matches the version in the
// looked-up names.
std::string versioned(const char* stem) {
  return std::string(stem) + ".so." + std::to_string(U_ICU_VERSION_MAJOR_NUM);
}

} // namespace

std::string common_file() {
  return versioned("libicuuc");
}

std::expected<Common, std::string> load_common(const std::string& file) {
  auto handle = dynamic_library::open(file);
  if (!handle) {
    return std::unexpected(handle.error());
  }
  Common library;
  std::string missing;
  bool complete = find(*handle, KAVO_ICU_NAME(u_isUWhiteSpace), library.is_white_space, missing) &&
                  find(*handle, KAVO_ICU_NAME(u_strFromUTF8WithSub), library.from_utf8, missing) &&
                  find(*handle, KAVO_ICU_NAME(u_strToUTF8WithSub), library.to_utf8, missing) &&
                  find(*handle, KAVO_ICU_NAME(u_strToLower), library.to_lower, missing) &&
                  find(*handle, KAVO_ICU_NAME(u_strToUpper), library.to_upper, missing);
  if (!complete) {
    return std::unexpected(dynamic_library::incomplete(*handle, file, missing));
  }
  return library;
}

std::expected<const Common*, std::string> common() {
  // Initialised once, even when threads race here; a failed load is kept too and not tried again.
  static const std::expected<Common, std::string> loaded = load_common(common_file());
  return dynamic_library::held(loaded);
}

} // namespace icu_library
