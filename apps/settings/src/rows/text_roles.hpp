#pragma once
// The text roles of the settings pages: one size, wrapping and tone per role,
// so every pane's labels, values and captions look alike.

#include <kavo_ui/widgets/text.hpp>

#include <cstdint>
#include <string_view>

namespace settings {

enum class TextRole : std::uint8_t {
  SettingLabel,    // the label of a setting row
  Value,           // the value shown at the end of a value row
  Caption,         // captions and the description line under a setting row
  PageEyebrow,     // "SETTINGS" above a page's title
  PageTitle,       // a page's title
  PageDescription, // the line under a page's title
  GroupHeader,     // a group's title in the navigation column
};

struct TextRoleStyle {
  double size = 0.0;
  bool wrap = true;   // off: the text stays on one line
  bool muted = false; // on: the theme's muted tone; off: the text's default colour
};

TextRoleStyle text_role_style(TextRole role);

// A text in the role's size, wrapping and tone.
kavo_ui::Text role_text(std::string_view text, TextRole role);

} // namespace settings
