#pragma once

#include <cstdint>
#include <string>

namespace settings {

// One listed account of the External Accounts pane.
struct AccountRow {
  std::string id;
  std::string title;  // first line
  std::string detail; // second line: where the account lives
  bool enabled = true;
  bool signs_in = false;  // labels the test button "Verify sign-in" rather than "Check server"
  std::uint8_t tint = 0;  // the account's colour index; carried, not shown
  std::string node_title; // the title of the account's node in the tree, which its buttons are bound to

  bool operator==(const AccountRow&) const = default;
};

} // namespace settings
