#pragma once
// The certificate authorities the account probe trusts: Mozilla's roots as
// Debian ships them, compiled in so that no file on the machine can add one.

#include <span>
#include <string_view>

namespace settings {

// Each anchor as base64 DER.
std::span<const std::string_view> compiled_trust_anchors();

} // namespace settings
