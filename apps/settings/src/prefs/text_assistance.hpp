#pragma once
// The spell-checking switches as the settings store keeps them, in a section
// of their own.

#include <file_writer/file_writer.hpp>

#include <expected>
#include <string>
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

// Rereads the section, sets the one switch and queues the section to be
// written, built on `basis`: the other switch as read (its default when its
// stored value does not read back), members this version does not know as
// stored. The write, or why it cannot be made.
std::expected<file_writer::Write, std::string>
save_text_assistance(bool TextAssistancePrefs::*member, bool value, const file_writer::Writes& basis = {});

} // namespace settings
