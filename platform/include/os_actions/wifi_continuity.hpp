#pragma once
// The Wi-Fi continuity command: seals Wi-Fi passwords for the user's
// certified devices, looks up a password sealed by one of them, and shares a
// saved Wi-Fi profile. One request per call; callable from any thread.

#include <secrets/secret_text.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <variant>

namespace os_actions::wifi_continuity {

// The security mode of a sealed password: 0 WPA personal, 1 WPA3 personal.
using SecurityMode = std::uint8_t;

namespace request {
struct Seal {
  std::string ssid;
  secrets::SecretText passphrase;
  SecurityMode mode = 0;
};
struct Lookup {
  std::string ssid;
  SecurityMode mode = 0;
};
struct ShareProfile {
  std::string uuid;
};
} // namespace request
using Request = std::variant<request::Seal, request::Lookup, request::ShareProfile>;

namespace reply {
// The sealed passphrase.
struct Password {
  secrets::SecretText text;
};
struct NotFound {};
// The name of what was sealed.
struct Sealed {
  std::string text;
};
// The service's explanation.
struct Failed {
  std::string text;
};
} // namespace reply
using Reply = std::variant<reply::Password, reply::NotFound, reply::Sealed, reply::Failed>;

// The service's answer, or the command's own failure as an error text.
std::expected<Reply, std::string> wifi_continuity_command(const Request& request);

} // namespace os_actions::wifi_continuity
