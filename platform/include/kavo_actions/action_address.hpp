#pragma once
// The address of one action of one resource, and its text form.
//
// encode() writes the resource id, "#" and the action id, each with every
// byte outside the printable ASCII range and every "%", "#" and space written
// as "%" and two upper-case hex digits:
//   settings.section:network#open
//   settings.printer:Office%20Laser%23%C3%A9#set-default
// decode() reads that form back; it refuses a text without exactly one "#"
// or with a malformed escape.

#include <optional>
#include <string>
#include <string_view>

namespace kavo_actions {

struct ActionAddress {
  std::string resource;
  std::string action;

  std::string encode() const;
  static std::optional<ActionAddress> decode(std::string_view text);

  // ActionAddress { resource: "…", action: "…" }
  std::string debug_text() const;

  friend bool operator==(const ActionAddress&, const ActionAddress&) = default;
};

} // namespace kavo_actions
