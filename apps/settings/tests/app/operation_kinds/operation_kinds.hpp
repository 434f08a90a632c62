#pragma once
// The rows of the table of every operation kind an agent can ask for: each
// is asked with its system service held busy, its page goes while it runs,
// and once the service is let go it is answered as what was done, with the
// system and the stored file agreeing. A kind not in the table is not done.

#include "section_list/settings_section.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace settings::operation_kinds {

using Json = nlohmann::ordered_json;

// How the page of the running operation goes.
enum class PageGoes { another_section, same_section_again, rebuilt };

// An invocation an agent makes: resource, action and arguments.
struct Asked {
  std::string resource;
  std::string action;
  Json arguments = Json::object();
};

// A value of a document afterwards: a JSON pointer and what it holds there
// (null: the pointer is missing; "…": it holds something, whatever it is).
struct Probe {
  std::string pointer;
  Json value;
};

// A file and its text: a system file of the device by its path
// ("/etc/kavo/relay.toml"), or a file of the configuration folder by its
// relative path ("kavo/state.json").
struct FileText {
  std::string path;
  std::string text;
};

// A line of a system file of the device afterwards, and whether the file
// holds it.
struct FileLine {
  std::string path;
  std::string line;
  bool held = true;
};

struct KindRow {
  // What the row shows, as a case name.
  std::string name = {};
  SettingsSection section = SettingsSection::network;
  Asked asked = {};
  // The device operations held busy while it runs ("network.set_wifi"), as
  // a busy system service would hold them; the operation must be held at
  // its service, never on the window's thread. None for a kind that changes
  // no system service (a preference the page stores): it is answered once
  // its write landed, whatever became of its page.
  std::vector<std::string> held = {};
  // The stored files' writes held too, as on a busy disk: for a kind whose
  // answer waits only for what it stored.
  bool held_writes = false;
  // The held writes fail with this reason once let go.
  std::string write_fails = {};
  PageGoes page = PageGoes::another_section;
  // Merged into the default device before the window opens: the state the
  // row starts from, and scripted "faults" for a row that fails.
  Json device = Json::object();
  // Asked first, and answered before the row's own request.
  std::vector<Asked> before = {};
  // The control the person presses once the request waits for them (a
  // removal's confirmation), after it has been on screen for its wait.
  std::string confirmed = {};
  // The answer: "<kind>: <message>"; a trailing "…" matches any end.
  std::string answer = {};
  // Asked once the answer came, each answered as a success before the
  // probes: what the operation left for a later one (a staged layout that
  // an Apply then hands to the compositor).
  std::vector<Asked> after = {};
  // The device document afterwards.
  std::vector<Probe> system = {};
  // settings.json afterwards (the configuration folder's kavo/settings.json).
  std::vector<Probe> stored = {};
  // settings-store.json afterwards.
  std::vector<Probe> store = {};
  // Files written before the window opens.
  std::vector<FileText> written = {};
  // Account secrets in the vault before the window opens: id and secret.
  std::vector<std::pair<std::string, std::string>> secrets = {};
  // The window's account checks answer this (a refusal after "!") instead
  // of asking a server; none: the window's own prober.
  std::optional<std::string> probed = std::nullopt;
  // The system files afterwards.
  std::vector<FileLine> files = {};
  // Texts the section's new page shows one after another: while it runs
  // (for a row whose section shows again), and once it is answered.
  std::vector<std::string> running = {};
  std::vector<std::string> shown = {};
};

// A failing case names its row.
inline void PrintTo(const KindRow& row, std::ostream* out) {
  *out << row.name;
}

// One function a section, each in its own file.
std::vector<KindRow> network_rows();
std::vector<KindRow> bluetooth_rows();
std::vector<KindRow> devices_sync_rows();
std::vector<KindRow> sound_rows();
std::vector<KindRow> displays_rows();
std::vector<KindRow> storage_rows();
std::vector<KindRow> printers_rows();
std::vector<KindRow> users_rows();
std::vector<KindRow> agent_models_rows();
std::vector<KindRow> updates_rows();
std::vector<KindRow> power_rows();
std::vector<KindRow> mouse_keyboard_rows();
std::vector<KindRow> time_date_rows();
std::vector<KindRow> accounts_rows();

} // namespace settings::operation_kinds
