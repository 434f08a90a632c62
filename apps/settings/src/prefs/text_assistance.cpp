/*
 * Ties the two switches to their stored member names in one field list, which the store's generic
 * record functions use to load and save the section.
 */
#include "prefs/text_assistance.hpp"

#include <settings_store/section_records.hpp>

#include <tuple>

namespace settings_store {

template <> struct RecordFields<settings::TextAssistancePrefs> {
  using R = settings::TextAssistancePrefs;
  static constexpr auto fields = std::make_tuple(member(settings::check_spelling_member, &R::check_spelling),
                                                 member(settings::auto_correct_member, &R::auto_correct));
};

} // namespace settings_store

namespace settings {

TextAssistancePrefs load_text_assistance() {
  return settings_store::load_section_record<TextAssistancePrefs>(text_assistance_section);
}

std::expected<file_writer::Write, std::string>
save_text_assistance(bool TextAssistancePrefs::*member, bool value, const file_writer::Writes& basis) {
  // `member` points at either bool field, so one function serves both switches:
  // &TextAssistancePrefs::auto_correct with false assigns that field alone in the record.
  return settings_store::update_section_record<TextAssistancePrefs>(
      text_assistance_section, [&](TextAssistancePrefs& stored) { stored.*member = value; }, basis);
}

} // namespace settings
