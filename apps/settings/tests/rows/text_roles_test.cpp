/*
 * Builds a text for each listed role and checks its size, wrapping and muting against a table.
 */
#include "rows/text_roles.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using settings::TextRole;

struct RoleCase {
  std::string name;
  TextRole role;
  double size;
  bool wrap;
  bool muted;
};

TEST(TextRoles, EachRoleHasItsSizeWrappingAndTone) {
  // Roles can differ in a single property: a setting label and a value are both 13 and unmuted,
  // and only the label wraps. A change to one role therefore needs its own row checked, not just
  // its size.
  const std::vector<RoleCase> cases{
      {"setting label", TextRole::SettingLabel, 13, true, false},
      {"value", TextRole::Value, 13, false, false},
      {"caption", TextRole::Caption, 12, true, true},
      {"page eyebrow", TextRole::PageEyebrow, 12, true, true},
      {"page title", TextRole::PageTitle, 24, true, false},
      {"page description", TextRole::PageDescription, 13, true, true},
      {"group header", TextRole::GroupHeader, 12, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_ui::Text text = settings::role_text("Wi-Fi", c.role);
    EXPECT_EQ(text.text(), "Wi-Fi");
    EXPECT_EQ(text.style().size, c.size);
    EXPECT_EQ(text.wraps(), c.wrap);
    EXPECT_EQ(text.is_muted(), c.muted);
    // A role never gives a colour of its own: unmuted texts keep the default.
    EXPECT_FALSE(text.color().has_value());
  }
}

} // namespace
