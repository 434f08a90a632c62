/*
 * Reads the record of which source won each roamed setting and Wi-Fi profile, and which sources
 * differed from it. The file's bytes are parsed to JSON, then each list is walked entry by entry
 * into typed values. Failures travel upwards as text that says where in the document the problem
 * lies, and load_at puts the file's path in front. A single bad entry fails the whole load, so a
 * caller never gets part of a record.
 */
#include <settings_store/roaming_provenance.hpp>

#include <settings_store/config_root.hpp>

#include <stored_file/stored_file.hpp>
#include <text_forms/errno_text.hpp>
#include <text_forms/json_nesting.hpp>

#include <nlohmann/json.hpp>

#include <cerrno>

namespace settings_store::roaming_provenance {
namespace {

using nlohmann::json;

// What went wrong inside the document; the caller names the file.
using Problem = std::string;

template <class T> using Parsed = std::expected<T, Problem>;

// Returns a pointer into `object`, which must outlive its use. `where` names the place in the
// document for the error text.
Parsed<const json*> member(const json& object, std::string_view name, std::string_view where) {
  auto found = object.find(std::string(name));
  if (found == object.end()) {
    return std::unexpected(std::string(where) + " has no \"" + std::string(name) + "\"");
  }
  return &*found;
}

Parsed<std::string> text_member(const json& object, std::string_view name, std::string_view where) {
  auto value = member(object, name, where);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!(*value)->is_string()) {
    return std::unexpected(std::string(where) + ": \"" + std::string(name) + "\" is not a string");
  }
  return (*value)->get<std::string>();
}

// An optional array member: absent is empty.
Parsed<const json*> list_member(const json& object, std::string_view name, std::string_view where) {
  // Static, so the pointer returned for an absent list stays valid after the call.
  static const json empty = json::array();
  auto found = object.find(std::string(name));
  if (found == object.end()) {
    return &empty;
  }
  // A member that is present but of another type, null included, is an error and is not taken as
  // empty.
  if (!found->is_array()) {
    return std::unexpected(std::string(where) + ": \"" + std::string(name) + "\" is not a list");
  }
  return &*found;
}

Parsed<ProvenanceSource> read_source(const json& value, const std::string& where) {
  if (!value.is_object()) {
    return std::unexpected(where + " is not an object");
  }
  auto name = text_member(value, "name", where);
  if (!name) {
    return std::unexpected(name.error());
  }
  auto revision = member(value, "revision", where);
  if (!revision) {
    return std::unexpected(revision.error());
  }
  // The parser stores whole numbers without a minus sign as unsigned, so -1, 1.0 and "1" are all
  // refused here and the read below cannot lose a sign or a fraction.
  if (!(*revision)->is_number_unsigned()) {
    return std::unexpected(where + ": \"revision\" is not a whole number of at least 0");
  }
  return ProvenanceSource{std::move(*name), (*revision)->get<std::uint64_t>()};
}

// The winner and the differing sources of one entry.
Parsed<std::pair<ProvenanceSource, std::vector<ProvenanceSource>>> read_decision(const json& entry,
                                                                                 const std::string& where) {
  // The winner is required, while `differing` may be left out and then reads as an empty list.
  auto winner_value = member(entry, "winner", where);
  if (!winner_value) {
    return std::unexpected(winner_value.error());
  }
  auto winner = read_source(**winner_value, where + " winner");
  if (!winner) {
    return std::unexpected(winner.error());
  }
  auto list = list_member(entry, "differing", where);
  if (!list) {
    return std::unexpected(list.error());
  }
  std::vector<ProvenanceSource> differing;
  for (std::size_t i = 0; i < (*list)->size(); ++i) {
    // Places are counted from 1 and build on the outer one, as in "settings entry 2 differing
    // source 1".
    auto source = read_source((**list)[i], where + " differing source " + std::to_string(i + 1));
    if (!source) {
      return std::unexpected(source.error());
    }
    differing.push_back(std::move(*source));
  }
  return std::pair{std::move(*winner), std::move(differing)};
}

// Walks one list of the record and leaves the content of each entry to `read_entry`, which gets
// the value and its place. The order of the list is kept, and the first failure ends the walk.
template <class Entry, class ReadEntry>
Parsed<std::vector<Entry>>
read_entries(const json& document, std::string_view name, std::string_view kind, ReadEntry read_entry) {
  auto list = list_member(document, name, "the record");
  if (!list) {
    return std::unexpected(list.error());
  }
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < (*list)->size(); ++i) {
    const auto where = std::string(kind) + " entry " + std::to_string(i + 1);
    const json& value = (**list)[i];
    // Checked before `read_entry`, because a lookup in a value that is not an object finds nothing
    // and the error would wrongly speak of a missing member.
    if (!value.is_object()) {
      return std::unexpected(where + " is not an object");
    }
    auto entry = read_entry(value, where);
    if (!entry) {
      return std::unexpected(entry.error());
    }
    entries.push_back(std::move(*entry));
  }
  return entries;
}

Parsed<SettingProvenance> read_setting(const json& entry, const std::string& where) {
  auto setting = text_member(entry, "setting", where);
  if (!setting) {
    return std::unexpected(setting.error());
  }
  auto decision = read_decision(entry, where);
  if (!decision) {
    return std::unexpected(decision.error());
  }
  return SettingProvenance{std::move(*setting), std::move(decision->first), std::move(decision->second)};
}

// The profile kind is kept as the text in the file; no set of allowed kinds is checked here.
Parsed<WifiProvenance> read_wifi(const json& entry, const std::string& where) {
  auto network = text_member(entry, "network", where);
  if (!network) {
    return std::unexpected(network.error());
  }
  auto kind = text_member(entry, "profile_kind", where);
  if (!kind) {
    return std::unexpected(kind.error());
  }
  auto decision = read_decision(entry, where);
  if (!decision) {
    return std::unexpected(decision.error());
  }
  return WifiProvenance{std::move(*network), std::move(*kind), std::move(decision->first), std::move(decision->second)};
}

Parsed<RoamingProvenance> read_record(std::string_view text) {
  // Depth is judged on the raw text, before a document is built from it.
  if (text_forms::json_nests_too_deep(text)) {
    return std::unexpected("the record nests too deeply");
  }
  json document;
  try {
    // The parser's exception is turned into a Problem here, so the callers deal with one kind of
    // failure. An empty text is not JSON and fails as well.
    document = json::parse(text);
  } catch (const json::exception& error) {
    return std::unexpected(std::string("not JSON: ") + error.what());
  }
  if (!document.is_object()) {
    return std::unexpected("the record is not a JSON object");
  }
  // Both lists are optional: an empty object gives a record with no settings and no Wi-Fi entries.
  auto settings = read_entries<SettingProvenance>(document, "settings", "settings", read_setting);
  if (!settings) {
    return std::unexpected(settings.error());
  }
  auto wifi = read_entries<WifiProvenance>(document, "wifi", "Wi-Fi", read_wifi);
  if (!wifi) {
    return std::unexpected(wifi.error());
  }
  return RoamingProvenance{std::move(*settings), std::move(*wifi)};
}

} // namespace

std::optional<std::filesystem::path> path() {
  // Without a configuration root there is no path, which is different from a path whose file does
  // not exist.
  auto root = config_root();
  if (!root) {
    return std::nullopt;
  }
  return *root / file_name;
}

std::expected<RoamingProvenance, ProvenanceError> RoamingProvenance::load_at(const std::filesystem::path& path) {
  auto bytes = stored_file::read(path);
  if (!bytes) {
    // The reader's message is passed on as it is; the path is added below for problems in the
    // content. A missing file is an error here too, not an empty record.
    return std::unexpected(ProvenanceError{std::move(bytes.error().message)});
  }
  auto record = read_record(*bytes);
  if (!record) {
    return std::unexpected(ProvenanceError{path.string() + ": " + record.error()});
  }
  return std::move(*record);
}

} // namespace settings_store::roaming_provenance
