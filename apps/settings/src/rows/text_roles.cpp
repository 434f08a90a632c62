/*
 * Gives each text role its size, wrapping and tone, and builds text widgets from that table. For
 * example, PageTitle yields size 24.0, wrapping on and the default colour.
 */
#include "rows/text_roles.hpp"

#include <string>

namespace settings {

TextRoleStyle text_role_style(TextRole role) {
  switch (role) {
  case TextRole::SettingLabel:
    return {13.0, true, false};
  case TextRole::Value:
    return {13.0, false, false};
  case TextRole::Caption:
    return {12.0, true, true};
  case TextRole::PageEyebrow:
    return {12.0, true, true};
  case TextRole::PageTitle:
    return {24.0, true, false};
  case TextRole::PageDescription:
    return {13.0, true, true};
  case TextRole::GroupHeader:
    return {12.0, false, true};
  }
  // Every named role returns inside the switch, so this serves just a value outside the
  // enumerators, with the same style as SettingLabel.
  return {13.0, true, false};
}

kavo_ui::Text role_text(std::string_view text, TextRole role) {
  TextRoleStyle style = text_role_style(role);
  kavo_ui::Text out = kavo_ui::Text(std::string(text)).with_size(style.size).with_wrap(style.wrap);
  if (style.muted) {
    out.muted();
  }
  return out;
}

} // namespace settings
