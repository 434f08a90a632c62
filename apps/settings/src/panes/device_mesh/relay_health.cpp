/*
 * Judges the local relay from what it leaves on disk, in widening steps. Metrics that are missing,
 * stale or unreadable mean offline, and a device that is not an always-on full copy stops at
 * online. For a full copy the status document decides between syncing and ready, and any doubt
 * about it falls back to syncing. Both checks compare against the `now` the caller passes in.
 */
#include "panes/device_mesh/relay_health.hpp"

#include <kavo_relay/store.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/json_nesting.hpp>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <array>
#include <optional>
#include <sstream>

namespace settings::panes {
namespace {

using std::chrono::system_clock;

// The service rewrites its metrics every few seconds; older ones mean it stopped.
constexpr auto metrics_fresh_for = std::chrono::seconds(5);
// In milliseconds because it is compared with updated_at_ms. The limit is inclusive: a status
// exactly 5000 ms old is still fresh.
constexpr std::uint64_t status_fresh_for_ms = 5000;

// Indexed by the numeric value of RelayHealth, so the rows must keep the order of the enum, and a
// new enumerator needs a row here.
constexpr std::array<RelayHealthText, 4> health_texts = {{
    {"Offline", 2, "The sync service is not currently reachable."},
    {"Online", 0, "This device is reachable by your other devices."},
    {"Syncing", 1, "Keep this device powered and online while file copies finish."},
    {"Ready", 0, "All selected workspace files are available here."},
}};

// Keeps the fraction of the second, which matters against a limit of a few seconds: 12 s and
// 500,000,000 ns become 12.5 s after the epoch.
std::optional<system_clock::time_point> modified_at(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return std::nullopt;
  }
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
      std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
}

// Nesting is checked before the parser sees the text. Parsing runs with exceptions off, so
// malformed text yields a discarded value, which the is_object() test rejects along with arrays
// and scalars.
std::optional<nlohmann::json> status_document(const std::filesystem::path& path) {
  auto text = stored_file::read(path);
  if (!text || text_forms::json_nests_too_deep(*text)) {
    return std::nullopt;
  }
  auto document = nlohmann::json::parse(*text, nullptr, false);
  if (!document.is_object()) {
    return std::nullopt;
  }
  return document;
}

// Before the epoch every status counts as fresh; a time ahead of now as just written.
bool status_is_fresh(const nlohmann::json& status, system_clock::time_point now) {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  if (since_epoch < 0) {
    return true;
  }
  auto updated = status.find("updated_at_ms");
  if (updated == status.end() || !updated->is_number_unsigned()) {
    return false;
  }
  const auto now_ms = static_cast<std::uint64_t>(since_epoch);
  const auto at = updated->get<std::uint64_t>();
  // The comparison comes first because the subtraction is unsigned and would wrap. With now at
  // 10000, a status at 4000 is 6000 old and stale, while one at 12000 counts as 0 old and is
  // fresh.
  return (now_ms > at ? now_ms - at : 0) <= status_fresh_for_ms;
}

// The type is checked before get<bool>(), which would throw on a mismatch; a missing key or a
// value such as "true" in quotes counts as false.
bool flag_true(const nlohmann::json& status, std::string_view key) {
  auto found = status.find(key);
  return found != status.end() && found->is_boolean() && found->get<bool>();
}

} // namespace

const RelayHealthText& relay_health_text(RelayHealth health) {
  return health_texts[static_cast<std::size_t>(health)];
}

RelayHealth relay_health(const kavo_relay::RelayConfig& config, system_clock::time_point now) {
  auto modified = modified_at(config.state_dir / "metrics.json");
  // A modification time ahead of `now` passes as fresh, so a clock set back does not by itself
  // report the service offline.
  if (!modified || (now > *modified && now - *modified > metrics_fresh_for)) {
    return RelayHealth::offline;
  }
  auto metrics = kavo_relay::store::load_metrics(config.state_dir);
  // Two levels to check: the load can fail, or succeed without holding any metrics.
  if (!metrics || !*metrics) {
    return RelayHealth::offline;
  }
  if (config.role != kavo_relay::DeviceRole::always_on || !config.full_content_replication) {
    return RelayHealth::online;
  }
  auto status = status_document(config.status_file);
  if (!status) {
    return RelayHealth::syncing;
  }
  auto state = status->find("state");
  const bool ready = state != status->end() && state->is_string() && state->get<std::string>() == "ready";
  return ready && flag_true(*status, "full_content_replication") && status_is_fresh(*status, now)
             ? RelayHealth::ready
             : RelayHealth::syncing;
}

} // namespace settings::panes
