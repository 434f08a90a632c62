#pragma once
// The health of this device's own relay service, judged from the files the
// service keeps fresh: its metrics and, for a full-copy home, its status.

#include <kavo_relay/relay_config.hpp>

#include <chrono>
#include <cstdint>
#include <string_view>

namespace settings::panes {

enum class RelayHealth : std::uint8_t { offline = 0, online = 1, syncing = 2, ready = 3 };

struct RelayHealthText {
  std::string_view label;
  std::uint8_t tone;
  std::string_view description;
};

const RelayHealthText& relay_health_text(RelayHealth health);

RelayHealth relay_health(const kavo_relay::RelayConfig& config, std::chrono::system_clock::time_point now);

} // namespace settings::panes
