#pragma once
// The "Roaming settings & Wi-Fi" card: which device's revision of each
// roaming setting and saved Wi-Fi profile won the last decision.

#include "rows/setting_rows.hpp"

#include <settings_store/roaming_provenance.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace settings::panes {

using settings_store::roaming_provenance::ProvenanceSource;
using settings_store::roaming_provenance::RoamingProvenance;

inline constexpr std::string_view provenance_unavailable_prefix =
    "Roaming provenance is unavailable; no conflict decision is shown: ";

// The last decision read from the file, or why it could not be read, and
// the file's modification time at that read.
struct RoamingState {
  std::optional<RoamingProvenance> provenance;
  std::optional<std::string> provenance_error;
  std::optional<std::filesystem::file_time_type> provenance_modified;
};

// Nothing without a path or when the file's time cannot be read (no file).
RoamingState load_roaming_provenance(const std::optional<std::filesystem::path>& path);
// The file's modification time; none when it cannot be read.
std::optional<std::filesystem::file_time_type> provenance_modified_at(const std::filesystem::path& path);

// "{name} · revision {revision}".
std::string provenance_source_label(const ProvenanceSource& source);
// "From {winner}", or "Resolved to {winner}; differs from A, B, C and 2 more".
std::string provenance_summary(const ProvenanceSource& winner, const std::vector<ProvenanceSource>& differing);

WidgetBox roaming_card(const std::optional<RoamingProvenance>& provenance,
                       const std::optional<std::string>& provenance_error);

} // namespace settings::panes
