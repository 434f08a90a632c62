// The device keeps the relay's system files ("/etc/kavo/relay.toml", its
// state folder and status document) beside device.json, so the program and
// the simulated home-peer tool share them and the host's are never touched.

#include <kavo_relay/relay_config.hpp>
#include <kavo_relay/store.hpp>

#include <sim/device_store.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/errno_text.hpp>
#include <text_forms/json_nesting.hpp>

#include <nlohmann/json.hpp>

#include <cerrno>

namespace kavo_relay {
namespace {

constexpr std::string_view default_state_dir = "/var/lib/kavo/relay";
constexpr std::string_view default_status_file = "/run/kavo/relay/status.json";

enum class ReadFailure { not_found, other };

struct ReadError {
  ReadFailure failure;
  std::string text;
};

std::expected<std::string, ReadError> read_whole(const std::filesystem::path& path) {
  auto bytes = stored_file::read(path);
  if (!bytes) {
    return std::unexpected(ReadError{bytes.error().missing ? ReadFailure::not_found : ReadFailure::other,
                                     std::move(bytes.error().message)});
  }
  return std::move(*bytes);
}

// A path the file names is a place on the device; an empty one is the default.
std::filesystem::path device_place(const std::filesystem::path& written, std::string_view fallback) {
  return sim::system_file(written.empty() ? std::filesystem::path(fallback) : written);
}

} // namespace

RelayConfig RelayConfig::default_config() {
  RelayConfig config;
  config.state_dir = device_place({}, default_state_dir);
  config.status_file = device_place({}, default_status_file);
  return config;
}

std::expected<RelayConfig, ConfigError> RelayConfig::load(const std::filesystem::path& path) {
  auto text = read_whole(sim::system_file(path));
  if (!text) {
    const auto kind =
        text.error().failure == ReadFailure::not_found ? ConfigError::Kind::not_found : ConfigError::Kind::io;
    return std::unexpected(ConfigError{kind, std::move(text.error().text)});
  }
  auto config = RelayConfig::read(*text);
  if (!config) {
    return std::unexpected(ConfigError{ConfigError::Kind::invalid, path.string() + ": " + config.error().text});
  }
  config->state_dir = device_place(config->state_dir, default_state_dir);
  config->status_file = device_place(config->status_file, default_status_file);
  return config;
}

} // namespace kavo_relay

namespace kavo_relay::store {

std::expected<std::optional<RelayMetrics>, std::string> load_metrics(const std::filesystem::path& state_dir) {
  auto text = read_whole(state_dir / "metrics.json");
  if (!text) {
    if (text.error().failure == ReadFailure::not_found) {
      return std::nullopt;
    }
    return std::unexpected(std::move(text.error().text));
  }
  if (text_forms::json_nests_too_deep(*text) || !nlohmann::json::accept(*text)) {
    return std::unexpected("the relay metrics are not valid JSON");
  }
  return RelayMetrics{std::move(*text)};
}

} // namespace kavo_relay::store
