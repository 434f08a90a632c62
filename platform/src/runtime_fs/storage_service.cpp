/*
 * Plays the sync storage service on a Unix socket, with its files and roots kept in the "synced"
 * section of the device store. start opens the socket and runs serve on a thread, which accepts
 * one connection at a time, lets answer read one request line and write one reply, and closes it.
 * A snapshot only reads the section, while an eviction rewrites it inside a store update. The stop
 * event and the stopping flag let the destructor end the thread before the descriptors go.
 * start_device_service keeps one such service per socket path for the process and follows the
 * section's "listening" setting.
 */
#include <runtime_fs/storage_service.hpp>

#include "stream_lines.hpp"

#include <sim/members.hpp>
#include <sim/scripted_delay.hpp>
#include <text_forms/errno_text.hpp>
#include <unix_socket/socket_address.hpp>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <utility>

namespace runtime_fs::storage {
namespace {

constexpr std::string_view service = "synced";
// Five seconds for the whole request line. Connections are served one after another, so this also
// bounds how long a silent client keeps the next one waiting.
constexpr int request_wait_ms = 5000;

void close_fd(int fd) {
  if (fd >= 0) {
    ::close(fd);
  }
}

// A missing or unusable count is taken as 0, so a sparse section still gives a full snapshot.
std::uint64_t bytes_member(const sim::Json& object, std::string_view key) {
  return sim::integer_member<std::uint64_t>(object, key).value_or(0);
}

// Only the path of a file and the name of a root are required: a file without a name shows its
// path, and a section without "online" counts as offline.
std::expected<SyncedStorageSnapshot, std::string> snapshot_of(const sim::Json& section) {
  auto files = sim::list_member(section, "files", service, "file list", [](const sim::Json& value) {
    auto path = sim::text_member(value, "path");
    return path ? std::optional(SyncedFileState{
                      *path, sim::text_member(value, "name").value_or(*path), bytes_member(value, "reclaimable_bytes")})
                : std::nullopt;
  });
  auto roots = sim::list_member(section, "roots", service, "root list", [](const sim::Json& value) {
    auto name = sim::text_member(value, "name");
    return name ? std::optional(SyncedRootUsage{*name,
                                                bytes_member(value, "total_bytes"),
                                                bytes_member(value, "local_bytes"),
                                                bytes_member(value, "remote_only_bytes"),
                                                bytes_member(value, "reclaimable_bytes")})
                : std::nullopt;
  });
  if (!files) {
    return std::unexpected(files.error());
  }
  if (!roots) {
    return std::unexpected(roots.error());
  }
  return SyncedStorageSnapshot{
      std::move(*files), std::move(*roots), sim::flag_member(section, "online").value_or(false)};
}

// Subtracts but stops at 0, since an unsigned result would wrap round to a huge count: 5 less 3 is
// 2, and 3 less 5 is 0.
std::uint64_t less(std::uint64_t value, std::uint64_t taken) {
  return value > taken ? value - taken : 0;
}

// Frees or queues the selected files as the section says, and moves their
// bytes in their roots.
std::expected<EvictionReport, std::string> evict_in(sim::Json& section, const std::vector<EvictionSelection>& files) {
  // An empty selection passes even when offline and ends in a report of zeros.
  if (!files.empty() && !sim::flag_member(section, "online").value_or(false)) {
    return std::unexpected("the sync storage service is offline, so no remote copy can be verified");
  }
  auto listed = section.find("files");
  if (listed == section.end() || !listed->is_array()) {
    return EvictionReport{};
  }
  // As a set, a path selected twice counts once. A path that is not in the section is skipped
  // without an error.
  std::set<std::string> wanted;
  for (const auto& file : files) {
    wanted.insert(file.path);
  }
  EvictionReport report;
  // Entries are moved from the old list into this one, which replaces it after the loop. An entry
  // that is freed is simply not carried over, so every branch that keeps a file must push it.
  sim::Json kept = sim::Json::array();
  for (auto& file : *listed) {
    auto path = file.is_object() ? sim::text_member(file, "path") : std::nullopt;
    std::uint64_t bytes = file.is_object() ? bytes_member(file, "reclaimable_bytes") : 0;
    // Zero bytes also covers a file queued earlier, because queuing sets its count to 0; evicting
    // it again neither counts it twice nor touches its root.
    if (!path || bytes == 0 || !wanted.contains(*path)) {
      kept.push_back(std::move(file));
      continue;
    }
    auto root_name = sim::text_member(file, "root");
    bool queue = sim::text_member(file, "eviction") == "queue";
    if (auto roots = section.find("roots"); root_name && roots != section.end() && roots->is_array()) {
      for (auto& root : *roots) {
        if (root.is_object() && sim::text_member(root, "name") == root_name) {
          // With a root at 60 reclaimable, 100 local and 40 remote-only bytes, freeing a file of
          // 25 gives 35, 75 and 65. Queuing the same file only lowers reclaimable to 35, as its
          // bytes are still on the device.
          root["reclaimable_bytes"] = less(bytes_member(root, "reclaimable_bytes"), bytes);
          if (!queue) {
            root["local_bytes"] = less(bytes_member(root, "local_bytes"), bytes);
            root["remote_only_bytes"] = bytes_member(root, "remote_only_bytes") + bytes;
          }
        }
      }
    }
    if (queue) {
      // Queued for the verified background reclamation: it stays here until
      // then, and is no longer offered.
      ++report.queued_files;
      file["reclaimable_bytes"] = 0;
      file["queued"] = true;
      kept.push_back(std::move(file));
    } else {
      ++report.freed_files;
      report.freed_bytes += bytes;
    }
  }
  *listed = std::move(kept);
  return report;
}

} // namespace

std::expected<std::unique_ptr<SimulatedStorageService>, StorageError>
SimulatedStorageService::start(std::filesystem::path socket, sim::DeviceStore& store) {
  // Failures to create the folder or remove the old socket are not reported here; where they
  // matter, the steps below fail and give the reason.
  std::error_code ignored;
  std::filesystem::create_directories(socket.parent_path(), ignored);
  // Taken after the folder is created, because the address of a long path is reached through its
  // open folder.
  auto address = unix_socket::SocketAddress::of(socket);
  if (!address) {
    return std::unexpected(StorageError{std::move(address.error())});
  }
  // bind refuses a path that already exists, so a socket file left from an earlier run has to go
  // first.
  std::filesystem::remove(socket, ignored);
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    return std::unexpected(StorageError{"cannot create a socket: " + text_forms::errno_text(errno)});
  }
  if (::bind(listener, address->get(), address->size()) != 0 || ::listen(listener, 16) != 0) {
    int failed = errno;
    ::close(listener);
    return std::unexpected(StorageError{"cannot listen on the socket: " + text_forms::errno_text(failed)});
  }
  // Becomes readable when the destructor writes to it, which wakes a poll that would otherwise
  // wait without limit.
  int stop_event = ::eventfd(0, EFD_CLOEXEC);
  if (stop_event < 0) {
    int failed = errno;
    ::close(listener);
    return std::unexpected(StorageError{"cannot create an event: " + text_forms::errno_text(failed)});
  }
  // From here the object owns both descriptors, and its destructor closes them and removes the
  // socket file.
  std::unique_ptr<SimulatedStorageService> started(
      new SimulatedStorageService(std::move(socket), store, listener, stop_event));
  // The thread holds a bare pointer to the object. That holds good because the object is complete
  // by now, stays at its heap address, and joins the thread before it ends.
  started->thread = std::thread([service = started.get()] { service->serve(); });
  return started;
}

SimulatedStorageService::SimulatedStorageService(std::filesystem::path socket,
                                                 sim::DeviceStore& store,
                                                 int listener,
                                                 int stop_event)
    : socket(std::move(socket)), store(store), listener(listener), stop_event(stop_event) {
}

SimulatedStorageService::~SimulatedStorageService() {
  // The order matters: the flag and the event are set first so that the thread can leave, and the
  // descriptors are closed only after the join, since the thread polls them until then.
  stopping = true;
  // An eventfd takes a write of exactly eight bytes, hence the fixed width.
  std::uint64_t one = 1;
  (void)::write(stop_event, &one, sizeof(one));
  if (thread.joinable()) {
    thread.join();
  }
  close_fd(listener);
  close_fd(stop_event);
  std::error_code ignored;
  std::filesystem::remove(socket, ignored);
}

void SimulatedStorageService::serve() {
  while (!stopping) {
    pollfd waits[2] = {{listener, POLLIN, 0}, {stop_event, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      // A signal that interrupts the wait is no reason to stop serving; other poll errors end the
      // thread.
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    // Looked at before the listener, so a connection that arrives together with the stop is not
    // accepted any more.
    if ((waits[1].revents & POLLIN) != 0) {
      return;
    }
    int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      continue;
    }
    // Counted before the answer, so clients that are dropped without one are included.
    ++accepted;
    answer(connection);
    ::close(connection);
  }
}

void SimulatedStorageService::answer(int connection) {
  // A client that sends no whole request line in time is dropped.
  auto line = read_line(connection,
                        request_line_cap,
                        std::chrono::steady_clock::now() + std::chrono::milliseconds(request_wait_ms),
                        stop_event);
  if (!line) {
    return;
  }
  // These settings apply before the request is decoded, so even a malformed one is dropped or
  // delayed. If they cannot be read, the request is handled as usual.
  auto settings = store.look(service, "serve");
  if (settings && sim::flag_member(**settings, "close_without_answer").value_or(false)) {
    return;
  }
  sim::wait_scripted_delay(store, service, "serve", "answer_delay_ms", [this] { return stopping.load(); });
  // Destruction may have begun during the delay, and then the client gets no answer.
  if (stopping) {
    return;
  }
  auto request = decode_request(*line);
  if (!request) {
    (void)send_line(connection, encode_error(request.error().display()));
    return;
  }
  if (request->op == StorageRequest::Op::snapshot) {
    auto section = store.look(service, "snapshot");
    if (!section) {
      (void)send_line(connection, encode_error(section.error()));
      return;
    }
    auto snapshot = snapshot_of(**section);
    (void)send_line(connection, snapshot ? encode_snapshot(*snapshot) : encode_error(snapshot.error()));
    return;
  }
  // Filled inside the update but sent only if the update succeeds; otherwise the client gets the
  // error text, be it from the store or from evict_in.
  EvictionReport report;
  auto evicted = store.update(service, "evict", [&](sim::Json& section) -> sim::Result {
    auto done = evict_in(section, request->files);
    if (!done) {
      return std::unexpected(done.error());
    }
    report = *done;
    return {};
  });
  (void)send_line(connection, evicted ? encode_report(report) : encode_error(evicted.error()));
}

// Called on each connect to the device socket, and harmless to repeat: it starts the service,
// leaves a running one alone, or stops it, as the section says at that moment.
void start_device_service() {
  // The services of this process by socket path: never destroyed, as a
  // worker may still connect while the process exits.
  static auto& registry_mutex = *new std::mutex;
  static auto& registry = *new std::map<std::filesystem::path, std::unique_ptr<SimulatedStorageService>>;

  auto socket = device_socket();
  auto& store = sim::device();
  auto settings = store.look(service, "listen");
  // The service listens unless the section clearly says false; an unreadable section or a missing
  // flag counts as listening.
  bool listening = !settings || sim::flag_member(**settings, "listening").value_or(true);
  // Held through the start as well, so two threads that connect at once cannot both start a
  // service, where the second would remove the socket file of the first.
  std::lock_guard lock(registry_mutex);
  auto found = registry.find(socket);
  if (!listening) {
    if (found != registry.end()) {
      // Destroys the service, which joins its thread; a request in progress is ended or finished
      // first.
      registry.erase(found);
    }
    std::error_code ignored;
    // Also done when no service was registered, so that a leftover socket file does not stay at
    // the path.
    std::filesystem::remove(socket, ignored);
    return;
  }
  if (found != registry.end()) {
    return;
  }
  // A service that cannot start leaves the connect to fail with its reason.
  if (auto started = SimulatedStorageService::start(socket, store)) {
    registry.emplace(socket, std::move(*started));
  }
}

} // namespace runtime_fs::storage
