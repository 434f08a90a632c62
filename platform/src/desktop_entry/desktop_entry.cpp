#include <desktop_entry/cache.hpp>

#include <stored_file/stored_file.hpp>

#include <xdg/xdg.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>

namespace desktop_entry {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view main_group = "[Desktop Entry]";
constexpr std::string_view suffix = ".desktop";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The keys of the main group; a localized key ("Name[de]") is its own key.
std::map<std::string, std::string, std::less<>> main_group_keys(std::string_view text) {
  std::map<std::string, std::string, std::less<>> keys;
  bool inside = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.starts_with('#')) {
      continue;
    }
    if (line.starts_with('[')) {
      // Keys before the main group and in later groups belong to no entry.
      if (inside) {
        break;
      }
      inside = line == main_group;
      continue;
    }
    const auto equals = line.find('=');
    if (!inside || equals == std::string_view::npos) {
      continue;
    }
    // The first of two equal keys counts.
    keys.emplace(std::string(trim(line.substr(0, equals))), std::string(trim(line.substr(equals + 1))));
  }
  return keys;
}

bool is_true(const std::map<std::string, std::string, std::less<>>& keys, std::string_view key) {
  const auto found = keys.find(key);
  return found != keys.end() && found->second == "true";
}

std::optional<std::string> read_text(const fs::path& path) {
  auto text = stored_file::read(path);
  return text ? std::optional(std::move(*text)) : std::nullopt;
}

// The ".desktop" files below a folder by id; a file that is no regular file
// is left out.
std::map<std::string, fs::path> entry_files(const fs::path& folder) {
  std::map<std::string, fs::path> files;
  std::error_code error;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    const fs::path& path = walk->path();
    std::error_code kind_error;
    if (!walk->is_regular_file(kind_error) || path.extension() != suffix) {
      continue;
    }
    std::string id = path.lexically_relative(folder).string();
    id.resize(id.size() - suffix.size());
    std::ranges::replace(id, '/', '-');
    files.emplace(std::move(id), path);
  }
  return files;
}

// What tells a changed folder tree: each folder below the roots with its
// modification time. Adding, removing or renaming an entry changes its folder's time.
using Signature = std::vector<std::pair<std::string, fs::file_time_type>>;

Signature signature_of(const std::vector<fs::path>& roots) {
  Signature signature;
  for (const auto& root : roots) {
    std::error_code error;
    const auto time = fs::last_write_time(root, error);
    signature.emplace_back(root.string(), error ? fs::file_time_type::min() : time);
    if (error) {
      continue;
    }
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
      std::error_code item_error;
      if (walk->is_directory(item_error)) {
        signature.emplace_back(walk->path().string(), walk->last_write_time(item_error));
      }
    }
  }
  return signature;
}

} // namespace

std::optional<DesktopEntry> read_entry(std::string_view id, std::string_view text) {
  const auto keys = main_group_keys(text);
  const auto type = keys.find("Type");
  const auto name = keys.find("Name");
  if (type == keys.end() || type->second != "Application" || name == keys.end() || name->second.empty() ||
      is_true(keys, "Hidden") || is_true(keys, "NoDisplay")) {
    return std::nullopt;
  }
  DesktopEntry entry{std::string(id), std::nullopt, name->second};
  if (const auto flatpak = keys.find("X-Flatpak"); flatpak != keys.end() && !flatpak->second.empty()) {
    entry.alternate_id = flatpak->second;
  }
  return entry;
}

std::vector<DesktopEntry> scan(const std::vector<fs::path>& folders) {
  std::vector<DesktopEntry> entries;
  std::set<std::string> seen;
  for (const auto& folder : folders) {
    for (const auto& [id, path] : entry_files(folder)) {
      // An earlier folder's file, shown or not, hides this one.
      if (!seen.insert(id).second) {
        continue;
      }
      if (auto text = read_text(path)) {
        if (auto entry = read_entry(id, *text)) {
          entries.push_back(std::move(*entry));
        }
      }
    }
  }
  return entries;
}

std::vector<fs::path> application_folders() {
  std::vector<fs::path> folders;
  if (auto home = xdg::data_home()) {
    folders.push_back(*home / "applications");
  }
  for (const auto& dir : xdg::data_dirs()) {
    folders.push_back(dir / "applications");
  }
  return folders;
}

namespace cache {

std::shared_ptr<const std::vector<DesktopEntry>> cached_scan() {
  struct Cached {
    std::vector<fs::path> folders;
    Signature signature;
    std::shared_ptr<const std::vector<DesktopEntry>> entries;
  };
  // The one scan of this process; never destroyed, so a worker may still ask while the process exits.
  static auto& lock = *new std::mutex;
  static auto& cached = *new Cached;

  auto folders = application_folders();
  auto signature = signature_of(folders);
  std::lock_guard guard(lock);
  if (!cached.entries || cached.folders != folders || cached.signature != signature) {
    cached.entries = std::make_shared<const std::vector<DesktopEntry>>(scan(folders));
    cached.folders = std::move(folders);
    cached.signature = std::move(signature);
  }
  return cached.entries;
}

} // namespace cache

} // namespace desktop_entry
