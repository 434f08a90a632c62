/*
 * Decides whether a section fits the text typed in a filter, by plain substring tests on its
 * title, description and keywords after trimming and lower-casing the query. A blank query fits
 * every section.
 */
#include "section_list/settings_section.hpp"

#include "text/unicode_text.hpp"

namespace settings {

bool SettingsSection::matches_query(std::string_view query) const {
  const std::string needle = to_lower_ascii(trim_white_space(query));
  if (needle.empty()) {
    return true;
  }
  if (to_lower_ascii(title()).find(needle) != std::string::npos) {
    return true;
  }
  if (to_lower_ascii(description()).find(needle) != std::string::npos) {
    return true;
  }
  for (std::string_view keyword : keywords()) {
    // Tested both ways: "head" is inside "headphones", and "my headphones" contains it. Keywords
    // are compared as stored, so they must be lower case.
    if (keyword.find(needle) != std::string_view::npos || needle.find(keyword) != std::string::npos) {
      return true;
    }
  }
  return false;
}

} // namespace settings
