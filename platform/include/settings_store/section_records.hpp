#pragma once
// Sections of the settings store kept as preference records: read member by
// member (a member that does not read back takes its default, the others
// keep their stored values) and written over the stored section, so members
// this version does not know stay. A write that would replace members that
// did not read back keeps the store beside itself first (`rewrite_section`).

#include <settings_store/record_members.hpp>
#include <settings_store/sections.hpp>

#include <file_writer/file_writer.hpp>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace settings_store {

// The record of a stored section (null: none, the record's defaults).
template <class Record> RecordReading<Record> read_section_record(const nlohmann::ordered_json* stored) {
  if (stored == nullptr) {
    return {};
  }
  return settings_store::decode_record_members<Record>(*stored);
}

// The record of the store's section; its defaults without a store, a
// readable store or the section.
template <class Record> Record load_section_record_at(const std::filesystem::path& path, std::string_view name) {
  auto stored = stored_section_at(path, name);
  return read_section_record<Record>(stored ? &*stored : nullptr).record;
}

template <class Record> Record load_section_record(std::string_view name) {
  auto stored = stored_section(name);
  return read_section_record<Record>(stored ? &*stored : nullptr).record;
}

// The rewriter that reads the stored section as the record, lets `change`
// edit it and writes it over the stored section. A change may refuse with
// an error (`std::expected<void, std::string>`); nothing is written then.
template <class Record, class Change> SectionRewriter record_rewriter(Change& change) {
  return [&change](const nlohmann::ordered_json* stored) -> std::expected<SectionRewrite, std::string> {
    auto reading = read_section_record<Record>(stored);
    if constexpr (std::is_void_v<decltype(change(reading.record))>) {
      change(reading.record);
    } else if (auto changed = change(reading.record); !changed) {
      return std::unexpected(std::move(changed.error()));
    }
    static const nlohmann::ordered_json nothing;
    auto section = settings_store::encode_record_over(reading.record, stored != nullptr ? *stored : nothing);
    if (!section) {
      return std::unexpected(std::move(section.error()));
    }
    return SectionRewrite{std::move(*section), std::move(reading.unread)};
  };
}

// Rereads the store's section as the record, lets `change` edit it and queues
// it to be written, built on `basis` (the writes whose content the change
// was made from); the write, or the error of a change or a save that cannot
// be made (the file then stays as it was).
template <class Record, class Change>
std::expected<file_writer::Write, std::string>
update_section_record(std::string_view name, Change&& change, const file_writer::Writes& basis = {}) {
  return rewrite_section(name, record_rewriter<Record>(change), basis);
}

template <class Record, class Change>
std::expected<file_writer::Write, std::string> update_section_record_at(const std::filesystem::path& path,
                                                                        std::string_view name,
                                                                        Change&& change,
                                                                        const file_writer::Writes& basis = {}) {
  return rewrite_section_at(path, name, record_rewriter<Record>(change), basis);
}

} // namespace settings_store
