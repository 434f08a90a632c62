#include "prefs/document_reading.hpp"

#include <file_writer/file_writer.hpp>
#include <logging/log.hpp>
#include <stored_file/stored_file.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <mutex>
#include <utility>

namespace settings {
namespace {

constexpr std::string_view memo_log_module = "settings::prefs::settings_document";

// What the program last read of the document: parsed again only when the
// file changed (another inode, size or time) or the program wrote it. A file
// changed within a second of its read may change again without its time
// showing it, so its bytes are kept and compared until it has settled.
constexpr std::int64_t settled_after_ns = 1'000'000'000;

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct LastRead {
  std::filesystem::path path;
  std::optional<stored_file::Stamp> stamp;
  // The bytes, kept while the file may change without its stamp showing it.
  std::optional<std::string> unsettled_text;
  std::shared_ptr<const DocumentReading> reading;
};

class DocumentMemo {
public:
  std::shared_ptr<const DocumentReading> reading_of(const std::filesystem::path& path);
  void forget() {
    std::lock_guard guard(lock);
    last.reset();
  }

private:
  std::shared_ptr<const DocumentReading> read_afresh(const std::filesystem::path& path,
                                                     const std::optional<stored_file::Stamp>& stamp,
                                                     std::expected<std::string, stored_file::ReadError> text);

  std::mutex lock;
  std::optional<LastRead> last;
};

// One per process, never destroyed, so a worker may still read while the
// process exits.
DocumentMemo& document_memo() {
  static auto& memo = *new DocumentMemo;
  return memo;
}

void warn_unread(const std::filesystem::path& path, const DocumentReading& reading) {
  if (auto members = unread_member_list(reading); !members.empty()) {
    logging::warn(memo_log_module, unread_members_warning, {{"path", path.string()}, {"members", members}});
  }
}

std::shared_ptr<const DocumentReading> DocumentMemo::reading_of(const std::filesystem::path& path) {
  // A write still to land is what the page shows, and a write whose folder
  // could not be flushed is not stored: parsed anew until a write has landed.
  if (auto standing = file_writer::standing_content(path)) {
    auto reading = std::make_shared<DocumentReading>();
    if (*standing) {
      *reading = read_settings_document(**standing);
    } else {
      reading->unreadable = !standing->error().missing;
    }
    return reading;
  }
  const auto stamp = stored_file::stamp_of(path);
  std::lock_guard guard(lock);
  if (last && last->path == path && last->stamp == stamp) {
    if (!last->unsettled_text) {
      return last->reading;
    }
    auto text = stored_file::read(path);
    if (text && *text == *last->unsettled_text) {
      if (now_ns() - stamp->modified_ns >= settled_after_ns) {
        last->unsettled_text.reset();
      }
      return last->reading;
    }
    return read_afresh(path, stamp, std::move(text));
  }
  return read_afresh(path, stamp, stored_file::read(path));
}

std::shared_ptr<const DocumentReading>
DocumentMemo::read_afresh(const std::filesystem::path& path,
                          const std::optional<stored_file::Stamp>& stamp,
                          std::expected<std::string, stored_file::ReadError> text) {
  auto reading = std::make_shared<DocumentReading>();
  if (text) {
    *reading = read_settings_document(*text);
    warn_unread(path, *reading);
  } else if (!text.error().missing) {
    reading->unreadable = true;
    logging::warn(
        memo_log_module, unreadable_document_warning, {{"path", path.string()}, {"error", text.error().message}});
  }
  std::optional<std::string> unsettled;
  if (text && stamp && now_ns() - stamp->modified_ns < settled_after_ns) {
    unsettled = std::move(*text);
  }
  last = LastRead{path, stamp, std::move(unsettled), reading};
  return reading;
}

} // namespace

std::shared_ptr<const DocumentReading> current_reading() {
  auto path = settings_json_path();
  if (!path) {
    return std::make_shared<const DocumentReading>();
  }
  return document_memo().reading_of(*path);
}

void forget_current_reading() {
  document_memo().forget();
}

} // namespace settings
