// The committed display configuration over the device's "displays" section:
//   {"config": {"eDP-1": {"enabled": true, "primary": true, "scale": 1.0,
//                         "mode": {"width": …, "height": …, "refresh_mhz": …} or null,
//                         "transform": "normal", "hdr": false, "vrr": false,
//                         "color_profile": "srgb.icc" or null, "mirror": "DP-1" or null,
//                         "x": 0, "y": 0}, …}}

#include <settings_store/display_config.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <nlohmann/json.hpp>

namespace settings_store::hardware {
namespace {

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

} // namespace

DisplayConfig DisplayConfig::load() {
  DisplayConfig config;
  auto section = sim::device().read("displays", "load_config");
  if (!section) {
    return config;
  }
  auto stored = section->find("config");
  if (stored == section->end() || !stored->is_object()) {
    return config;
  }
  for (const auto& [connector, entry] : stored->items()) {
    if (entry.is_object() && !connector.empty()) {
      config.outputs.emplace(connector, entry_of(entry));
    }
  }
  return config;
}

} // namespace settings_store::hardware
