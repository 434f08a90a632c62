#include "prefs/text_assistance.hpp"

#include <settings_store/sections.hpp>

#include <string>

namespace settings {
namespace {

bool stored_switch(const nlohmann::ordered_json& section, std::string_view member) {
  const auto found = section.find(std::string(member));
  return found == section.end() || !found->is_boolean() || found->get<bool>();
}

} // namespace

TextAssistancePrefs load_text_assistance() {
  const auto section = settings_store::load_section(text_assistance_section);
  return {stored_switch(section, check_spelling_member), stored_switch(section, auto_correct_member)};
}

} // namespace settings
