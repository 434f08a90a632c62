// The committed display configuration over the device's "displays" section:
//   {"config": {"eDP-1": {"enabled": true, "primary": true, "scale": 1.0,
//                         "mode": {"width": …, "height": …, "refresh_mhz": …} or null,
//                         "transform": "normal", "hdr": false, "vrr": false,
//                         "color_profile": "srgb.icc" or null, "mirror": "DP-1" or null,
//                         "x": 0, "y": 0}, …}}

#include "display_config_json.hpp"

#include <settings_store/display_config.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <nlohmann/json.hpp>

namespace settings_store::hardware {
namespace {

// Reads one member through the JSON conversion for T. A missing key, a null and a value that does
// not convert all come back as nullopt, so one bad member never throws out of the load.
template <class T> std::optional<T> parsed(const sim::Json& entry, std::string_view key) {
  auto found = entry.find(key);
  if (found == entry.end() || found->is_null()) {
    return std::nullopt;
  }
  try {
    return found->get<T>();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

// Starts from OutputConfig's own defaults and replaces only the members that can be read, so a
// partial entry still loads. For example, {"scale": 2.0} changes the scale and leaves enabled,
// primary and transform at their defaults.
OutputConfig entry_of(const sim::Json& entry) {
  OutputConfig config;
  config.enabled = sim::flag_member(entry, "enabled").value_or(config.enabled);
  config.primary = sim::flag_member(entry, "primary").value_or(config.primary);
  config.scale = sim::number_member(entry, "scale").value_or(config.scale);
  config.mode = parsed<OutputMode>(entry, "mode");
  config.transform = parsed<OutputTransform>(entry, "transform").value_or(config.transform);
  config.hdr = sim::flag_member(entry, "hdr").value_or(config.hdr);
  config.vrr = sim::flag_member(entry, "vrr").value_or(config.vrr);
  config.color_profile = sim::text_member(entry, "color_profile");
  config.mirror = sim::text_member(entry, "mirror");
  config.x = sim::integer_member<std::int32_t>(entry, "x").value_or(0);
  config.y = sim::integer_member<std::int32_t>(entry, "y").value_or(0);
  return config;
}

sim::Json entry_json(const OutputConfig& entry) {
  sim::Json json = sim::Json::object();
  json["enabled"] = entry.enabled;
  json["primary"] = entry.primary;
  json["scale"] = entry.scale;
  // An unset mode is written as an explicit null, which parsed() turns back into nullopt; the
  // stored entry therefore has the same keys whatever is set.
  json["mode"] = entry.mode ? sim::Json(*entry.mode) : sim::Json(nullptr);
  json["transform"] = entry.transform;
  json["hdr"] = entry.hdr;
  json["vrr"] = entry.vrr;
  json["color_profile"] = entry.color_profile ? sim::Json(*entry.color_profile) : sim::Json(nullptr);
  json["mirror"] = entry.mirror ? sim::Json(*entry.mirror) : sim::Json(nullptr);
  json["x"] = entry.x;
  json["y"] = entry.y;
  return json;
}

} // namespace

// Also reads the plan kept in a display transaction, so both must stay in this form. Anything but
// an object gives an empty configuration.
DisplayConfig config_of_json(const sim::Json& stored) {
  DisplayConfig config;
  if (!stored.is_object()) {
    return config;
  }
  for (const auto& [connector, entry] : stored.items()) {
    // A malformed entry is dropped alone; the other outputs still load.
    if (entry.is_object() && !connector.empty()) {
      config.outputs.emplace(connector, entry_of(entry));
    }
  }
  return config;
}

// The inverse of config_of_json, keyed by connector.
sim::Json config_json(const DisplayConfig& config) {
  sim::Json json = sim::Json::object();
  for (const auto& [connector, entry] : config.outputs) {
    json[connector] = entry_json(entry);
  }
  return json;
}

// A failed read and a section without "config" both give an empty configuration, so callers cannot
// tell them apart here.
DisplayConfig DisplayConfig::load() {
  settle_display_transaction();
  auto section = sim::device().read("displays", "load_config");
  if (!section) {
    return {};
  }
  auto stored = section->find("config");
  return stored == section->end() ? DisplayConfig{} : config_of_json(*stored);
}

} // namespace settings_store::hardware
