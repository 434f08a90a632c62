/*
 * Decides whether a text can be a home peer's label. It is decoded from UTF-8 into code points,
 * white space at both ends is ignored, and the rest must be non-empty, within the limit and free
 * of control characters.
 */
#include <kavo_relay/home_peer.hpp>

#include <text_forms/utf8.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kavo_relay::home_peer {
namespace {

// The code points with Unicode's White_Space property. Keep the array size equal to the list:
// spare slots would be zero and make U+0000 white space.
constexpr std::array<char32_t, 25> white_space = {
    0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

char32_t decode(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence.front());
  if (sequence.size() == 1) {
    return lead;
  }
  // The mask drops the lead byte's length bits. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29
  // gives 0xE9, "é".
  char32_t value = lead & (0x7F >> sequence.size());
  for (auto byte : sequence.substr(1)) {
    value = (value << 6) | (static_cast<unsigned char>(byte) & 0x3F);
  }
  return value;
}

std::optional<std::vector<char32_t>> characters(std::string_view text) {
  std::vector<char32_t> out;
  while (!text.empty()) {
    const auto length = text_forms::utf8_sequence_length(text);
    if (length == 0) {
      return std::nullopt;
    }
    out.push_back(decode(text.substr(0, length)));
    text.remove_prefix(length);
  }
  return out;
}

bool is_white_space(char32_t c) {
  return std::find(white_space.begin(), white_space.end(), c) != white_space.end();
}

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

bool valid_home_peer_label(std::string_view label) {
  auto chars = characters(label);
  if (!chars) {
    return false;
  }
  auto first = std::find_if_not(chars->begin(), chars->end(), is_white_space);
  // If all is white space, first is the end, the reversed range is empty and the length becomes 0.
  auto last = std::find_if_not(chars->rbegin(), std::make_reverse_iterator(first), is_white_space).base();
  const auto length = static_cast<std::size_t>(last - first);
  // Counts code points, not bytes. A tab at either end has been trimmed, but one inside fails the
  // label.
  return length > 0 && length <= home_peer_label_limit && std::none_of(first, last, is_control);
}

} // namespace kavo_relay::home_peer
