#include "panes/device_mesh/continuity_privacy.hpp"

#include "json/record_reader.hpp"

#include <settings_store/sections.hpp>

#include <algorithm>
#include <functional>

namespace settings::panes {
namespace {

using json::Field;
using json::Presence;
using json::Read;
using json::Reader;

constexpr std::string_view record_name = "struct ContinuityPrivacy";
constexpr std::string_view entry_name = "struct AuditEntry";
constexpr std::string_view capability_name = "enum ContinuityCapability";

constexpr std::array<std::string_view, continuity_capabilities.size()> capability_keys = [] {
  std::array<std::string_view, continuity_capabilities.size()> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    keys[i] = continuity_capabilities[i].key;
  }
  return keys;
}();

Read<void> read_capability(Reader& reader, ContinuityCapability& capability) {
  auto key = reader.read_identifier(capability_name);
  if (!key) {
    return std::unexpected(std::move(key.error()));
  }
  auto found = capability_named(*key);
  if (!found) {
    return std::unexpected(reader.fix_position(json::unknown_variant(*key, capability_keys)));
  }
  capability = *found;
  return {};
}

Read<void> read_entry(Reader& reader, std::vector<AuditEntry>& audit) {
  AuditEntry entry;
  const std::array<Field, 3> fields = {{
      {"recorded_at_secs", Presence::required, json::into(entry.recorded_at_secs, &Reader::read_u64)},
      {"capability", Presence::optional, json::optional_into<ContinuityCapability>(entry.capability, read_capability)},
      {"enabled", Presence::required, json::into(entry.enabled, &Reader::read_bool)},
  }};
  if (auto read = json::read_record(reader, fields, entry_name, json::UnlistedKeys::refused); !read) {
    return read;
  }
  audit.push_back(entry);
  return {};
}

} // namespace

const CapabilityText& capability_text(ContinuityCapability capability) {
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
    record.audit.erase(record.audit.begin(),
                       record.audit.begin() + static_cast<std::ptrdiff_t>(record.audit.size() - audit_limit));
  }
}

Read<ContinuityPrivacy> read_continuity_privacy(std::string_view text) {
  ContinuityPrivacy record;
  std::vector<Field> fields;
  fields.push_back({"enabled", Presence::defaulted, json::into(record.enabled, &Reader::read_bool)});
  for (const auto& row : continuity_capabilities) {
    fields.push_back({row.key, Presence::defaulted, json::into(record.allowed(row.capability), &Reader::read_bool)});
  }
  fields.push_back({"audit", Presence::defaulted, [&record](Reader& reader) {
                      record.audit.clear();
                      return json::read_sequence(
                          reader, [&record](Reader& element) { return read_entry(element, record.audit); });
                    }});
  if (auto read = json::read_record_text(text, fields, record_name, json::UnlistedKeys::refused); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return record;
}

nlohmann::ordered_json continuity_privacy_json(const ContinuityPrivacy& record) {
  nlohmann::ordered_json object = {{"enabled", record.enabled}};
  for (const auto& row : continuity_capabilities) {
    object[std::string(row.key)] = record.allowed(row.capability);
  }
  auto audit = nlohmann::ordered_json::array();
  for (const auto& entry : record.audit) {
    audit.push_back({
        {"recorded_at_secs", entry.recorded_at_secs},
        {"capability", entry.capability ? nlohmann::ordered_json(capability_text(*entry.capability).key) : nullptr},
        {"enabled", entry.enabled},
    });
  }
  object["audit"] = std::move(audit);
  return object;
}

ContinuityPrivacy load_continuity_privacy(const std::optional<std::filesystem::path>& settings_path) {
  if (!settings_path) {
    return {};
  }
  auto store = settings_store::load_at(*settings_path);
  if (!store) {
    return {};
  }
  auto section = store->section(continuity_section);
  if (!section) {
    return {};
  }
  auto record =
      read_continuity_privacy(section->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  if (!record) {
    return {};
  }
  keep_latest_audit(*record);
  return std::move(*record);
}

std::expected<file_writer::Write, std::string>
save_continuity_privacy(const std::optional<std::filesystem::path>& settings_path,
                        const ContinuityPrivacy& record,
                        const file_writer::Writes& basis) {
  // Every member is written, so the section is replaced whole.
  const auto object = continuity_privacy_json(record);
  if (settings_path) {
    return settings_store::update_section_at(*settings_path, continuity_section, object, basis);
  }
  return settings_store::update_section(continuity_section, object, basis);
}

} // namespace settings::panes
