#pragma once
// The record of the last roaming-settings decision published on this device:
// per roaming setting and per saved Wi-Fi profile, which device's revision
// won and which other devices held a different one. Settings reads it; the
// settings-sync service writes it ("roaming-provenance.json" under the
// configuration root).
//
// Its JSON form:
//   {"settings": [{"setting": "Text size", "winner": {"name": "Laptop", "revision": 7},
//                  "differing": [{"name": "Tablet", "revision": 5}]}],
//    "wifi": [{"network": "Home", "profile_kind": "WPA3", "winner": {...}, "differing": [...]}]}
// "settings", "wifi" and "differing" may be left out (empty); members it does
// not name are ignored.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings_store::roaming_provenance {

inline constexpr std::string_view file_name = "roaming-provenance.json";

// The file under the configuration root; none without one.
std::optional<std::filesystem::path> path();

// A device's revision of a setting.
struct ProvenanceSource {
  std::string name;
  std::uint64_t revision = 0;

  bool operator==(const ProvenanceSource&) const = default;
};

struct SettingProvenance {
  std::string setting;
  ProvenanceSource winner;
  std::vector<ProvenanceSource> differing;

  bool operator==(const SettingProvenance&) const = default;
};

struct WifiProvenance {
  std::string network;
  std::string profile_kind;
  ProvenanceSource winner;
  std::vector<ProvenanceSource> differing;

  bool operator==(const WifiProvenance&) const = default;
};

struct ProvenanceError {
  std::string text;

  const std::string& display() const { return text; }
};

struct RoamingProvenance {
  std::vector<SettingProvenance> settings;
  std::vector<WifiProvenance> wifi;

  bool operator==(const RoamingProvenance&) const = default;

  // Reads the file; a missing, unreadable or malformed file is an error.
  static std::expected<RoamingProvenance, ProvenanceError> load_at(const std::filesystem::path& path);
};

} // namespace settings_store::roaming_provenance
