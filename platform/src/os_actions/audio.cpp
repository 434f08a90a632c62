// Volume and mute of the default output over the device's "audio" section:
// the sink marked "is_default" holds them as "volume" (0 to 1) and "muted".

#include <os_actions/audio.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <algorithm>
#include <cmath>

namespace os_actions::audio {
namespace {

constexpr std::string_view service = "audio";
constexpr std::string_view no_default_output = "no default audio output device";

// The result points into the given section, so writing through it changes that section. Null means
// there is no sink list or no sink is marked; with several marked, the first wins.
sim::Json* default_sink(sim::Json& section) {
  auto sinks = section.find("sinks");
  if (sinks == section.end() || !sinks->is_array()) {
    return nullptr;
  }
  auto found = std::ranges::find_if(*sinks, [](const sim::Json& node) {
    return node.is_object() && sim::flag_member(node, "is_default").value_or(false);
  });
  return found == sinks->end() ? nullptr : &*found;
}

std::expected<void, std::string> change_default_sink(std::string_view operation,
                                                     const std::function<void(sim::Json&)>& change) {
  // The sink is looked up inside the update, in the very section being changed, so a pointer from
  // an earlier read is never written through. Without a default sink the update ends in an error
  // before `change` runs.
  return sim::device().update(service, operation, [&](sim::Json& section) -> sim::Result {
    sim::Json* sink = default_sink(section);
    if (sink == nullptr) {
      return std::unexpected(std::string(no_default_output));
    }
    change(*sink);
    return {};
  });
}

} // namespace

std::expected<VolumeState, std::string> get_volume_state() {
  auto section = sim::device().read(service, "get_volume_state");
  if (!section) {
    return std::unexpected(section.error());
  }
  const sim::Json* sink = default_sink(*section);
  if (sink == nullptr) {
    return std::unexpected(std::string(no_default_output));
  }
  // A sink without "volume" counts as full volume and one without "muted" as audible. Stored
  // values outside the range are clamped, so 1.4 reads as 1.
  const double volume = sim::number_member(*sink, "volume").value_or(1.0);
  return VolumeState{static_cast<float>(std::clamp(volume, 0.0, 1.0)),
                     sim::flag_member(*sink, "muted").value_or(false)};
}

std::expected<void, std::string> set_volume(float percent) {
  // NaN compares false with both bounds, so the clamp below would let it through to the store.
  // Infinities are refused here as well, while finite values are clamped: 130 is stored as 1.0.
  if (!std::isfinite(percent)) {
    return std::unexpected(std::string("the volume is not a number"));
  }
  // Divided in double so that 30 % is stored as 0.3, not as the float nearest it.
  const double volume = std::clamp(static_cast<double>(percent), 0.0, 100.0) / 100.0;
  return change_default_sink("set_volume", [&](sim::Json& sink) { sink["volume"] = volume; });
}

std::expected<void, std::string> set_mute(bool muted) {
  // Only the flag changes; the stored volume stays, so unmuting returns to the earlier level.
  return change_default_sink("set_mute", [&](sim::Json& sink) { sink["muted"] = muted; });
}

} // namespace os_actions::audio
