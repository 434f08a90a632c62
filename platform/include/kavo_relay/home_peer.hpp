#pragma once
// Names of paired home servers, as the relay's administration tool accepts
// them.

#include <string_view>

namespace kavo_relay::home_peer {

inline constexpr std::size_t home_peer_label_limit = 64;

// Not blank once white space is trimmed from both ends, valid UTF-8, at most
// 64 characters and without control characters.
bool valid_home_peer_label(std::string_view label);

} // namespace kavo_relay::home_peer
