#pragma once
// Whole-file writes that a reader never sees half done: the bytes go to a
// temporary file in the same folder, which is flushed to disk and renamed over
// the target. On any failure the old file stays as it was and the temporary
// file is removed.
//
// The temporary file is owner-only (0600) while it is written and gets its
// final mode just before the rename, so nobody else can open it and read what
// is written after. A path that is a symbolic link is written through: the
// link's target is replaced (the temporary file beside it) and the link stays.
//
// Only a missing or regular file is replaced (after links): a folder, a pipe
// or a device node at the path is an error naming the path. So are bytes over
// the readers' limit (`stored_file::max_size`), which could not be read back.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace atomic_file {

using Result = std::expected<void, std::string>;

// The mode of folders made for a file, unless the caller asks for another.
inline constexpr mode_t default_folder_mode = 0700;

// How long a write waits on the disk before it returns. Every flush is a wait
// of milliseconds, far more on a busy disk, on the thread that writes.
enum class Durability {
  // The new file survives a power loss once the write returns: its bytes and
  // the folder's entry are flushed. For files that others are written after
  // and rely on.
  new_file,
  // The bytes are flushed before the rename; the folder's entry is left to the
  // system. After a power loss the file is whole: the new one or the one it
  // replaced. For documents a person changes one setting at a time.
  whole_file,
  // Nothing is flushed: readers never see the file half written while the
  // system runs. For state that stands in for a service's own.
  unflushed,
};

// What a write of the bytes would refuse before it touches the disk: a path
// that is not a missing or regular file, bytes over the readers' limit. The
// same errors as the write's.
Result check_writable(const std::filesystem::path& path, std::string_view bytes);

// Keeps the mode of the file it replaces; a new file gets 0666 less the umask.
Result write(const std::filesystem::path& path, std::string_view bytes, Durability durability = Durability::new_file);

// The file gets exactly `mode` (the umask does not apply), whatever it had.
Result write_with_mode(const std::filesystem::path& path,
                       std::string_view bytes,
                       mode_t mode,
                       Durability durability = Durability::new_file);

// Keeps the mode of the file it replaces; a new file gets exactly `new_file_mode`.
Result write_keeping_mode(const std::filesystem::path& path, std::string_view bytes, mode_t new_file_mode);

// As `write_with_mode`, creating the missing parent folders first with
// `folder_mode` (before the umask).
Result write_creating_parent_with_mode(const std::filesystem::path& path,
                                       std::string_view bytes,
                                       mode_t mode,
                                       mode_t folder_mode = default_folder_mode);

// Creates the folder and its missing ancestors with `mode` (before the umask);
// folders that exist are left as they are.
Result create_folders(const std::filesystem::path& folder, mode_t mode = default_folder_mode);

// A folder only this user can use, for places others can reach (the temporary
// directory): created 0700 when missing. An existing one must be a real folder
// (not a link) of this user that nobody else can write to; its group and other
// bits are then cleared.
Result ensure_private_folder(const std::filesystem::path& folder);

// Before a document that does not parse is replaced: its bytes are kept
// beside it as "<name>.invalid-<unix seconds>" with the file's mode, and the
// path of the copy is returned. A copy of that name holding other bytes is
// never overwritten: this one is then kept as "<name>.invalid-<seconds>-2"
// (-3 …).
std::expected<std::filesystem::path, std::string> keep_unparsable(const std::filesystem::path& path,
                                                                  std::string_view bytes);

// The steps of a write that make it durable, in the order they happen.
enum class Step { bytes_flushed, renamed, folder_flushed };
using StepSeen = std::function<void(Step, const std::filesystem::path&)>;
// Sees each step of every write in the process, with the written file, on
// the thread that writes: how the background writer knows how far a write it
// has to cut got. One at a time; none removes it.
void set_step_listener(StepSeen listener);
// The test seam: sees each step of every write, with the written file. None
// removes it.
void set_step_observer(StepSeen observer);

// After the rename, the folder is flushed so that its entry survives a power
// loss. A file system that cannot flush a folder (EINVAL, EROFS) has nothing
// more to make durable; any other error fails the write, which is logged:
// the new content is in place but may not survive.
inline constexpr std::string_view folder_not_flushed_warning =
    "a written file's folder could not be flushed; the write counts as failed";
// Flushes the folder that holds `path`, so that a rename or a removal made
// in it survives a power loss: the flush a write makes after its rename,
// with its tolerance, its log line and its test seam.
Result flush_folder_of(const std::filesystem::path& path);

// The temporary files that writes of the target left beside it, whether a
// writer still holds them or not. Only the folder is looked at.
std::vector<std::filesystem::path> temporaries_of(const std::filesystem::path& target);
// Removes the temporary files of the target that no writer holds any more
// (one killed before its rename); the next write of the target does so too.
void remove_stale_temporaries(const std::filesystem::path& target);

// The test seam: the error (an errno value) a folder's flush reports instead
// of flushing, asked with the written file; 0 flushes. None removes it.
void set_folder_flush_error(std::function<int(const std::filesystem::path&)> error);

} // namespace atomic_file
