// The display hardware snapshot over the device's "displays" section:
//   {"outputs": [{"connector": "eDP-1", "name": "…", "card": "card0", "built_in": true,
//                 "modes": [{"width": 2560, "height": 1600, "refresh_mhz": 60000}, …],
//                 "current_mode": {…},
//                 "color_profiles": [{"id": "…", "name": "…"}, …],
//                 "hdr": {"available": false, "detected": false, "detail": "…"},
//                 "vrr": {"available": true, "detected": true}}, …]}
// A section without "outputs" is a device whose probe has written no
// snapshot. An output needs its "connector"; a malformed output or mode makes
// the snapshot unreadable.

#include <settings_store/display_snapshot.hpp>

#include "display_config_json.hpp"

#include <atomic_file/atomic_file.hpp>
#include <logging/log.hpp>
#include <sim/device_store.hpp>
#include <sim/members.hpp>
#include <stored_file/stored_file.hpp>

#include <nlohmann/json.hpp>

namespace settings_store::hardware {
namespace {

constexpr std::string_view service = "displays";
constexpr std::string_view snapshot_file_name = "display-snapshot.json";

std::optional<OutputMode> mode_of(const sim::Json& value) {
  try {
    return value.get<OutputMode>();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

struct Capability {
  bool available = false;
  bool detected = false;
  std::optional<std::string> detail;
};

Capability capability_of(const sim::Json& entry, std::string_view key) {
  auto found = entry.find(key);
  if (found == entry.end() || !found->is_object()) {
    return {};
  }
  return {sim::flag_member(*found, "available").value_or(false),
          sim::flag_member(*found, "detected").value_or(false),
          sim::text_member(*found, "detail")};
}

bool read_profiles(const sim::Json& entry, OutputDescriptor& output) {
  auto profiles = sim::list_member(entry, "color_profiles", service, "profile list", [](const sim::Json& profile) {
    auto id = sim::text_member(profile, "id");
    auto name = sim::text_member(profile, "name");
    return id && name ? std::optional(std::pair(*id, *name)) : std::nullopt;
  });
  if (!profiles) {
    return false;
  }
  for (auto& [id, name] : *profiles) {
    if (output.color_profiles.emplace(id, name).second) {
      output.color_profile_ids.push_back(id);
    }
  }
  return true;
}

std::optional<OutputDescriptor> output_of(const sim::Json& entry) {
  auto connector = sim::text_member(entry, "connector");
  if (!connector || connector->empty()) {
    return std::nullopt;
  }
  OutputDescriptor output;
  output.connector = std::move(*connector);
  output.name = sim::text_member(entry, "name").value_or("");
  output.card = sim::text_member(entry, "card");
  output.built_in = sim::flag_member(entry, "built_in").value_or(false);
  auto modes = sim::list_member(entry, "modes", service, "mode list", mode_of);
  if (!modes || !read_profiles(entry, output)) {
    return std::nullopt;
  }
  output.modes = std::move(*modes);
  if (auto current = entry.find("current_mode"); current != entry.end() && !current->is_null()) {
    output.current_mode = mode_of(*current);
    if (!output.current_mode) {
      return std::nullopt;
    }
  }
  auto hdr = capability_of(entry, "hdr");
  auto vrr = capability_of(entry, "vrr");
  output.hdr_available = hdr.available;
  output.hdr_detected = hdr.detected;
  output.hdr_detail = std::move(hdr.detail);
  output.vrr_available = vrr.available;
  output.vrr_detected = vrr.detected;
  output.vrr_detail = std::move(vrr.detail);
  return output;
}

constexpr std::string_view snapshot_log_target = "kavo::settings_store";
constexpr std::string_view snapshot_log_module = "settings_store::hardware";
constexpr std::string_view follow_op = "display_snapshot_path";
constexpr std::string_view unreadable_snapshot_warning =
    "the display snapshot file cannot be read; it is left as it is";
constexpr std::string_view unwritable_snapshot_warning = "the display snapshot file cannot be written";

// The pane polls the file: each fault is named once.
void warn_snapshot_once(std::string_view message, const std::filesystem::path& path, const std::string& error) {
  if (sim::device().first_report(std::string(message) + ": " + error)) {
    logging::warn_target(snapshot_log_target,
                         snapshot_log_module,
                         message,
                         {{"op", std::string(follow_op)}, {"path", path.string()}, {"error", error}});
  }
}

// Only a file of the probe's own goes when the outputs do; a pipe or a
// folder standing there, or a link to one, stays.
void remove_snapshot(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    std::filesystem::remove(path, ec);
  }
}

// The probe's side: the file follows the device's outputs, and is left
// untouched while they stay the same. What cannot be read there is not the
// probe's file and is never replaced.
void follow_outputs(const std::filesystem::path& path) {
  auto section = sim::device().read(service, follow_op);
  if (!section || !section->contains("outputs")) {
    remove_snapshot(path);
    return;
  }
  const std::string text = (*section)["outputs"].dump(2) + "\n";
  auto stored = stored_file::read(path);
  if (stored && *stored == text) {
    return;
  }
  if (!stored && !stored.error().missing) {
    warn_snapshot_once(unreadable_snapshot_warning, path, stored.error().message);
    return;
  }
  if (auto written = atomic_file::write(path, text, atomic_file::Durability::whole_file); !written) {
    warn_snapshot_once(unwritable_snapshot_warning, path, written.error());
  }
}

} // namespace

std::optional<std::filesystem::path> display_snapshot_location() {
  const auto& device_file = sim::device().path();
  if (!device_file) {
    return std::nullopt;
  }
  return device_file->parent_path() / snapshot_file_name;
}

std::optional<std::filesystem::path> display_snapshot_path() {
  auto path = display_snapshot_location();
  if (!path) {
    return std::nullopt;
  }
  settle_display_transaction();
  follow_outputs(*path);
  return path;
}

std::optional<std::string> OutputDescriptor::card_qualifier() const {
  return card && !card->empty() ? card : std::nullopt;
}

std::optional<DisplayHardwareSnapshot> DisplayHardwareSnapshot::load() {
  settle_display_transaction();
  auto section = sim::device().read(service, "load_snapshot");
  if (!section) {
    return std::nullopt;
  }
  if (!section->contains("outputs")) {
    return std::nullopt;
  }
  auto outputs = sim::list_member(*section, "outputs", service, "snapshot", output_of);
  if (!outputs) {
    logging::warn_target(snapshot_log_target,
                         snapshot_log_module,
                         "the display snapshot cannot be read",
                         {{"op", "load_snapshot"}, {"error", outputs.error()}});
    return std::nullopt;
  }
  return DisplayHardwareSnapshot{std::move(*outputs)};
}

} // namespace settings_store::hardware
