/*
 * Maps the Continuity record to the settings store and keeps its audit short. The table
 * continuity_capabilities drives both the stored names and the lookups, so a new capability needs
 * an enumerator and a table row at the same position. Loading trims the audit after reading,
 * pushing trims it after appending, and saving replaces the stored record's members as a whole, so
 * a caller loads, changes and then saves the full record.
 */
#include "panes/device_mesh/continuity_privacy.hpp"

#include <settings_store/section_records.hpp>

#include <algorithm>
#include <tuple>
#include <utility>

namespace settings_store {

template <> struct EnumNames<settings::panes::ContinuityCapability> {
  // Built at compile time from the table, with a name's index standing for the enumerator's value.
  // The table must therefore follow the enum's order.
  static constexpr auto names = [] {
    std::array<std::string_view, settings::panes::continuity_capabilities.size()> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
      keys[i] = settings::panes::continuity_capabilities[i].key;
    }
    return keys;
  }();
};

template <> struct RecordFields<settings::panes::AuditEntry> {
  using R = settings::panes::AuditEntry;
  static constexpr auto fields = std::make_tuple(required("recorded_at_secs", &R::recorded_at_secs),
                                                 member("capability", &R::capability),
                                                 required("enabled", &R::enabled));
};

// The master switch, a switch per capability in the table's order, then the
// audit.
template <> struct RecordFields<settings::panes::ContinuityPrivacy> {
  using R = settings::panes::ContinuityPrivacy;
  // The capability switches lie flat beside the other members, not in a nested object: one for the
  // master, nine for the table and one for the audit make eleven.
  static constexpr auto fields = std::tuple_cat(
      std::make_tuple(member("enabled", &R::enabled)),
      []<std::size_t... I>(std::index_sequence<I...>) {
        return std::make_tuple(element(settings::panes::continuity_capabilities[I].key, &R::capabilities, I)...);
      }(std::make_index_sequence<settings::panes::continuity_capabilities.size()>{}),
      std::make_tuple(member("audit", &R::audit)));
};

} // namespace settings_store

namespace settings::panes {

const CapabilityText& capability_text(ContinuityCapability capability) {
  // Indexes by the enumerator's value with no search, so display_input (4) must be the fifth row.
  return continuity_capabilities[static_cast<std::size_t>(capability)];
}

std::optional<ContinuityCapability> capability_named(std::string_view key) {
  for (const auto& row : continuity_capabilities) {
    if (row.key == key) {
      return row.capability;
    }
  }
  return std::nullopt;
}

void push_audit_entry(ContinuityPrivacy& record,
                      std::optional<ContinuityCapability> capability,
                      bool enabled,
                      std::uint64_t now) {
  record.audit.push_back(AuditEntry{now, capability, enabled});
  keep_latest_audit(record);
}

void keep_latest_audit(ContinuityPrivacy& record) {
  if (record.audit.size() > audit_limit) {
    // Removes just the excess from the front, where the oldest are: 25 entries lose one, 30 lose
    // six.
    record.audit.erase(record.audit.begin(),
                       record.audit.begin() + static_cast<std::ptrdiff_t>(record.audit.size() - audit_limit));
  }
}

ContinuityPrivacy load_continuity_privacy(const std::optional<std::filesystem::path>& settings_path) {
  if (!settings_path) {
    return {};
  }
  auto record = settings_store::load_section_record_at<ContinuityPrivacy>(*settings_path, continuity_section);
  // The stored list may be longer than the limit, since nothing in the read bounds it.
  keep_latest_audit(record);
  return record;
}

std::expected<file_writer::Write, std::string>
save_continuity_privacy(const std::optional<std::filesystem::path>& settings_path,
                        const ContinuityPrivacy& record,
                        const file_writer::Writes& basis) {
  // Every member the record knows is written; the others stay.
  auto replace = [&record](ContinuityPrivacy& stored) { stored = record; };
  if (settings_path) {
    return settings_store::update_section_record_at<ContinuityPrivacy>(
        *settings_path, continuity_section, replace, basis);
  }
  return settings_store::update_section_record<ContinuityPrivacy>(continuity_section, replace, basis);
}

} // namespace settings::panes
