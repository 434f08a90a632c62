#pragma once
// The preference records read and written member by member: a member that
// does not read back costs only itself, and members a record does not know
// stay in the stored object.

#include "prefs/preference_records.hpp"

#include <settings_store/record_members.hpp>

#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace settings {

// A record read member by member, and the members that did not decode (their
// stored value was of the wrong type or out of range, so they took their
// default): "per_app.mail.banners". An empty name stands for the whole value
// (not an object).
template <class Record> using RecordReading = settings_store::RecordReading<Record>;

// Decodes what it can: a member that does not decode takes its default and
// the others keep their stored values; nested records and the records of a
// map are read the same way.
template <class Record> RecordReading<Record> decode_record_members(const nlohmann::ordered_json& value);

// As `encode_record`, over the stored object: members the record does not
// know keep their value and place, in nested records too; the record's
// members replace theirs or are appended. A map holds exactly the record's
// entries.
template <class Record>
std::expected<nlohmann::ordered_json, std::string> encode_record_over(const Record& record,
                                                                      const nlohmann::ordered_json& stored);

} // namespace settings
