/*
 * Builds the ids under which the page's buttons record their presses. A name is first reduced to
 * lower-case letters, digits and underscores, and a hash of the original text is added if that
 * changed anything. The same text always yields the same id, so the code that draws a button and
 * the code that takes its press can each compute it.
 */
#include "panes/printers/printer_ids.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace settings::panes {
namespace {

// Unsigned arithmetic wraps at 64 bits, as the hash requires. The cast keeps bytes from 0x80 up
// from being sign-extended where char is signed.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0U) == 0x80U;
}

// How many continuation bytes a lead byte announces.
std::size_t continuation_count(unsigned char lead) {
  if ((lead & 0xE0U) == 0xC0U) {
    return 1;
  }
  if ((lead & 0xF0U) == 0xE0U) {
    return 2;
  }
  if ((lead & 0xF8U) == 0xF0U) {
    return 3;
  }
  return 0;
}

} // namespace

std::string control_id_segment(std::string_view text) {
  std::string segment;
  segment.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    ++at;
    if (byte >= 'A' && byte <= 'Z') {
      segment.push_back(static_cast<char>(byte - 'A' + 'a'));
    } else if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
      segment.push_back(static_cast<char>(byte));
    } else {
      segment.push_back('_');
      // Stops early at the end of the text or at a byte that is no continuation, so a cut-off
      // sequence does not swallow the letter after it. The two bytes C3 A9 give a single "_".
      for (std::size_t left = byte >= 0x80U ? continuation_count(byte) : 0;
           left > 0 && at < text.size() && is_continuation(static_cast<unsigned char>(text[at]));
           --left) {
        ++at;
      }
    }
  }
  return segment;
}

std::string item_id_segment(std::string_view text) {
  std::string segment = control_id_segment(text);
  // "office" is returned as it is, while "Office" becomes "office-" and a hash. An unhashed
  // segment never contains "-", so it cannot equal a hashed one.
  if (segment == text) {
    return segment;
  }
  std::array<char, 16> digits{};
  digits.fill('0');
  const std::uint64_t hash = fnv1a(text);
  // Right-aligned, so the hash always takes 16 digits.
  std::array<char, 16> written{};
  auto end = std::to_chars(written.data(), written.data() + written.size(), hash, 16).ptr;
  const auto length = static_cast<std::size_t>(end - written.data());
  // A hash of 0xabc is written as 3 digits and copied to offset 13, behind 13 zeros.
  std::copy(written.data(), end, digits.data() + (digits.size() - length));
  return segment + "-" + std::string(digits.data(), digits.size());
}

std::string printer_control_id(std::string_view action, std::string_view queue_name) {
  return "settings.printers." + std::string(action) + "." + item_id_segment(queue_name);
}

std::string job_control_id(std::string_view action, std::string_view job_id) {
  return "settings.printers.job." + std::string(action) + "." + item_id_segment(job_id);
}

std::string add_printer_id(std::string_view printer_id) {
  return "settings.printers.add." + item_id_segment(printer_id);
}

} // namespace settings::panes
