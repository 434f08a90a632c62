#pragma once
// One table of byte strings for every check of UTF-8 text (the JSON writer,
// the settings printer, the text field): they must all give the same answer.

#include <string>
#include <vector>

namespace kavo_test {

struct Utf8Case {
  std::string name;
  std::string bytes;
  bool valid;
};

inline std::vector<Utf8Case> utf8_cases() {
  return {
      {"overlong \"/\" in two bytes", "\xC0\xAF", false},
      {"overlong \"/\" in three bytes", "\xE0\x80\xAF", false},
      {"lone high surrogate", "\xED\xA0\x80", false},
      {"lone low surrogate", "\xED\xBF\xBF", false},
      {"lead byte F5", "\xF5\x80\x80\x80", false},
      {"lead byte FF", "\xFF", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"truncated euro sign", "\xE2\x82", false},
      {"truncated emoji", "\xF0\x9F\x98", false},
      {"lone continuation byte", "\x80", false},
      {"two-byte letter", "\xC3\xA9", true},
      {"last code point before the surrogates", "\xED\x9F\xBF", true},
      {"euro sign", "\xE2\x82\xAC", true},
      {"emoji", "\xF0\x9F\x98\x80", true},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
  };
}

} // namespace kavo_test
