#pragma once
// The simulated synced-storage service: a thread of this process that serves
// the protocol of storage.hpp from the "synced" section of the simulated
// device.
//
// The section:
//   "online": bool                  what a snapshot reports; offline, nothing is freed
//   "roots": [{"name", "total_bytes", "local_bytes", "remote_only_bytes", "reclaimable_bytes"}]
//   "files": [{"path", "name", "root", "reclaimable_bytes", "eviction": "free" | "queue"}]
// An eviction frees a selected file whose eviction is "free" (it leaves the
// list; its root's local and reclaimable bytes move to remote-only) and
// queues one whose eviction is "queue" (it stays, no longer reclaimable).
// Selections of files that are not reclaimable are skipped.
//
// Failure injection: the faults "synced.snapshot" and "synced.evict" answer
// their text as an error; "listening": false keeps the device's service from
// listening; "close_without_answer": true closes each connection unanswered;
// "answer_delay_ms": N answers N ms later (read again while it waits).

#include <runtime_fs/storage.hpp>
#include <sim/device_store.hpp>

#include <atomic>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <thread>

namespace runtime_fs::storage {

class SimulatedStorageService {
public:
  // Listens at `socket` (a stale socket file there is replaced) and serves
  // the device of `store` until it is dropped.
  static std::expected<std::unique_ptr<SimulatedStorageService>, StorageError> start(std::filesystem::path socket,
                                                                                     sim::DeviceStore& store);
  SimulatedStorageService(const SimulatedStorageService&) = delete;
  SimulatedStorageService& operator=(const SimulatedStorageService&) = delete;
  // Stops listening, ends a delayed answer and removes the socket file.
  ~SimulatedStorageService();

  // The connections accepted so far.
  std::size_t connections() const { return accepted.load(); }

private:
  SimulatedStorageService(std::filesystem::path socket, sim::DeviceStore& store, int listener, int stop_event);
  void serve();
  void answer(int connection);

  std::filesystem::path socket;
  sim::DeviceStore& store;
  int listener = -1;
  int stop_event = -1;
  std::atomic<bool> stopping = false;
  std::atomic<std::size_t> accepted = 0;
  std::thread thread;
};

// Starts the service of the simulated device at device_socket() in this
// process, unless it already runs there or the device says it does not
// listen (then a running one stops). StorageClient::connect calls it, so the
// service starts the first time the process connects, never earlier.
void start_device_service();

} // namespace runtime_fs::storage
