#pragma once
// The synced-storage service: which synced files this device holds, how much
// of them lives only on other devices, and freeing the local copies that are
// safe to free.
//
// The protocol: one request per connection over a Unix stream socket, one
// JSON line each way (ended by "\n"), then the service closes.
//   {"op":"snapshot"}
//     -> {"snapshot":{"online":true,
//                     "roots":[{"name":"Documents","total_bytes":N,"local_bytes":N,
//                               "remote_only_bytes":N,"reclaimable_bytes":N}, …],
//                     "files":[{"path":"Documents/a.mov","name":"a.mov","reclaimable_bytes":N}, …]}}
//   {"op":"evict","files":["Documents/a.mov", …]}
//     -> {"report":{"queued_files":N,"freed_files":N,"freed_bytes":N}}
//   either request -> {"error":"text"} when the service refuses it.
// An answer longer than answer_line_cap bytes, nested deeper than the JSON
// nesting limit, or of another shape is an error, as is a connection closed
// before the answer's line ends.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace runtime_fs::storage {

// Where the service listens on a device.
inline constexpr std::string_view service_socket = "/run/kavo/fs-storage.sock";

// The longest answer line the client reads: far above any real snapshot.
inline constexpr std::size_t answer_line_cap = 4 * 1024 * 1024;

// The longest request line the service reads.
inline constexpr std::size_t request_line_cap = 1024 * 1024;

// How long the client waits for the answer before it gives up.
inline constexpr std::chrono::seconds answer_time_limit{30};

struct SyncedFileState {
  // The file's place in its root; what an eviction names.
  std::string path;
  std::string name;
  // What freeing the file releases here; 0 for a file that must stay local.
  std::uint64_t reclaimable_bytes = 0;

  bool operator==(const SyncedFileState&) const = default;
};

struct SyncedRootUsage {
  std::string name;
  std::uint64_t total_bytes = 0;
  std::uint64_t local_bytes = 0;
  std::uint64_t remote_only_bytes = 0;
  std::uint64_t reclaimable_bytes = 0;

  bool operator==(const SyncedRootUsage&) const = default;
};

struct SyncedStorageSnapshot {
  std::vector<SyncedFileState> files;
  std::vector<SyncedRootUsage> roots;
  bool online = false;

  bool operator==(const SyncedStorageSnapshot&) const = default;
};

// One file to free.
struct EvictionSelection {
  std::string path;

  static EvictionSelection from(const SyncedFileState& file) { return EvictionSelection{file.path}; }
  bool operator==(const EvictionSelection&) const = default;
};

struct EvictionReport {
  std::uint64_t queued_files = 0;
  std::uint64_t freed_files = 0;
  std::uint64_t freed_bytes = 0;

  bool operator==(const EvictionReport&) const = default;
};

struct StorageError {
  std::string text;

  const std::string& display() const { return text; }
};

// A request as the service reads it.
struct StorageRequest {
  enum class Op { snapshot, evict };
  Op op = Op::snapshot;
  std::vector<EvictionSelection> files;
};

// The request and answer lines, without their "\n".
std::string encode_request(const StorageRequest& request);
std::expected<StorageRequest, StorageError> decode_request(std::string_view line);
std::string encode_snapshot(const SyncedStorageSnapshot& snapshot);
std::string encode_report(const EvictionReport& report);
std::string encode_error(std::string_view text);

// The client side of one connection: each call sends one request over its
// own connected stream and reads the one answer.
class StorageClient {
public:
  // Connects to the service at `socket`. The simulated device's own socket
  // starts its service the first time this process connects to it.
  static std::expected<StorageClient, StorageError> connect(const std::filesystem::path& socket);

  StorageClient(StorageClient&& other) noexcept;
  StorageClient& operator=(StorageClient&& other) noexcept;
  StorageClient(const StorageClient&) = delete;
  StorageClient& operator=(const StorageClient&) = delete;
  ~StorageClient();

  std::expected<SyncedStorageSnapshot, StorageError> snapshot();
  std::expected<EvictionReport, StorageError> evict(const std::vector<EvictionSelection>& files);

private:
  explicit StorageClient(int fd) : fd(fd) {}
  std::expected<std::string, StorageError> ask(const StorageRequest& request);

  int fd = -1;
};

// The device's socket: the service path under the simulated device.
std::filesystem::path device_socket();

} // namespace runtime_fs::storage
