#include <kavo_actions/action_spec.hpp>

namespace kavo_actions {
namespace {

bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool is_lower_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
char to_lower(char c) {
  return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
char to_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string humanize_identifier(std::string_view identifier) {
  std::string words;
  bool pending_space = false;
  for (std::size_t i = 0; i < identifier.size(); ++i) {
    const char c = identifier[i];
    if (c == '_' || c == '-' || c == '.' || c == ' ') {
      pending_space = !words.empty();
      continue;
    }
    // A capital starts a word after a lower-case letter or digit, and at the
    // end of a run of capitals ("HTTPServer" → "http server").
    const bool starts_word =
        is_upper(c) && i > 0 &&
        (is_lower_or_digit(identifier[i - 1]) ||
         (is_upper(identifier[i - 1]) && i + 1 < identifier.size() && is_lower_or_digit(identifier[i + 1])));
    if ((pending_space || starts_word) && !words.empty()) {
      words.push_back(' ');
    }
    pending_space = false;
    words.push_back(to_lower(c));
  }
  if (!words.empty()) {
    words[0] = to_upper(words[0]);
  }
  return words;
}

} // namespace kavo_actions
