/*
 * Turns storage requests, snapshots, eviction reports and errors into single lines of JSON and
 * back, and carries them over a Unix socket as the client. StorageClient::connect first gets the
 * device's own service running when its socket is the target, then snapshot and evict each send
 * one line through ask and wait for one line back. The answer passes through answer_member, which
 * sorts out refusals, before its members are read strictly: one missing or mistyped member rejects
 * the whole answer. The service end uses the same encoders and decode_request, so a change of a
 * key has to be made in both the writing and the reading function here.
 */
#include <runtime_fs/storage.hpp>
#include <runtime_fs/storage_service.hpp>

#include "stream_lines.hpp"

#include <os_actions/system_path.hpp>
#include <text_forms/errno_text.hpp>
#include <text_forms/json_nesting.hpp>
#include <unix_socket/socket_address.hpp>

#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace runtime_fs::storage {
namespace {

using Json = nlohmann::json;

StorageError error(std::string text) {
  return StorageError{std::move(text)};
}

// Only a non-negative integer counts. For -1, 2.5 or "7" the result is empty, as it is for a
// missing key, so callers can tell a bad count from a real 0.
std::optional<std::uint64_t> count_of(const Json& object, std::string_view key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_number_unsigned()) {
    return std::nullopt;
  }
  return found->get<std::uint64_t>();
}

std::optional<std::string> text_of(const Json& object, std::string_view key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) {
    return std::nullopt;
  }
  return found->get<std::string>();
}

// Nothing is filled in by default: a file without a name or a byte count is refused, which in turn
// makes list_of refuse the list around it.
std::optional<SyncedFileState> file_of(const Json& value) {
  if (!value.is_object()) {
    return std::nullopt;
  }
  auto path = text_of(value, "path");
  auto name = text_of(value, "name");
  auto bytes = count_of(value, "reclaimable_bytes");
  if (!path || !name || !bytes) {
    return std::nullopt;
  }
  return SyncedFileState{std::move(*path), std::move(*name), *bytes};
}

// The four counts are taken as sent; whether they add up is not checked.
std::optional<SyncedRootUsage> root_of(const Json& value) {
  if (!value.is_object()) {
    return std::nullopt;
  }
  auto name = text_of(value, "name");
  auto total = count_of(value, "total_bytes");
  auto local = count_of(value, "local_bytes");
  auto remote = count_of(value, "remote_only_bytes");
  auto reclaimable = count_of(value, "reclaimable_bytes");
  if (!name || !total || !local || !remote || !reclaimable) {
    return std::nullopt;
  }
  return SyncedRootUsage{std::move(*name), *total, *local, *remote, *reclaimable};
}

// Reads all or nothing: if the second of three entries is malformed, the result is empty rather
// than a list of two. An empty array gives an empty vector, which is a valid list and differs from
// a missing one.
template <class Entry, class Read>
std::optional<std::vector<Entry>> list_of(const Json& object, std::string_view key, Read read) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_array()) {
    return std::nullopt;
  }
  std::vector<Entry> entries;
  for (const auto& value : *found) {
    auto entry = read(value);
    if (!entry) {
      return std::nullopt;
    }
    entries.push_back(std::move(*entry));
  }
  return entries;
}

// The answer's object under `key`, or the service's refusal.
std::expected<Json, StorageError> answer_member(std::string_view line, std::string_view key) {
  // The depth is checked on the raw text, before the parser builds a tree from it.
  if (text_forms::json_nests_too_deep(line)) {
    return std::unexpected(error("the sync storage service answered with JSON that nests too deeply"));
  }
  // With false as the last argument the parser reports bad input as a discarded value instead of
  // throwing, which the next check relies on.
  auto answer = Json::parse(line, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) {
    return std::unexpected(error("the sync storage service answered something that is not a JSON object"));
  }
  // A text under "error" wins over the expected key, so a refusal reaches the caller in the
  // service's own words.
  if (auto refused = text_of(answer, "error")) {
    return std::unexpected(error(std::move(*refused)));
  }
  auto found = answer.find(key);
  if (found == answer.end() || !found->is_object()) {
    return std::unexpected(error("the sync storage service gave an answer of another kind"));
  }
  // Returned as a copy, since the parsed answer it lies in ends with this function.
  return *found;
}

} // namespace

std::string encode_request(const StorageRequest& request) {
  Json line = Json::object();
  if (request.op == StorageRequest::Op::snapshot) {
    line["op"] = "snapshot";
    return line.dump();
  }
  line["op"] = "evict";
  line["files"] = Json::array();
  for (const auto& file : request.files) {
    line["files"].push_back(file.path);
  }
  // The indent of -1 keeps the text on one line, and a line break inside a path is escaped, so one
  // request stays one line. A path that is not valid UTF-8 would make dump throw by default; here
  // its bad bytes become replacement characters, and the path sent then differs from the one on
  // disk.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::expected<StorageRequest, StorageError> decode_request(std::string_view line) {
  if (text_forms::json_nests_too_deep(line)) {
    return std::unexpected(error("the request nests too deeply"));
  }
  auto request = Json::parse(line, nullptr, false);
  if (request.is_discarded() || !request.is_object()) {
    return std::unexpected(error("the request is not a JSON object"));
  }
  auto op = text_of(request, "op");
  // A missing or non-text "op" is an empty optional, which equals neither word and so ends as an
  // unknown request.
  if (op == "snapshot") {
    return StorageRequest{StorageRequest::Op::snapshot, {}};
  }
  if (op != "evict") {
    return std::unexpected(error("unknown request"));
  }
  auto files = list_of<EvictionSelection>(request, "files", [](const Json& value) -> std::optional<EvictionSelection> {
    // One entry that is not a string refuses the whole request, so an eviction never runs on part
    // of a list.
    return value.is_string() ? std::optional(EvictionSelection{value.get<std::string>()}) : std::nullopt;
  });
  if (!files) {
    return std::unexpected(error("the eviction request names no list of files"));
  }
  return StorageRequest{StorageRequest::Op::evict, std::move(*files)};
}

std::string encode_snapshot(const SyncedStorageSnapshot& snapshot) {
  Json files = Json::array();
  for (const auto& file : snapshot.files) {
    // A braced list of key and value pairs becomes a JSON object. The keys must match those that
    // file_of reads, and further down those of root_of.
    files.push_back({{"path", file.path}, {"name", file.name}, {"reclaimable_bytes", file.reclaimable_bytes}});
  }
  Json roots = Json::array();
  for (const auto& root : snapshot.roots) {
    roots.push_back({{"name", root.name},
                     {"total_bytes", root.total_bytes},
                     {"local_bytes", root.local_bytes},
                     {"remote_only_bytes", root.remote_only_bytes},
                     {"reclaimable_bytes", root.reclaimable_bytes}});
  }
  Json line = {{"snapshot", {{"online", snapshot.online}, {"roots", std::move(roots)}, {"files", std::move(files)}}}};
  return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string encode_report(const EvictionReport& report) {
  Json line = {{"report",
                {{"queued_files", report.queued_files},
                 {"freed_files", report.freed_files},
                 {"freed_bytes", report.freed_bytes}}}};
  // Only numbers and fixed keys are written, so the handling of invalid UTF-8 used by the other
  // encoders is not needed.
  return line.dump();
}

std::string encode_error(std::string_view text) {
  Json line = {{"error", std::string(text)}};
  return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Both connect and start_device_service take the path from here, so the comparison in the one and
// the socket opened by the other agree.
std::filesystem::path device_socket() {
  return os_actions::system_path(service_socket);
}

std::expected<StorageClient, StorageError> StorageClient::connect(const std::filesystem::path& socket) {
  // Done on each connect and not once, because start_device_service also follows a change of the
  // "listening" setting. A socket at another path is only connected to, and something must already
  // listen there.
  if (socket == device_socket()) {
    start_device_service();
  }
  auto address = unix_socket::SocketAddress::of(socket);
  if (!address) {
    return std::unexpected(error(std::move(address.error())));
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return std::unexpected(error("cannot create a socket: " + text_forms::errno_text(errno)));
  }
  if (::connect(fd, address->get(), address->size()) != 0) {
    // Kept aside because close may overwrite errno before the message is built.
    int failed = errno;
    ::close(fd);
    return std::unexpected(error("nothing answers on its socket (" + text_forms::errno_text(failed) + ")"));
  }
  return StorageClient(fd);
}

// The source is left with -1, so exactly one of the two objects closes the descriptor.
StorageClient::StorageClient(StorageClient&& other) noexcept : fd(std::exchange(other.fd, -1)) {
}

StorageClient& StorageClient::operator=(StorageClient&& other) noexcept {
  // Without this check, moving a client onto itself would close its descriptor and then keep the
  // closed number.
  if (this != &other) {
    if (fd >= 0) {
      ::close(fd);
    }
    fd = std::exchange(other.fd, -1);
  }
  return *this;
}

StorageClient::~StorageClient() {
  if (fd >= 0) {
    ::close(fd);
  }
}

// Blocks until an answer line, a failure or the time limit. SimulatedStorageService closes the
// connection after one request, so against it each request needs a freshly connected client.
std::expected<std::string, StorageError> StorageClient::ask(const StorageRequest& request) {
  if (fd < 0) {
    return std::unexpected(error("the connection is closed"));
  }
  if (!send_line(fd, encode_request(request))) {
    return std::unexpected(error("cannot send the request: " + text_forms::errno_text(errno)));
  }
  // The deadline is one fixed point in time for the whole line, counted from the moment the
  // request was sent; an answer that trickles in does not extend it.
  auto answer = read_line(fd, answer_line_cap, std::chrono::steady_clock::now() + answer_time_limit);
  if (answer) {
    return std::move(*answer);
  }
  switch (answer.error()) {
  case LineError::too_long:
    return std::unexpected(error("the sync storage service's answer is too long"));
  case LineError::timed_out:
    return std::unexpected(error("the sync storage service did not answer in time"));
  case LineError::closed:
  case LineError::stopped:
    break;
  }
  return std::unexpected(error("the sync storage service closed the connection without an answer"));
}

std::expected<SyncedStorageSnapshot, StorageError> StorageClient::snapshot() {
  auto line = ask(StorageRequest{StorageRequest::Op::snapshot, {}});
  if (!line) {
    return std::unexpected(std::move(line.error()));
  }
  auto member = answer_member(*line, "snapshot");
  if (!member) {
    return std::unexpected(std::move(member.error()));
  }
  auto files = list_of<SyncedFileState>(*member, "files", file_of);
  auto roots = list_of<SyncedRootUsage>(*member, "roots", root_of);
  auto online = member->find("online");
  // An empty list of files or roots is fine, but a missing one is not, and "online" must be a real
  // boolean.
  if (!files || !roots || online == member->end() || !online->is_boolean()) {
    return std::unexpected(error("the sync storage service's snapshot is malformed"));
  }
  return SyncedStorageSnapshot{std::move(*files), std::move(*roots), online->get<bool>()};
}

// An empty selection is sent like any other. Success means that the service took the request:
// queued files are counted apart and have freed nothing yet.
std::expected<EvictionReport, StorageError> StorageClient::evict(const std::vector<EvictionSelection>& files) {
  auto line = ask(StorageRequest{StorageRequest::Op::evict, files});
  if (!line) {
    return std::unexpected(std::move(line.error()));
  }
  auto member = answer_member(*line, "report");
  if (!member) {
    return std::unexpected(std::move(member.error()));
  }
  auto queued = count_of(*member, "queued_files");
  auto freed = count_of(*member, "freed_files");
  auto bytes = count_of(*member, "freed_bytes");
  if (!queued || !freed || !bytes) {
    return std::unexpected(error("the sync storage service's eviction report is malformed"));
  }
  return EvictionReport{*queued, *freed, *bytes};
}

} // namespace runtime_fs::storage
