/*
 * Changes the case of UTF-8 text and tests for white space, answering for ASCII input directly and
 * asking ICU about the rest. Case mapping goes to UTF-16, maps there and comes back, each step
 * through filled. When ICU cannot be loaded or a step fails, the input's ASCII mapping is returned
 * instead, so callers get a text and no error.
 */
#include <icu_library/icu_library.hpp>
#include <icu_library/icu_text.hpp>

#include <algorithm>

namespace icu_library {

namespace {

// What ICU puts in place of bytes that are not UTF-8.
constexpr UChar32 replacement = 0xFFFD;
// The root locale's rules.
constexpr const char* root_locale = "";

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Bytes other than ASCII letters pass unchanged, so multi-byte sequences survive when this is the
// fallback: lowering "AÉ" gives "aÉ".
std::string ascii_mapped(std::string_view text, bool upper) {
  std::string mapped(text);
  for (char& c : mapped) {
    if (upper && c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (!upper && c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return mapped;
}

// Runs an ICU call that fills a buffer twice: once for the length, once to
// fill it.
template <class Text, class Fill> std::expected<Text, UErrorCode> filled(Fill fill) {
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t length = fill(nullptr, 0, status);
  // With no buffer, ICU reports an overflow along with the length it needs, so that one failure is
  // expected here.
  if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) {
    return std::unexpected(status);
  }
  Text text(static_cast<std::size_t>(length), typename Text::value_type{});
  // ICU functions do nothing when the status already holds a failure, so the overflow must be
  // cleared before the second call.
  status = U_ZERO_ERROR;
  // The capacity leaves no room for a terminator; ICU only warns about that, and U_FAILURE does
  // not count warnings.
  fill(text.data(), length, status);
  if (U_FAILURE(status)) {
    return std::unexpected(status);
  }
  return text;
}

std::expected<std::u16string, UErrorCode> utf16(const Common& icu, std::string_view text) {
  return filled<std::u16string>([&](char16_t* out, std::int32_t capacity, UErrorCode& status) {
    std::int32_t length = 0;
    icu.from_utf8(
        out, capacity, &length, text.data(), static_cast<std::int32_t>(text.size()), replacement, nullptr, &status);
    return length;
  });
}

std::expected<std::string, UErrorCode> utf8(const Common& icu, std::u16string_view text) {
  return filled<std::string>([&](char* out, std::int32_t capacity, UErrorCode& status) {
    std::int32_t length = 0;
    icu.to_utf8(
        out, capacity, &length, text.data(), static_cast<std::int32_t>(text.size()), replacement, nullptr, &status);
    return length;
  });
}

std::string case_mapped(std::string_view text, bool upper) {
  if (is_ascii(text)) {
    return ascii_mapped(text, upper);
  }
  auto icu = common();
  if (!icu) {
    return ascii_mapped(text, upper);
  }
  auto source = utf16(**icu, text);
  if (!source) {
    return ascii_mapped(text, upper);
  }
  // The length can change, as "ß" becomes "SS", so it is asked of ICU and not taken from the
  // source.
  auto mapped = filled<std::u16string>([&](char16_t* out, std::int32_t capacity, UErrorCode& status) {
    auto map = upper ? (*icu)->to_upper : (*icu)->to_lower;
    return map(out, capacity, source->data(), static_cast<std::int32_t>(source->size()), root_locale, &status);
  });
  if (!mapped) {
    return ascii_mapped(text, upper);
  }
  auto result = utf8(**icu, *mapped);
  return result ? *result : ascii_mapped(text, upper);
}

} // namespace

std::string to_lower_full(std::string_view text) {
  return case_mapped(text, false);
}

std::string to_upper_full(std::string_view text) {
  return case_mapped(text, true);
}

bool is_white_space(UChar32 c) {
  if (c >= 0 && c < 0x80) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20;
  }
  auto icu = common();
  // Without ICU, a character outside ASCII counts as not white space.
  return icu && (*icu)->is_white_space(c);
}

} // namespace icu_library
