#pragma once
// The simulated device: one JSON document, device.json, with a section per
// service ("time", "input", "systemd" …) and the failures scripted for tests.
// Platform modules read and change their section through the store; the
// simulated-tools program changes the same file, so every update is a
// read-modify-write under a file lock, saved atomically.
//
// Failure injection, in the same document:
//   "<service>": {"available": false, …}       every operation of the service fails
//   "faults": {"<service>.<operation>": "text"}  that operation fails with the text
//   "faults": {"<service>.<operation>": {"error": "text", "after": N}}
//                                               the first N calls pass, every later one
//                                               fails; the store counts them in "calls"

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace sim {

using Json = nlohmann::ordered_json;
using Result = std::expected<void, std::string>;

// The top-level member holding the scripted failures.
inline constexpr std::string_view faults_key = "faults";
// "holds": {"<service>.<operation>": true} keeps every read and change of
// that operation waiting, in any process, until the entry is false or gone:
// a test's busy system service, which it lets go by editing the document.
inline constexpr std::string_view holds_key = "holds";
// The member of a section that marks the whole service unavailable when false.
inline constexpr std::string_view available_key = "available";
// The member of a counted fault in which the calls so far are kept.
inline constexpr std::string_view fault_calls_key = "calls";
// The one warning of a process whose device document is unusable (field "error").
inline constexpr std::string_view unusable_document_warning =
    "device document unusable; reads see the built-in device and changes are refused";

// $XDG_STATE_HOME/kavo/device.json, else $HOME/.local/state/kavo/device.json,
// else device.json in a private folder of the temporary directory named after
// the user id ("kavo-device-<uid>"). Every process of the user, the program
// and each run of the simulated tools, finds the same document this way.
std::filesystem::path device_path();

// The folder that holds device.json and the system files the device owns.
std::filesystem::path device_folder();

// Where the device keeps the system file `path` ("/etc/timezone",
// "/var/lib/kavo/update-policy" …): <device folder>/system/<path>. ".." cannot
// climb out of that folder.
std::filesystem::path system_file(const std::filesystem::path& path);

// The built-in device: a plausible laptop, one section per service.
Json default_document();

// The error text of a service marked unavailable.
std::string unavailable_text(std::string_view service);

class DeviceStore {
public:
  // Called with the service's section ({} when the document has none yet); a
  // returned error cancels the change and nothing is saved.
  using Change = std::function<Result(Json& section)>;

  // The document at `path`, created from the built-in device when absent. A
  // malformed document is an error and is left exactly as it is.
  static std::expected<std::shared_ptr<DeviceStore>, std::string> open(const std::filesystem::path& path);
  // A device that lives in memory only.
  static std::shared_ptr<DeviceStore> in_memory(Json document);
  // The device of a process: the document at `path`, as `open` gives it. While
  // that document is unusable (malformed, or in a folder others can reach),
  // reads see the built-in device and say so in one warning, and every change
  // fails with an error that names the document, which stays as it is.
  static std::shared_ptr<DeviceStore> open_for_process(const std::filesystem::path& path, bool private_folder);

  // A copy of the service's section ({} when the document has none), or the
  // error text when the operation is scripted to fail or cannot read the device.
  std::expected<Json, std::string> read(std::string_view service, std::string_view operation) const;

  // The section as stored, for a caller that only reads it: no copy is made,
  // and the section stays as it was read while the caller holds it, whatever
  // changes the document meanwhile. Errors as `read`.
  std::expected<std::shared_ptr<const Json>, std::string> look(std::string_view service,
                                                               std::string_view operation) const;

  // Runs `change` on the section and saves the document when it succeeds and
  // the section is no longer what it was. Scripted failures are checked first:
  // a failing operation changes nothing.
  Result update(std::string_view service, std::string_view operation, const Change& change);

  // A document kept beside this one, <device folder>/<name>.json (null while
  // there is none), changed under the same lock. A log the tools append to on
  // every run lives there, so that the device document, which every read
  // parses again once it changes, stays as it is.
  std::expected<Json, std::string> read_beside(std::string_view name) const;
  Result update_beside(std::string_view name, const std::function<Result(Json& document)>& change);

  // The text of the failure scripted for the operation, if any. A counted
  // fault counts this call in the document.
  std::optional<std::string> fault(std::string_view service, std::string_view operation);

  // The whole document.
  std::expected<Json, std::string> document() const;

  // The file behind the store; none for a store in memory.
  const std::optional<std::filesystem::path>& path() const { return file; }

  // Whether the fault `what` (a file of the device and why it cannot be used)
  // is reported for the first time: a file that a page polls is named in one
  // warning, not in one a poll.
  bool first_report(std::string_view what) const;

private:
  DeviceStore(std::optional<std::filesystem::path> file, Json memory);

  // Waits while the document holds the operation (see holds_key), at most
  // a minute, so a test that never lets it go fails instead of hanging.
  void wait_while_held(std::string_view service, std::string_view operation) const;

  std::expected<Json, std::string> load() const;
  // The document as stored, shared with the reads that found the same text.
  std::expected<std::shared_ptr<const Json>, std::string> load_shared() const;
  // The document for a read: the stored one, or the built-in device when the
  // store stands in for an unusable document.
  std::expected<std::shared_ptr<const Json>, std::string> load_for_read() const;
  void warn_once(const std::string& error) const;
  std::optional<std::string> count_fault_call(std::string_view service, std::string_view operation);
  Result save(const Json& document) const;
  // Stores the changed document: in memory, or saved to the file.
  Result keep(Json document);
  // Runs `body` holding both update locks, unless the store refuses updates.
  Result locked_update(const std::function<Result()>& body);

  std::optional<std::filesystem::path> file;
  // One update at a time within the process; the file lock orders processes.
  std::mutex update_mutex;
  mutable std::mutex mutex;
  // The document of a store in memory (unused when backed by a file).
  Json memory;
  // The documents beside it of a store in memory, by name.
  std::map<std::string, Json, std::less<>> memory_beside;
  // The last text read from the file and its parsed document: every service
  // reads the whole file, and parsing it again for the same text (a dozen
  // times as a page opens) is most of the cost of a read.
  mutable std::string parsed_text;
  // The text of the latest read, kept for its storage.
  mutable std::string read_text;
  mutable std::shared_ptr<const Json> parsed;
  // Set for the device of a process: an unusable document reads as the
  // built-in device instead of failing.
  bool reads_fall_back = false;
  // Why the file must not be touched at all (its folder is not private).
  std::optional<std::string> refusal;
  mutable std::once_flag warned;
  // The faults of the device's files reported so far, under `mutex`.
  mutable std::set<std::string, std::less<>> reported;
};

// The device this process runs on: `DeviceStore::open_for_process` of
// `device_path()`, opened once per path.
DeviceStore& device();

} // namespace sim
