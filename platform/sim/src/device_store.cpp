/*
 * Keeps the simulated device as one JSON document, on disk or in memory, with further JSON files
 * beside it and a `system` folder of kernel and firmware files. A read goes through
 * `load_for_read` to `load_shared`, which parses again only when the file's bytes have changed,
 * and then applies the holds and faults scripted in the document. A write runs inside
 * `locked_update`, which reads the document afresh, changes a copy and saves it whole. Locks are
 * taken in one order: `update_mutex`, the lock file, then `mutex`, which guards the parse cache
 * and the in-memory documents.
 */
#include <sim/device_store.hpp>

#include <sim/hardware.hpp>

#include <atomic_file/atomic_file.hpp>
#include <logging/log.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/errno_text.hpp>
#include <text_forms/json_nesting.hpp>
#include <xdg/xdg.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

namespace sim {
namespace detail {
const std::vector<std::pair<std::string_view, std::string_view>>& default_device_sections();
} // namespace detail

namespace {

constexpr std::string_view log_target = "kavo::sim";
constexpr std::string_view log_module = "sim::device_store";
// Owner-only: later sections hold simulated secrets (Wi-Fi keys, PINs).
constexpr mode_t document_mode = 0600;
constexpr std::string_view document_name = "device.json";
constexpr std::string_view unreadable_system_file_warning =
    "a system file of the device cannot be read; it is left as it is";
constexpr std::string_view fallback_temp_folder = "/tmp";
// The device's state stands in for services that keep their own; a click
// that changes it must not wait for the disk.
constexpr auto unflushed = atomic_file::Durability::unflushed;

using text_forms::errno_text;

// nlohmann's messages start with "[json.exception.parse_error.101] ".
std::string parse_message(const nlohmann::json::exception& e) {
  std::string text = e.what();
  if (text.starts_with("[json.exception.")) {
    if (auto close = text.find("] "); close != std::string::npos) {
      text.erase(0, close + 2);
    }
  }
  return text;
}

// Runs on each parsed file, so that `fault_in` can call `at("after")` and `at("error")` on an
// object entry without a throw. A document without faults passes.
std::expected<void, std::string> check_shape(const Json& document) {
  if (!document.is_object()) {
    return std::unexpected("the top level is not an object");
  }
  auto faults = document.find(faults_key);
  if (faults == document.end()) {
    return {};
  }
  if (!faults->is_object()) {
    return std::unexpected("\"faults\" is not an object");
  }
  for (const auto& [name, entry] : faults->items()) {
    if (entry.is_string()) {
      continue;
    }
    auto error = entry.is_object() ? entry.find("error") : entry.end();
    auto after = entry.is_object() ? entry.find("after") : entry.end();
    // "after" must be stored as unsigned, so -1 and 1.5 are both refused here and never reach the
    // comparison with the call count.
    if (error == entry.end() || !error->is_string() || after == entry.end() || !after->is_number_unsigned()) {
      return std::unexpected("the fault \"" + name + "\" is not an error text nor {\"error\", \"after\"}");
    }
  }
  return {};
}

std::expected<Json, std::string> parse_document(std::string_view text, const std::filesystem::path& path) {
  auto malformed = [&](const std::string& why) {
    return std::unexpected("the device document " + path.string() + " is malformed: " + why);
  };
  // Nesting is judged on the raw text, before a tree exists, because copying and dumping a tree
  // recurse once per level.
  if (text_forms::json_nests_too_deep(text)) {
    return malformed("it nests deeper than " + std::to_string(text_forms::max_json_nesting) + " levels");
  }
  Json document;
  try {
    document = Json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return malformed(parse_message(e));
  }
  if (auto shape = check_shape(document); !shape) {
    return malformed(shape.error());
  }
  return document;
}

// Faults lie flat under one key per operation: service "wifi" and operation "scan" give
// "wifi.scan". The pointer leads into `document` and is valid only as long as that is neither
// changed nor freed.
const Json* fault_entry(const Json& document, std::string_view service, std::string_view operation) {
  auto faults = document.find(faults_key);
  if (faults == document.end()) {
    return nullptr;
  }
  auto entry = faults->find(std::string(service) + "." + std::string(operation));
  return entry == faults->end() ? nullptr : &*entry;
}

// `check_shape` does not look at the holds, so each type is tested here; only a literal true holds
// an operation, and a value of another type counts as not held.
bool holds(const Json& document, std::string_view service, std::string_view operation) {
  auto held = document.find(holds_key);
  if (held == document.end() || !held->is_object()) {
    return false;
  }
  auto entry = held->find(std::string(service) + "." + std::string(operation));
  return entry != held->end() && entry->is_boolean() && entry->get<bool>();
}

// An entry that has not been called yet has no counter and counts as 0.
std::uint64_t counted_calls(const Json& entry) {
  auto calls = entry.find(fault_calls_key);
  return calls != entry.end() && calls->is_number_unsigned() ? calls->get<std::uint64_t>() : 0;
}

// A counted fault fails once its calls have passed "after"; only `fault()`
// counts them.
std::optional<std::string> fault_in(const Json& document, std::string_view service, std::string_view operation) {
  // With "after" at 2, the stored counts 1 and 2 fall through to the availability test below, and
  // a count of 3 gives the error text. A plain string fails at once, whatever the count.
  if (const Json* entry = fault_entry(document, service, operation)) {
    if (entry->is_string()) {
      return entry->get<std::string>();
    }
    if (counted_calls(*entry) > entry->at("after").get<std::uint64_t>()) {
      return entry->at("error").get<std::string>();
    }
  }
  if (auto section = document.find(service); section != document.end() && section->is_object()) {
    // Only an explicit false makes the service unavailable; a missing or non-boolean value leaves
    // it available.
    if (auto available = section->find(available_key);
        available != section->end() && available->is_boolean() && !available->get<bool>()) {
      return unavailable_text(service);
    }
  }
  return std::nullopt;
}

// A missing section comes back as an empty object, so the first change of a service has something
// to fill in. The result is a copy, and editing it leaves `document` as it was.
std::expected<Json, std::string> section_of(const Json& document, std::string_view service) {
  auto section = document.find(service);
  if (section == document.end()) {
    return Json::object();
  }
  if (!section->is_object()) {
    return std::unexpected("the device section \"" + std::string(service) + "\" is not an object");
  }
  return *section;
}

// Serialises updates across processes (the simulated tools change the same
// document as the program); held for one read-modify-write.
class FileLock {
public:
  static std::expected<FileLock, std::string> take(const std::filesystem::path& document) {
    auto path = document;
    // `+=` appends to the file name, giving "device.json.lock" in the same folder. A file of its
    // own lets the lock be taken while the document is missing or being rewritten.
    path += ".lock";
    // Close-on-exec keeps a program started meanwhile from inheriting the descriptor, which would
    // keep the lock held after this process closes its own.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, document_mode);
    if (fd < 0) {
      return std::unexpected("could not lock the device document " + document.string() + ": " + errno_text(errno));
    }
    while (::flock(fd, LOCK_EX) != 0) {
      // A signal can interrupt the wait for another holder; that is no failure, so the call is
      // made again.
      if (errno != EINTR) {
        // Saved first, because `close` may itself change `errno`.
        int error = errno;
        ::close(fd);
        return std::unexpected("could not lock the device document " + document.string() + ": " + errno_text(error));
      }
    }
    return FileLock(fd);
  }
  // The source is left with -1, so its destructor closes nothing and the lock stays with the new
  // owner.
  FileLock(FileLock&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  FileLock(const FileLock&) = delete;
  // Closing the descriptor is what releases the `flock`; the lock file itself stays on disk for
  // the next taker.
  ~FileLock() {
    if (fd >= 0) {
      ::close(fd);
    }
  }

private:
  explicit FileLock(int fd) : fd(fd) {}
  int fd;
};

// Reads the whole file into `text`, whose storage serves read after read: a
// page that opens reads the document a dozen times, and freeing a fresh
// buffer each time makes the allocator hand the memory back to the system
// and fault it in again.
std::expected<void, stored_file::ReadError> read_whole_into(const std::filesystem::path& path, std::string& text) {
  return stored_file::read_into(path, text);
}

// The operating system the built-in device runs: its bootc image's release.
constexpr std::string_view default_os_release = "NAME=\"Kavo\"\n"
                                                "VERSION=\"42 (Workstation)\"\n"
                                                "ID=kavo\n"
                                                "ID_LIKE=fedora\n"
                                                "VERSION_ID=42\n"
                                                "PRETTY_NAME=\"Kavo 42 (Workstation)\"\n"
                                                "IMAGE_VERSION=42.20261201.0\n";

// The kernel's and the firmware's files of the built-in device.
struct SystemFile {
  // Relative, since it is joined below the `system` folder: joining an absolute path with `/`
  // would drop the folder on the left.
  std::string_view path;
  // A view with its own length, because the Secure Boot value contains NUL bytes that would end a
  // C string early.
  std::string_view text;
  mode_t mode;
};

constexpr mode_t readable = 0644;
// Attributes (4 bytes), then the value: Secure Boot is on.
constexpr char secure_boot_on[] = {'\x06', '\0', '\0', '\0', '\x01'};

const std::array<SystemFile, 6>& default_system_files() {
  static const std::array<SystemFile, 6> files = {{
      {"etc/os-release", default_os_release, readable},
      {"proc/sys/kernel/osrelease", "6.12.9-200.kavo42.x86_64\n", readable},
      {"proc/sys/kernel/hostname", "kavo-laptop\n", readable},
      {"proc/uptime", "97512.43 187003.10\n", readable},
      {"proc/cpuinfo",
       "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) Ultra 7 155H\n\n",
       readable},
      {"sys/firmware/efi/efivars/SecureBoot-8be4df61-93ca-11d2-aa0d-00e098032b8c",
       std::string_view(secure_boot_on, sizeof secure_boot_on),
       readable},
  }};
  return files;
}

// A failure is only logged, so a device whose system files cannot be written still opens.
void write_system_file(const std::filesystem::path& path, std::string_view text, mode_t mode) {
  auto made = atomic_file::create_folders(path.parent_path());
  // When the folders cannot be made, `written` takes over that error, and one branch reports both
  // kinds of failure.
  auto written = made ? atomic_file::write_with_mode(path, text, mode, unflushed) : made;
  if (!written) {
    logging::warn_target(log_target,
                         log_module,
                         "could not write a system file of the device",
                         {{"path", path.string()}, {"error", written.error()}});
  }
}

// The kernel's memory report follows the document's memory figure, which the
// local model service reports too, so the two never disagree. What stands
// there and cannot be read (a pipe, a folder) is not replaced.
void provide_meminfo(const std::filesystem::path& device_folder, const Json& document) {
  // A device without a hardware section is treated as one with an empty section, for which
  // `memory_kib` answers 16 GiB, so MemTotal reads 16777216 kB.
  const auto hardware = document.find(hardware_service);
  const auto text = meminfo_text(memory_kib(hardware != document.end() ? *hardware : Json::object()));
  const auto path = device_folder / "system" / "proc" / "meminfo";
  std::string stored;
  auto read = read_whole_into(path, stored);
  // An equal file is left untouched, which spares a write on each start; a file that differs is
  // replaced, unlike the other system files, which are written only where they are absent.
  if (read && stored == text) {
    return;
  }
  if (!read && !read.error().missing) {
    logging::warn_target(log_target,
                         log_module,
                         unreadable_system_file_warning,
                         {{"path", path.string()}, {"error", read.error().message}});
    return;
  }
  write_system_file(path, text, readable);
}

// A device without these files of its own gets the built-in ones, so the
// program never reads the host's.
void provide_system_files(const std::filesystem::path& device_folder, const Json& document) {
  for (const auto& file : default_system_files()) {
    const auto path = device_folder / "system" / file.path;
    std::error_code ec;
    // `exists` also answers false when the path could not be examined, for example for lack of
    // permission. Testing `ec` as well limits the write to files known to be absent.
    if (!std::filesystem::exists(path, ec) && !ec) {
      write_system_file(path, file.text, file.mode);
    }
  }
  provide_meminfo(device_folder, document);
}

// Invalid UTF-8 in a string is written as the replacement character; by default `dump` would throw
// on it and the update would end in an exception.
std::string serialise(const Json& document) {
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// "command-log" becomes command-log.json in the document's folder. The name is used as given, so
// it must be a plain file name, and "device" would lead to the document itself where that is
// called device.json.
std::filesystem::path beside_path(const std::filesystem::path& document, std::string_view name) {
  return document.parent_path() / (std::string(name) + ".json");
}

} // namespace

// Worked out anew on each call, so a change of the environment can lead to another device. The
// user id in the temporary folder's name, as in kavo-device-1000, keeps the users of one machine
// apart.
std::filesystem::path device_path() {
  if (auto state = xdg::state_home()) {
    return *state / "kavo" / document_name;
  }
  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  if (ec) {
    temp = fallback_temp_folder;
  }
  return temp / ("kavo-device-" + std::to_string(::getuid())) / document_name;
}

std::filesystem::path device_folder() {
  return device_path().parent_path();
}

// Maps a path of the device to its place below the `system` folder: "/proc/uptime" becomes
// system/proc/uptime. This works on the text alone and does not ask whether the file exists.
std::filesystem::path system_file(const std::filesystem::path& path) {
  auto rooted = device_folder() / "system";
  // `relative_path` drops the leading slash, as appending an absolute path would replace `rooted`.
  // Normalising resolves inner ".." parts, and those left at the front are skipped:
  // "../../etc/os-release" gives system/etc/os-release. A trailing slash yields an empty part,
  // skipped too.
  for (const auto& part : path.lexically_normal().relative_path()) {
    if (part != ".." && part != "." && !part.empty()) {
      rooted /= part;
    }
  }
  return rooted;
}

// Serves as the first content of a new file and as the answer when a file is missing or, for a
// store with `reads_fall_back`, unusable. Each call parses the built-in sections again and returns
// a fresh document.
Json default_document() {
  Json document = Json::object();
  for (const auto& [name, text] : detail::default_device_sections()) {
    document[std::string(name)] = Json::parse(text, nullptr, false);
  }
  document[std::string(faults_key)] = Json::object();
  return document;
}

std::string unavailable_text(std::string_view service) {
  return "the " + std::string(service) + " service is not available";
}

// Without a `file` the store lives in `memory`; the other methods choose between disk and memory
// by that test.
DeviceStore::DeviceStore(std::optional<std::filesystem::path> file, Json memory)
    : file(std::move(file)), memory(std::move(memory)) {
}

std::expected<std::shared_ptr<DeviceStore>, std::string> DeviceStore::open(const std::filesystem::path& path) {
  std::shared_ptr<DeviceStore> store(new DeviceStore(path, Json()));
  // The folder comes before the lock, because the lock file is created inside it.
  if (auto made = atomic_file::create_folders(path.parent_path()); !made) {
    return std::unexpected("could not create the device folder: " + made.error());
  }
  std::error_code ec;
  auto lock = FileLock::take(path);
  if (!lock) {
    return std::unexpected(lock.error());
  }
  // Tested under the lock, so of two processes starting together one writes the default and the
  // other, after its wait, finds the file and leaves it alone.
  if (!std::filesystem::exists(path, ec)) {
    if (auto saved = store->save(default_document()); !saved) {
      return std::unexpected(saved.error());
    }
  }
  // Loading at once makes a malformed document fail here and not at the first read. The lock is
  // still held while the system files are filled in.
  auto loaded = store->load();
  if (!loaded) {
    return std::unexpected(loaded.error());
  }
  provide_system_files(path.parent_path(), *loaded);
  return store;
}

// The document is taken as it is, without `check_shape`, so its faults must already have the shape
// that function asks for.
std::shared_ptr<DeviceStore> DeviceStore::in_memory(Json document) {
  return std::shared_ptr<DeviceStore>(new DeviceStore(std::nullopt, std::move(document)));
}

// Gives a store even when the document cannot be used. Reads then answer from the default
// document, while an unusable document still makes updates fail with its error.
std::shared_ptr<DeviceStore> DeviceStore::open_for_process(const std::filesystem::path& path, bool private_folder) {
  std::shared_ptr<DeviceStore> store(new DeviceStore(path, Json()));
  store->reads_fall_back = true;
  if (private_folder) {
    if (auto made = atomic_file::ensure_private_folder(path.parent_path()); !made) {
      // With a refusal set, reads and updates of the document stop before they touch the file, for
      // the whole life of this store.
      store->refusal = "the device document " + path.string() + " cannot be used: " + made.error();
      store->warn_once(*store->refusal);
      return store;
    }
  }
  // The opened store only creates a missing document; this one is kept so
  // that reads go on when the document is unusable.
  if (auto opened = open(path); !opened) {
    store->warn_once(opened.error());
  }
  return store;
}

// True only the first time this store is given `what`, because `emplace` reports whether the text
// was new to the set.
bool DeviceStore::first_report(std::string_view what) const {
  std::lock_guard lock(mutex);
  return reported.emplace(what).second;
}

void DeviceStore::warn_once(const std::string& error) const {
  // One warning per store: a later error, even a different one, is not logged, so polling a broken
  // document does not flood the log.
  std::call_once(warned, [&] {
    logging::warn_target(log_target, log_module, unusable_document_warning, {{"op", "open_device"}, {"error", error}});
  });
}

// The lenient way to the document, for reads. Without `reads_fall_back`, as in a store from
// `open`, a load error goes to the caller; with it, the default document stands in and the error
// is logged once.
std::expected<std::shared_ptr<const Json>, std::string> DeviceStore::load_for_read() const {
  if (refusal) {
    warn_once(*refusal);
    return std::make_shared<const Json>(default_document());
  }
  auto document = load_shared();
  if (!document && reads_fall_back) {
    warn_once(document.error());
    return std::make_shared<const Json>(default_document());
  }
  return document;
}

// Copies the tree, so that an update can edit its copy while readers still share the cached one.
std::expected<Json, std::string> DeviceStore::load() const {
  auto document = load_shared();
  if (!document) {
    return std::unexpected(document.error());
  }
  return **document;
}

std::expected<std::shared_ptr<const Json>, std::string> DeviceStore::load_shared() const {
  if (!file) {
    std::lock_guard lock(mutex);
    // A snapshot: later changes of `memory` do not reach a reader that holds it.
    return std::make_shared<const Json>(memory);
  }
  // Held over reading, comparing and parsing, since all threads share the buffer `read_text` and
  // the cache.
  std::lock_guard lock(mutex);
  if (auto read = read_whole_into(*file, read_text); !read) {
    if (read.error().missing) {
      // Removed while running: the device starts again from its default,
      // and the next update writes it back.
      return std::make_shared<const Json>(default_document());
    }
    return std::unexpected(read.error().message);
  }
  // Comparing the bytes notices a change by another process even when two writes share a time
  // stamp. If parsing fails, the old pair of text and tree stays, and still fits should the old
  // text return.
  if (parsed == nullptr || read_text != parsed_text) {
    auto document = parse_document(read_text, *file);
    if (!document) {
      return std::unexpected(document.error());
    }
    parsed = std::make_shared<const Json>(std::move(*document));
    // The swap stores the text that belongs to `parsed` and hands the former buffer back to
    // `read_text` for the next read, without a copy.
    parsed_text.swap(read_text);
  }
  return parsed;
}

// Needs a `file` and the file lock; `open` and `locked_update` take the lock before they get here.
Result DeviceStore::save(const Json& document) const {
  return atomic_file::write_with_mode(*file, serialise(document), document_mode, unflushed);
}

// The strict counterpart of `load_for_read`: an unusable document is returned as an error, not
// replaced by the default. A missing file still gives the default.
std::expected<Json, std::string> DeviceStore::document() const {
  if (refusal) {
    return std::unexpected(*refusal);
  }
  return load();
}

std::optional<std::string> DeviceStore::fault(std::string_view service, std::string_view operation) {
  auto document = load_for_read();
  if (!document) {
    return std::nullopt;
  }
  // Only an object entry has a counter and so needs a write; text faults and unavailability are
  // answered from the document just read.
  if (const Json* entry = fault_entry(**document, service, operation); entry != nullptr && entry->is_object()) {
    return count_fault_call(service, operation);
  }
  return fault_in(**document, service, operation);
}

std::optional<std::string> DeviceStore::count_fault_call(std::string_view service, std::string_view operation) {
  if (refusal) {
    return std::nullopt;
  }
  std::optional<std::string> failure;
  auto counted = locked_update([&]() -> Result {
    auto document = load();
    if (!document) {
      return std::unexpected(document.error());
    }
    auto& entry = (*document)[std::string(faults_key)][std::string(service) + "." + std::string(operation)];
    // Counted before it is judged: with "after" at 2 and 2 calls stored, this call becomes 3, and
    // 3 > 2 fails it. The count is kept in the document, so calls from several processes add up.
    entry[std::string(fault_calls_key)] = counted_calls(entry) + 1;
    failure = fault_in(*document, service, operation);
    return keep(std::move(*document));
  });
  // A count that could not be locked, loaded or saved is itself reported as the failure of the
  // call.
  if (!counted) {
    return counted.error();
  }
  return failure;
}

// Returns a copy the caller may change; `look` gives the same section without copying.
std::expected<Json, std::string> DeviceStore::read(std::string_view service, std::string_view operation) const {
  auto section = look(service, operation);
  if (!section) {
    return std::unexpected(section.error());
  }
  return **section;
}

// Polls because another process may lift the hold by changing the file. After one minute it
// returns without an error and the caller goes on as if released. The steady clock keeps a change
// of the system time from stretching or cutting the wait.
void DeviceStore::wait_while_held(std::string_view service, std::string_view operation) const {
  constexpr auto poll = std::chrono::milliseconds(5);
  constexpr auto at_most = std::chrono::minutes(1);
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < at_most) {
    auto document = load_for_read();
    if (!document || !holds(**document, service, operation)) {
      return;
    }
    std::this_thread::sleep_for(poll);
  }
}

// Applies holds first, then faults, then finds the section. It tests counted faults but does not
// advance their count, so looking repeatedly never brings a fault closer.
std::expected<std::shared_ptr<const Json>, std::string> DeviceStore::look(std::string_view service,
                                                                          std::string_view operation) const {
  auto document = load_for_read();
  if (document && holds(**document, service, operation)) {
    wait_while_held(service, operation);
    // Loaded again, because the copy from before the wait still shows the hold and may lack what
    // changed meanwhile.
    document = load_for_read();
  }
  if (!document) {
    return std::unexpected(document.error());
  }
  if (auto failure = fault_in(**document, service, operation)) {
    return std::unexpected(*failure);
  }
  auto section = (*document)->find(service);
  if (section == (*document)->end()) {
    return std::make_shared<const Json>(Json::object());
  }
  if (!section->is_object()) {
    return std::unexpected("the device section \"" + std::string(service) + "\" is not an object");
  }
  // Shares the document's ownership, so a later parse cannot free the section.
  return std::shared_ptr<const Json>(*document, &*section);
}

// Stores the whole document, so it must run inside `locked_update`, with a document loaded there;
// otherwise a change made in between would be overwritten.
Result DeviceStore::keep(Json document) {
  if (!file) {
    std::lock_guard memory_lock(mutex);
    memory = std::move(document);
    return {};
  }
  return save(document);
}

// Runs `body` as one read-modify-write. `body` must not start another update of this store: the
// lock file would be opened a second time, and `flock` makes that second descriptor wait for the
// first.
Result DeviceStore::locked_update(const std::function<Result()>& body) {
  if (refusal) {
    return std::unexpected(*refusal);
  }
  // For a store in memory this is the only thing that keeps updates apart. Being declared before
  // `lock`, it is released after the file lock.
  std::lock_guard in_process(update_mutex);
  std::optional<FileLock> lock;
  if (file) {
    auto taken = FileLock::take(*file);
    if (!taken) {
      return std::unexpected(taken.error());
    }
    lock.emplace(std::move(*taken));
  }
  return body();
}

Result DeviceStore::update(std::string_view service, std::string_view operation, const Change& change) {
  // Waits before any lock is taken; inside it, the update that lifts the hold could not get in and
  // the wait would run its full minute.
  wait_while_held(service, operation);
  return locked_update([&]() -> Result {
    auto document = load();
    if (!document) {
      return std::unexpected(document.error());
    }
    // Checked on the document loaded under the lock, so a fault set during the wait still stops
    // the change.
    if (auto failure = fault_in(*document, service, operation)) {
      return std::unexpected(*failure);
    }
    auto section = section_of(*document, service);
    if (!section) {
      return std::unexpected(section.error());
    }
    // Kept to tell afterwards whether `change` altered anything.
    const Json before = *section;
    // `change` edits a copy of the section, so when it fails, its partial edits are dropped and
    // nothing is saved.
    if (auto changed = change(*section); !changed) {
      return changed;
    }
    // A change that leaves the section as it was writes nothing, so readers
    // keep the document they parsed; a missing file is still written back.
    std::error_code ec;
    // `contains` matters for a new service: an empty section left empty equals `before`, yet it is
    // written once so that the document has it.
    if (*section == before && document->contains(service) && (!file || std::filesystem::exists(*file, ec))) {
      return {};
    }
    (*document)[std::string(service)] = std::move(*section);
    return keep(std::move(*document));
  });
}

// A file that does not exist yet gives a null document, not an error, and the caller starts from
// that. Nothing is cached here: each call reads and parses the file again.
std::expected<Json, std::string> DeviceStore::read_beside(std::string_view name) const {
  if (!file) {
    std::lock_guard lock(mutex);
    auto found = memory_beside.find(name);
    return found == memory_beside.end() ? Json() : found->second;
  }
  const auto path = beside_path(*file, name);
  std::string text;
  if (auto read = read_whole_into(path, text); !read) {
    if (read.error().missing) {
      return Json();
    }
    return std::unexpected(read.error().message);
  }
  // Text nested too deeply is given the same discarded value that a failed parse returns, so one
  // test below covers both.
  auto document =
      text_forms::json_nests_too_deep(text) ? Json(Json::value_t::discarded) : Json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    return std::unexpected("the device file " + path.string() + " is malformed");
  }
  return document;
}

// Takes the same lock as updates of the device document, so the two kinds of update wait for each
// other. Unlike `update`, it writes even when `change` altered nothing, and it applies no faults
// or holds.
Result DeviceStore::update_beside(std::string_view name, const std::function<Result(Json& document)>& change) {
  return locked_update([&]() -> Result {
    auto document = read_beside(name);
    if (!document) {
      return std::unexpected(document.error());
    }
    if (auto changed = change(*document); !changed) {
      return changed;
    }
    if (!file) {
      // `mutex` is taken only now, after `change` has run, so `change` may itself read from the
      // store.
      std::lock_guard memory_lock(mutex);
      memory_beside.insert_or_assign(std::string(name), std::move(*document));
      return {};
    }
    return atomic_file::write_with_mode(beside_path(*file, name), serialise(*document), document_mode, unflushed);
  });
}

DeviceStore& device() {
  // The registry of devices by path: the only process-wide state of the
  // simulated device, guarded by its mutex.
  // Never destroyed: detached workers (a Wi-Fi join, a display probe) may
  // still reach the device while the process exits.
  static auto& registry_mutex = *new std::mutex;
  static auto& registry = *new std::map<std::string, std::shared_ptr<DeviceStore>>;

  auto path = device_path();
  std::string key = path.string();
  // Held while the store is opened, so threads that arrive together share one store for a path.
  // Entries are not removed, which keeps the returned reference valid.
  std::lock_guard lock(registry_mutex);
  if (auto found = registry.find(key); found != registry.end()) {
    return *found->second;
  }
  // Without a state folder the document sits in the temporary directory,
  // where another user could have made the folder first.
  auto store = DeviceStore::open_for_process(path, !xdg::state_home().has_value());
  registry.emplace(key, store);
  return *store;
}

} // namespace sim
