#pragma once
// The snapshot of the local model service: what "kavo-model-manager snapshot
// --format json" prints, the program's whole knowledge of local models. The
// records carry exactly the fields of that document, under its names.

#include "json/reader.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace settings {

enum class HardwareFit : std::uint8_t { excellent, good, tight, unsupported };

// The service's assessment of this device.
struct HardwareRecommendation {
  HardwareFit fit = HardwareFit::tight;
  std::uint16_t memory_gib = 0;
  std::string accelerator;
  std::optional<std::uint16_t> accelerator_memory_gib;
  std::optional<std::uint16_t> free_storage_gib;
  std::string reason;

  friend bool operator==(const HardwareRecommendation&, const HardwareRecommendation&) = default;
};

// One installable, pinned model release.
struct LocalModelPackage {
  std::string id;
  std::string name;
  std::string description;
  std::string source;
  std::string revision;
  std::string license;
  std::string license_url;
  std::uint64_t download_bytes = 0;
  std::uint64_t installed_bytes = 0;
  bool vision = false;
  bool face_recognition = false;

  friend bool operator==(const LocalModelPackage&, const LocalModelPackage&) = default;
};

// Where a running model answers, and the model name it serves there.
struct LocalModelEndpoint {
  std::string url;
  std::string model_id;

  friend bool operator==(const LocalModelEndpoint&, const LocalModelEndpoint&) = default;
};

namespace local_model_phase {
struct Downloading {
  std::uint64_t downloaded_bytes = 0;
  std::uint64_t total_bytes = 0;
  friend bool operator==(const Downloading&, const Downloading&) = default;
};
struct Installing {
  std::string message;
  std::optional<std::uint8_t> percent;
  friend bool operator==(const Installing&, const Installing&) = default;
};
struct Ready {
  bool running = false;
  std::optional<LocalModelEndpoint> endpoint;
  friend bool operator==(const Ready&, const Ready&) = default;
};
struct Error {
  std::string message;
  friend bool operator==(const Error&, const Error&) = default;
};
} // namespace local_model_phase

using LocalModelPhase = std::variant<local_model_phase::Downloading,
                                     local_model_phase::Installing,
                                     local_model_phase::Ready,
                                     local_model_phase::Error>;

struct InstalledLocalModel {
  LocalModelPackage package;
  LocalModelPhase phase;

  friend bool operator==(const InstalledLocalModel&, const InstalledLocalModel&) = default;
};

namespace accelerator_setup_state {
struct Available {
  friend bool operator==(const Available&, const Available&) = default;
};
struct Queued {
  friend bool operator==(const Queued&, const Queued&) = default;
};
struct Staging {
  friend bool operator==(const Staging&, const Staging&) = default;
};
struct RestartRequired {
  friend bool operator==(const RestartRequired&, const RestartRequired&) = default;
};
struct Active {
  friend bool operator==(const Active&, const Active&) = default;
};
struct Error {
  std::string message;
  friend bool operator==(const Error&, const Error&) = default;
};
} // namespace accelerator_setup_state

using AcceleratorSetupState = std::variant<accelerator_setup_state::Available,
                                           accelerator_setup_state::Queued,
                                           accelerator_setup_state::Staging,
                                           accelerator_setup_state::RestartRequired,
                                           accelerator_setup_state::Active,
                                           accelerator_setup_state::Error>;

// The signed accelerator stack matched to this device.
struct AcceleratorSetup {
  std::string boot_pack_id;
  AcceleratorSetupState status;

  friend bool operator==(const AcceleratorSetup&, const AcceleratorSetup&) = default;
};

struct LocalModelSnapshot {
  HardwareRecommendation hardware;
  // None while the service has no verified model release for this device.
  std::optional<LocalModelPackage> recommendation;
  std::vector<InstalledLocalModel> models;
  // None when the device has no signed accelerator stack to offer.
  std::optional<AcceleratorSetup> accelerator_setup;

  friend bool operator==(const LocalModelSnapshot&, const LocalModelSnapshot&) = default;
};

// The snapshot document, read strictly: a missing required field, a value of
// another type or out of its range, an unknown fit or "state", or nesting
// deeper than 64 levels refuses the whole document; unknown fields are
// skipped. The error names the expected type ("struct LocalModelSnapshot",
// "internally tagged enum LocalModelPhase" …) and where reading stopped.
json::Read<LocalModelSnapshot> read_local_model_snapshot(std::string_view text);

} // namespace settings
