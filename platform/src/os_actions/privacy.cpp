// The privacy status from the device's "privacy" section:
// {"active_uses": [{"app_id", "display_name", "detail", "device": "camera" |
// "microphone"}], "camera_present", "mic_mute": "allowed" | "muted" |
// "unavailable", "mic_switch", "camera_switch"}. Anything that does not fit
// is read as its default, member by member.

#include <os_actions/privacy.hpp>

#include <sim/device_store.hpp>

namespace os_actions::privacy {
namespace {

// Builds a snapshot of camera and microphone use, the microphone's mute state and the two switches
// from one read of the device store. Small readers take one member each and fall back to a
// default, so a bad member does not affect the others. Callers get no error: a failed read looks
// like a default status.
constexpr std::string_view service = "privacy";

// A missing member and one that is not text both give "", so callers cannot tell them apart.
std::string text_at(const sim::Json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Accepts the whole numbers 0 to 3. A 4, a negative number, a fraction or a text gives 0. The
// range is checked before the cast, so a large value is not cut down to a valid-looking one.
SwitchState switch_at(const sim::Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_number_unsigned() || found->get<std::uint64_t>() > 3) {
    return 0;
  }
  return static_cast<SwitchState>(found->get<std::uint64_t>());
}

// Only the two exact words are matched; a missing or unknown one reads as unavailable.
MicMute mute_at(const sim::Json& object) {
  const auto text = text_at(object, "mic_mute");
  if (text == "allowed") {
    return MicMute::allowed;
  }
  return text == "muted" ? MicMute::muted : MicMute::unavailable;
}

std::vector<ActiveUse> uses_at(const sim::Json& object) {
  std::vector<ActiveUse> uses;
  auto found = object.find("active_uses");
  if (found == object.end() || !found->is_array()) {
    return uses;
  }
  for (const auto& use : *found) {
    if (!use.is_object()) {
      continue;
    }
    const auto device = text_at(use, "device");
    // A use of another device is dropped, because the choice below would otherwise report it as
    // the microphone. Missing texts do not drop a use; they stay empty.
    if (device != "camera" && device != "microphone") {
      continue;
    }
    uses.push_back(ActiveUse{text_at(use, "app_id"),
                             text_at(use, "display_name"),
                             text_at(use, "detail"),
                             device == "camera" ? PrivacyDevice::camera : PrivacyDevice::microphone});
  }
  return uses;
}

} // namespace

PrivacyStatus get_privacy_status() {
  PrivacyStatus status;
  auto section = sim::device().read(service, "get_privacy_status");
  // The section must be an object before its members are looked up; otherwise the status goes back
  // as it was constructed.
  if (!section || !section->is_object()) {
    return status;
  }
  status.active_uses = uses_at(*section);
  auto present = section->find("camera_present");
  status.camera_present = present != section->end() && present->is_boolean() && present->get<bool>();
  status.mic_mute = mute_at(*section);
  status.mic_switch = switch_at(*section, "mic_switch");
  status.camera_switch = switch_at(*section, "camera_switch");
  return status;
}

} // namespace os_actions::privacy
