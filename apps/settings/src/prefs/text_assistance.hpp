#pragma once
// The spell-checking switches as the settings store keeps them, in a section
// of their own.

#include <string_view>

namespace settings {

inline constexpr std::string_view text_assistance_section = "text_assistance";
inline constexpr std::string_view check_spelling_member = "check_spelling";
inline constexpr std::string_view auto_correct_member = "auto_correct";

struct TextAssistancePrefs {
  bool check_spelling = true;
  bool auto_correct = true;
};

// A member that is missing or not a boolean reads as on.
TextAssistancePrefs load_text_assistance();

} // namespace settings
