#pragma once
// What the relay service leaves in its state folder.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kavo_relay::store {

// The service's last published counters, as it wrote them.
struct RelayMetrics {
  std::string text;
};

// "metrics.json" of the state folder: present when it parses, none when the
// service has written none, an error when it cannot be read or is broken.
std::expected<std::optional<RelayMetrics>, std::string> load_metrics(const std::filesystem::path& state_dir);

} // namespace kavo_relay::store
