#pragma once
// Which installed application opens each kind of file and link: the kinds,
// the applications that declare them, the person's own choices (kept in
// "default-apps.json" under the configuration root) and the resolution of the
// application that takes effect.

#include <cstdint>
#include <file_writer/file_writer.hpp>

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace desktop_policy::defaults {

// A file extension, a MIME type or a URL scheme, known by its key
// ("ext:pdf", "mime:text/plain", "scheme:https"): lower-cased, and never one
// whose setting key ("default_apps." with ':' as '.') ends in ".edit" or
// ".error", so no kind can pose as a control's meta key.
class ResourceKind {
public:
  // 1 to 32 bytes of ASCII letters, digits, '+', '-', '_' and inner '.',
  // after an optional leading '.'.
  static std::expected<ResourceKind, std::string> extension(std::string_view text);
  // "type/subtype", each 1 to 127 characters of a media type name.
  static std::expected<ResourceKind, std::string> mime(std::string_view text);
  // A letter followed by letters, digits, '+', '-' and '.'.
  static std::expected<ResourceKind, std::string> scheme(std::string_view text);
  // The kind of a key as `key()` gives it.
  static std::expected<ResourceKind, std::string> from_key(std::string_view key);

  const std::string& key() const { return key_text; }
  // ".pdf files", "text/plain files", "https links".
  std::string display_label() const;

  friend bool operator==(const ResourceKind&, const ResourceKind&) = default;
  friend auto operator<=>(const ResourceKind& first, const ResourceKind& second) {
    return first.key_text <=> second.key_text;
  }

private:
  explicit ResourceKind(std::string key) : key_text(std::move(key)) {}

  std::string key_text;
};

// An installed application that may be chosen to open files and links.
struct AppCandidate {
  std::string id; // the manifest's application id, else the package id
  std::string display_name;
  std::set<ResourceKind> kinds{};

  bool handles(const ResourceKind& kind) const { return kinds.contains(kind); }

  bool operator==(const AppCandidate&) const = default;
};

// The person's own choices: kind to application id.
class PersonalDefaults {
public:
  // "default-apps.json" under the configuration root; none without a root.
  static std::optional<std::filesystem::path> default_path();

  // Missing or unreadable: empty. A file that does not parse loads empty and
  // its bytes are kept beside it by the first save that replaces it.
  static PersonalDefaults load();
  static PersonalDefaults load_at(std::optional<std::filesystem::path> path);

  std::optional<std::string> choice(const ResourceKind& kind) const;
  const std::map<ResourceKind, std::string>& choices() const { return chosen; }

  // Refuses an application that is not listed or does not handle the kind.
  std::expected<void, std::string>
  set(const ResourceKind& kind, std::string_view app_id, const std::vector<AppCandidate>& candidates);

  // Queues the whole file to be written atomically, keys in byte order,
  // built on the writes whose content this record was loaded from and on
  // `basis`; the write, which may still fail.
  std::expected<file_writer::Write, std::string> save(const file_writer::Writes& basis = {});

private:
  std::optional<std::filesystem::path> path;
  std::map<ResourceKind, std::string> chosen;
  // Entries this version cannot read, written back as they were.
  std::map<std::string, std::string> kept_entries;
  // Members of the file beside "defaults", written back as they were.
  std::vector<std::pair<std::string, std::string>> kept_members;
  // The bytes of a file that did not parse, until a save keeps them aside.
  std::optional<std::string> unparsable;
  // The writes still to land whose content the record was loaded from.
  file_writer::Writes loaded_from;
};

// The layers the resolution consults.
namespace layer {
inline constexpr std::uint8_t none = 0;
inline constexpr std::uint8_t personal = 1;
} // namespace layer

struct DefaultAppResolver {
  // The application id that opens `kind`: the workspace's choice when the
  // workspace layer is on and it names a handling candidate, else the
  // person's when the personal layer is on and it names one, else the
  // device's default for the kind when it names one, else the first handling
  // candidate; none when no candidate handles the kind.
  static std::optional<std::string> resolve(const std::vector<AppCandidate>& candidates,
                                            const ResourceKind& kind,
                                            std::uint8_t personal_layer,
                                            std::uint8_t workspace_layer,
                                            const PersonalDefaults& personal,
                                            std::optional<std::string_view> workspace_choice = std::nullopt);
};

// The device's default application id for a kind ("default_apps" section of
// the device); none when it names none or cannot be read.
std::optional<std::string> device_default(const ResourceKind& kind);

} // namespace desktop_policy::defaults
