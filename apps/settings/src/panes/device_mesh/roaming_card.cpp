/*
 * Reads the last roaming decision from its file and turns it into rows that name the winning
 * device and those that differed. Loading returns the decision or an error text, together with the
 * file's modification time, so a caller can compare that time with a later
 * provenance_modified_at() to see whether to read again. The card itself works only from the
 * values it is given and does not touch the file.
 */
#include "panes/device_mesh/roaming_card.hpp"

#include "faults/unreadable_file.hpp"

#include <algorithm>

namespace settings::panes {
namespace {

// How many differing devices a summary names before it counts the rest, which keeps the row short.
constexpr std::size_t named_sources = 3;

} // namespace

// Uses the error_code overload, so a missing or unreachable file gives nothing instead of
// throwing.
std::optional<std::filesystem::file_time_type> provenance_modified_at(const std::filesystem::path& path) {
  std::error_code error;
  auto time = std::filesystem::last_write_time(path, error);
  if (error) {
    return std::nullopt;
  }
  return time;
}

RoamingState load_roaming_provenance(const std::optional<std::filesystem::path>& path) {
  if (!path) {
    return {};
  }
  // Taken before the content is read. If the file is replaced in between, the recorded time is the
  // older one, and a later comparison still notices the change; the other order could hide it.
  auto modified = provenance_modified_at(*path);
  if (!modified) {
    return {};
  }
  auto loaded = RoamingProvenance::load_at(*path);
  if (!loaded) {
    warn_unreadable_file("settings::panes::device_mesh::roaming", *path, loaded.error().display());
    // The time is returned with the error too, so a caller can tell whether the file has changed
    // since the failed read.
    return {std::nullopt, std::string(provenance_unavailable_prefix) + loaded.error().display(), modified};
  }
  return {std::move(*loaded), std::nullopt, modified};
}

std::string provenance_source_label(const ProvenanceSource& source) {
  return source.name + " · revision " + std::to_string(source.revision);
}

// Only the winner carries its revision; the differing devices appear by name, in the order given.
// With two of them `named` is 2 and there is no "more" tail; with four it is 3 and the text ends
// in "and 1 more".
std::string provenance_summary(const ProvenanceSource& winner, const std::vector<ProvenanceSource>& differing) {
  if (differing.empty()) {
    return "From " + provenance_source_label(winner);
  }
  std::string text = "Resolved to " + provenance_source_label(winner) + "; differs from ";
  const auto named = std::min(differing.size(), named_sources);
  for (std::size_t i = 0; i < named; ++i) {
    text += (i > 0 ? ", " : "") + differing[i].name;
  }
  if (differing.size() > named) {
    text += " and " + std::to_string(differing.size() - named) + " more";
  }
  return text;
}

WidgetBox roaming_card(const std::optional<RoamingProvenance>& provenance,
                       const std::optional<std::string>& provenance_error) {
  std::vector<WidgetBox> list;
  // No decision at all and a decision with nothing in it are told apart, each with its own
  // caption.
  if (!provenance) {
    list.push_back(caption_text("No roaming settings decision has been published on this device yet."));
  } else if (provenance->settings.empty() && provenance->wifi.empty()) {
    list.push_back(caption_text("No personal settings or saved Wi-Fi profiles are roaming."));
  } else {
    for (const auto& entry : provenance->settings) {
      list.push_back(value_row(entry.setting, provenance_summary(entry.winner, entry.differing)));
    }
    for (const auto& entry : provenance->wifi) {
      list.push_back(
          value_row("Wi-Fi · " + entry.network,
                    "Sealed " + entry.profile_kind + " profile. " + provenance_summary(entry.winner, entry.differing)));
    }
  }
  // Added below the other rows instead of replacing them, so the closing caption on how conflicts
  // are settled is shown in either case.
  if (provenance_error) {
    list.push_back(caption_text(*provenance_error));
  }
  list.push_back(caption_text("Settings conflicts use the newest certified revision, then the device identity as a "
                              "stable tie-break. Wi-Fi rows contain only profile metadata; passwords and sealed "
                              "envelopes never enter Settings."));
  return card_box("Roaming settings & Wi-Fi", section_box(std::move(list)));
}

} // namespace settings::panes
