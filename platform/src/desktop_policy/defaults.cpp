// The device's defaults come from its "default_apps" section:
//   {"defaults": {"ext:png": "so.kavo.Photos", "scheme:https": "so.kavo.Browser"}}
// The personal file holds {"defaults": {"<kind key>": "<application id>"}}.

#include <desktop_policy/defaults.hpp>

#include <atomic_file/atomic_file.hpp>
#include <file_writer/file_writer.hpp>
#include <logging/log.hpp>
#include <settings_store/config_root.hpp>
#include <sim/device_store.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/ascii_case.hpp>
#include <text_forms/json_nesting.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace desktop_policy::defaults {
namespace {

using nlohmann::json;

constexpr std::string_view log_module = "desktop_policy::defaults";
constexpr std::string_view file_name = "default-apps.json";
constexpr std::string_view log_target = "kavo::desktop_policy";
constexpr mode_t folder_mode = 0777;
// Counted without the one leading dot that is dropped first.
constexpr std::size_t longest_extension = 32;
constexpr std::size_t longest_mime_name = 127;

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), text_forms::ascii_lower);
  return out;
}

// A media type name (RFC 6838): a letter or digit, then up to 126 of these.
bool is_mime_name(std::string_view name) {
  if (name.empty() || name.size() > longest_mime_name || !(is_letter(name[0]) || is_digit(name[0]))) {
    return false;
  }
  return std::ranges::all_of(
      name, [](char c) { return is_letter(c) || is_digit(c) || std::string_view("!#$&-^_.+").contains(c); });
}

std::expected<ResourceKind, std::string> refused(std::string_view what, std::string_view text) {
  return std::unexpected("not " + std::string(what) + ": \"" + std::string(text) + "\"");
}

// The setting key a kind's key gives must not read as a control's meta key.
bool clashes_with_meta_key(std::string key) {
  // "ext:edit" becomes "ext.edit" and is therefore refused, as is "ext:notes.error". The key is
  // taken by value because it is rewritten here.
  std::ranges::replace(key, ':', '.');
  return key.ends_with(".edit") || key.ends_with(".error");
}

} // namespace

// One leading dot is dropped and letters are lowered, so ".PDF" and "pdf" both give "ext:pdf".
// Inner dots may stay, as in "tar.gz", while "..png" and "png." are refused.
std::expected<ResourceKind, std::string> ResourceKind::extension(std::string_view text) {
  std::string_view name = text.starts_with('.') ? text.substr(1) : text;
  const bool valid = !name.empty() && name.size() <= longest_extension && !name.starts_with('.') &&
                     !name.ends_with('.') && std::ranges::all_of(name, [](char c) {
                       return is_letter(c) || is_digit(c) || c == '+' || c == '-' || c == '_' || c == '.';
                     });
  std::string key = "ext:" + lowered(name);
  if (!valid || clashes_with_meta_key(key)) {
    return refused("a file extension", text);
  }
  return ResourceKind(std::move(key));
}

// The text is split at the first slash. A second slash falls into the subtype, where it is not a
// permitted character, so "a/b/c" is refused, and so are parameters such as "text/html;
// charset=utf-8".
std::expected<ResourceKind, std::string> ResourceKind::mime(std::string_view text) {
  const auto slash = text.find('/');
  const bool valid =
      slash != std::string_view::npos && is_mime_name(text.substr(0, slash)) && is_mime_name(text.substr(slash + 1));
  std::string key = "mime:" + lowered(text);
  if (!valid || clashes_with_meta_key(key)) {
    return refused("a MIME type", text);
  }
  return ResourceKind(std::move(key));
}

// Expects the scheme without its colon: "HTTPS" gives "scheme:https", but "https:" is refused.
std::expected<ResourceKind, std::string> ResourceKind::scheme(std::string_view text) {
  const bool valid = !text.empty() && is_letter(text[0]) && std::ranges::all_of(text, [](char c) {
    return is_letter(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
  });
  std::string key = "scheme:" + lowered(text);
  if (!valid || clashes_with_meta_key(key)) {
    return refused("a URL scheme", text);
  }
  return ResourceKind(std::move(key));
}

std::expected<ResourceKind, std::string> ResourceKind::from_key(std::string_view key) {
  // This error stands when no known prefix matches. Otherwise the rest goes through the same
  // checks as user input, so a key from a file obeys the same rules.
  std::expected<ResourceKind, std::string> kind =
      std::unexpected("not a kind of file or link: \"" + std::string(key) + "\"");
  if (key.starts_with("ext:")) {
    kind = extension(key.substr(4));
  } else if (key.starts_with("mime:")) {
    kind = mime(key.substr(5));
  } else if (key.starts_with("scheme:")) {
    kind = scheme(key.substr(7));
  }
  // Only the key's own spelling: "ext:.PDF" is not a key.
  if (kind && kind->key() != key) {
    return std::unexpected("not a kind key: \"" + std::string(key) + "\"");
  }
  return kind;
}

std::string ResourceKind::display_label() const {
  const auto colon = key_text.find(':');
  const std::string_view prefix = std::string_view(key_text).substr(0, colon);
  const std::string name = key_text.substr(colon + 1);
  if (prefix == "ext") {
    return "." + name + " files";
  }
  if (prefix == "mime") {
    return name + " files";
  }
  return name + " links";
}

std::optional<std::filesystem::path> PersonalDefaults::default_path() {
  auto root = settings_store::config_root();
  if (!root) {
    return std::nullopt;
  }
  return *root / file_name;
}

PersonalDefaults PersonalDefaults::load() {
  return load_at(default_path());
}

// Loading does not report failure to the caller: without a path or a readable file the record
// simply holds no choices. Content it cannot use is set aside so that a later save can preserve
// it.
PersonalDefaults PersonalDefaults::load_at(std::optional<std::filesystem::path> path) {
  PersonalDefaults loaded;
  loaded.path = std::move(path);
  if (!loaded.path) {
    return loaded;
  }
  auto reading = file_writer::read_with_basis(*loaded.path);
  // Stored before the error check, so the basis of the reading is known to save even when no text
  // came back.
  loaded.loaded_from = std::move(reading.pending);
  auto& bytes = reading.text;
  if (!bytes) {
    // A missing file is the ordinary state before the first save and gets no warning.
    if (!bytes.error().missing) {
      logging::warn_target(log_target,
                           log_module,
                           "default apps file could not be read; no personal choice applies",
                           {{"path", loaded.path->string()}, {"error", bytes.error().message}});
    }
    return loaded;
  }
  const std::string text = std::move(*bytes);
  // Nesting is checked first so that the recursive handling of a very deep value is never reached.
  // Too deep text becomes null and a syntax error a discarded value instead of an exception;
  // neither is an object, so both take the branch below.
  json root = text_forms::json_nests_too_deep(text) ? json() : json::parse(text, nullptr, false);
  auto entries = root.is_object() ? root.find("defaults") : root.end();
  if (entries == root.end() || !entries->is_object()) {
    // This also catches valid JSON of the wrong shape, such as [] or {"defaults": 3}. An empty
    // file has nothing worth keeping.
    if (!text.empty()) {
      loaded.unparsable = text;
    }
    return loaded;
  }
  for (const auto& [key, value] : root.items()) {
    if (key != "defaults") {
      // Other top-level members are held as JSON text and written back by save, so they survive a
      // change of defaults.
      loaded.kept_members.emplace_back(key, value.dump());
    }
  }
  for (const auto& [key, value] : entries->items()) {
    auto kind = ResourceKind::from_key(key);
    if (kind && value.is_string()) {
      loaded.chosen.insert_or_assign(std::move(*kind), value.get<std::string>());
    } else {
      // An entry with an unknown key, a key in another spelling or a value that is not a string
      // takes no part in choices, but is kept for the next save.
      loaded.kept_entries.insert_or_assign(key, value.dump());
    }
  }
  return loaded;
}

// The stored id is returned even if that application is gone; the resolver checks it against the
// candidates.
std::optional<std::string> PersonalDefaults::choice(const ResourceKind& kind) const {
  auto found = chosen.find(kind);
  if (found == chosen.end()) {
    return std::nullopt;
  }
  return found->second;
}

// Accepts only a candidate that handles the kind, and changes the record in memory alone; the file
// follows with save.
std::expected<void, std::string>
PersonalDefaults::set(const ResourceKind& kind, std::string_view app_id, const std::vector<AppCandidate>& candidates) {
  const bool handles = std::ranges::any_of(
      candidates, [&](const AppCandidate& candidate) { return candidate.id == app_id && candidate.handles(kind); });
  if (!handles) {
    return std::unexpected("no installed application " + std::string(app_id) + " opens " + kind.display_label());
  }
  chosen.insert_or_assign(kind, std::string(app_id));
  return {};
}

// The whole text is built before folders or files are touched, so an id that cannot be written
// leaves the disk as it was. The basis given by the caller is joined with the one this record was
// loaded from.
std::expected<file_writer::Write, std::string> PersonalDefaults::save(const file_writer::Writes& basis) {
  if (!path) {
    return std::unexpected(std::string("no configuration folder: neither XDG_CONFIG_HOME nor HOME is set"));
  }
  // A file that exists but cannot be read (a folder, a pipe, one too large)
  // is never replaced.
  if (auto current = file_writer::read(*path); !current && !current.error().missing) {
    return std::unexpected(std::move(current.error().message));
  }
  json entries = json::object();
  for (const auto& [key, raw] : kept_entries) {
    entries[key] = json::parse(raw, nullptr, false);
  }
  // Written after the kept entries so that a choice wins over one with the same key. If the file
  // held "ext:png": 5 and a choice for png was set since, the choice replaces the 5.
  for (const auto& [kind, app_id] : chosen) {
    entries[kind.key()] = app_id;
  }
  json root = json::object();
  root["defaults"] = std::move(entries);
  for (const auto& [key, raw] : kept_members) {
    root[key] = json::parse(raw, nullptr, false);
  }
  std::string text;
  try {
    // The JSON library throws while dumping a string that is not valid UTF-8.
    text = root.dump(2) + "\n";
  } catch (const json::exception&) {
    return std::unexpected(std::string("an application id can only be text that is valid UTF-8"));
  }
  if (auto made = atomic_file::create_folders(path->parent_path(), folder_mode); !made) {
    return std::unexpected(made.error());
  }
  // The copy must succeed before the old content is replaced. If it fails, the text stays in the
  // record and the next save tries again; once kept, it is dropped so that later saves make no
  // further copy.
  if (unparsable) {
    auto kept = atomic_file::keep_unparsable(*path, *unparsable);
    if (!kept) {
      return std::unexpected(kept.error());
    }
    logging::warn_target(log_target,
                         log_module,
                         "default apps file did not parse; kept a copy before replacing it",
                         {{"path", path->string()}, {"kept", kept->string()}});
    unparsable.reset();
  }
  // A copy is extended, so a refused write leaves the record's own basis unchanged.
  file_writer::Writes built_on = loaded_from;
  file_writer::add_writes(built_on, basis);
  auto queued = file_writer::write(*path, std::move(text), built_on);
  if (queued) {
    // What this record holds is now the content of this write.
    loaded_from = {*queued};
  }
  return queued;
}

// A missing section, a missing entry and a value of the wrong type all mean no default. Whether
// the application is installed is left to the resolver.
std::optional<std::string> device_default(const ResourceKind& kind) {
  auto section = sim::device().read("default_apps", "resolve");
  if (!section) {
    return std::nullopt;
  }
  auto entries = section->find("defaults");
  if (entries == section->end() || !entries->is_object()) {
    return std::nullopt;
  }
  auto found = entries->find(kind.key());
  if (found == entries->end() || !found->is_string()) {
    return std::nullopt;
  }
  return found->get<std::string>();
}

// Asks the workspace, then the person, then the device, and last takes any candidate that fits.
// With candidates A and B both handling the kind, a workspace choice C and a personal choice B, C
// is passed over and B is returned, provided the personal layer is not none.
std::optional<std::string> DefaultAppResolver::resolve(const std::vector<AppCandidate>& candidates,
                                                       const ResourceKind& kind,
                                                       std::uint8_t personal_layer,
                                                       std::uint8_t workspace_layer,
                                                       const PersonalDefaults& personal,
                                                       std::optional<std::string_view> workspace_choice) {
  // An id counts only while it names a candidate that handles the kind. A stale choice thus falls
  // through to the next layer instead of ending the search.
  auto handling = [&](std::optional<std::string_view> id) -> std::optional<std::string> {
    if (id && std::ranges::any_of(candidates, [&](const AppCandidate& candidate) {
          return candidate.id == *id && candidate.handles(kind);
        })) {
      return std::string(*id);
    }
    return std::nullopt;
  };
  // A layer of none switches its choice off even when one is stored.
  if (workspace_layer != layer::none) {
    if (auto chosen = handling(workspace_choice)) {
      return chosen;
    }
  }
  if (personal_layer != layer::none) {
    if (auto chosen = handling(personal.choice(kind))) {
      return chosen;
    }
  }
  if (auto chosen = handling(device_default(kind))) {
    return chosen;
  }
  // The first match wins, so the caller's order of candidates decides here.
  for (const auto& candidate : candidates) {
    if (candidate.handles(kind)) {
      return candidate.id;
    }
  }
  return std::nullopt;
}

} // namespace desktop_policy::defaults
