// The simulated printing section against a real CUPS scheduler: the test
// starts a private cupsd on a socket in a temporary folder, makes queues and
// jobs with the real tools, and checks that the same situation written into
// a device.json reads alike through os_actions::printing, and that each
// change, made with the real tools and through the simulated section, leaves
// the same records behind and is refused in the same cases. Every client
// runs with CUPS_SERVER naming the private socket; the host's scheduler is
// never reached.

#include <os_actions/printing.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/peer_process.hpp>
#include <kavo_test/socket_folder.hpp>
#include <kavo_test/temp_dir.hpp>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace cups_peer {
namespace {

using namespace std::chrono_literals;
namespace printing = os_actions::printing;
using nlohmann::json;

const std::filesystem::path cups_sbin = "/usr/sbin";
const std::filesystem::path cups_bin = "/usr/bin";

// One attribute group of an ipptool -j answer, split into its records.
using IppRecord = std::map<std::string, json>;

// ipptool -j prints the objects of one group back to back inside a single
// JSON object without a comma between them, so the answer is not JSON: it
// is read line by line, and a key seen again starts the next record.
std::vector<IppRecord> ipp_records(const std::string& answer, std::string_view group) {
  std::vector<IppRecord> records;
  // While in_group is true, records has at least one entry, because the group-tag line that sets
  // it also adds one; that is what makes records.back() valid below.
  bool in_group = false;
  std::istringstream lines(answer);
  std::string line;
  std::string pending_key;
  std::string pending_value;
  auto add = [&](const std::string& key, const std::string& value_text) {
    // With exceptions off, text that is not JSON gives a discarded value. It is neither string nor
    // number, so text_of and number_of fall back to their defaults.
    json value = json::parse(value_text, nullptr, false);
    if (key == "group-tag") {
      in_group = value == group;
      if (in_group) {
        records.emplace_back();
      }
      return;
    }
    if (!in_group) {
      return;
    }
    // For two queues the keys run printer-name, printer-state, printer-name and so on; the second
    // printer-name finds its key taken and opens record two.
    if (records.back().contains(key)) {
      records.emplace_back();
    }
    records.back()[key] = std::move(value);
  };
  while (std::getline(lines, line)) {
    // On a blank line find_first_not_of gives npos, and the min turns that into the line's length,
    // so substr returns empty text instead of throwing.
    std::string text = line.substr(std::min(line.size(), line.find_first_not_of(' ')));
    if (!text.empty() && text.back() == ',') {
      text.pop_back();
    }
    if (!pending_key.empty()) {
      pending_value += text;
      if (text.starts_with("]")) {
        add(pending_key, pending_value);
        pending_key.clear();
      } else if (!text.starts_with("[")) {
        pending_value += ",";
      }
      continue;
    }
    if (!text.starts_with("\"")) {
      continue;
    }
    const auto colon = text.find("\": ");
    if (colon == std::string::npos) {
      continue;
    }
    // For the line "job-id": 7 the match is at index 7, so the key is the 6 characters from index
    // 1 and the value starts at index 10.
    std::string key = text.substr(1, colon - 1);
    std::string value = text.substr(colon + 3);
    if (value == "[") {
      pending_key = std::move(key);
      pending_value = "[";
    } else {
      add(key, value);
    }
  }
  return records;
}

std::string text_of(const IppRecord& record, const std::string& key) {
  auto found = record.find(key);
  return found != record.end() && found->second.is_string() ? found->second.get<std::string>() : "";
}

// Falls back to 0, which lies outside the job states 3 to 9 and so leaves a job without a state.
int number_of(const IppRecord& record, const std::string& key) {
  auto found = record.find(key);
  return found != record.end() && found->second.is_number_integer() ? found->second.get<int>() : 0;
}

// "none" is the keyword for no reason at all.
std::vector<std::string> reasons_of(const IppRecord& record, const std::string& key) {
  std::vector<std::string> reasons;
  auto found = record.find(key);
  if (found == record.end()) {
    return reasons;
  }
  // An attribute with a single value may be a bare string; it is wrapped so that the loop sees a
  // list either way.
  const json list = found->second.is_array() ? found->second : json::array({found->second});
  for (const auto& reason : list) {
    if (reason.is_string() && reason != "none") {
      reasons.push_back(reason.get<std::string>());
    }
  }
  return reasons;
}

// What the simulation claims to model of a queue and a job, in a form both
// sides give and a failed comparison prints.
std::string queue_line(const printing::PrintQueue& queue) {
  // Indexed by the numeric value of the enum, so the names must keep the order of QueueState, and
  // device_of has a second copy to keep in step.
  constexpr std::array<std::string_view, 4> states = {"ready", "printing", "paused", "offline"};
  // Absent text prints as a dash. Just the first reason is shown, so a difference in later ones
  // does not fail a comparison.
  return queue.name + " " + std::string(states[static_cast<std::size_t>(queue.state)]) +
         (queue.is_default ? " default" : "") + (queue.accepting_jobs ? " accepting" : " rejecting") +
         " message=" + queue.message.value_or("-") + " reason=" + (queue.reasons.empty() ? "-" : queue.reasons[0]);
}

std::string job_line(const printing::PrintJob& job) {
  constexpr std::array<std::string_view, 8> states = {
      "waiting", "held", "printing", "stopped", "canceled", "failed", "completed", "unrecognised"};
  // User, size and reasons are left out, so the two sides are not compared on them.
  return job.id + " " + job.name + " on " + job.printer + " " +
         (job.state ? std::string(states[static_cast<std::size_t>(*job.state)]) : "-");
}

struct Records {
  std::vector<printing::PrintQueue> queues;
  std::vector<printing::PrintJob> jobs;

  // Queues and jobs are sorted separately because the two sides may list them in different orders;
  // queues come first in the result.
  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    for (const auto& queue : queues) {
      lines.push_back(queue_line(queue));
    }
    std::ranges::sort(lines);
    std::vector<std::string> job_lines;
    for (const auto& job : jobs) {
      job_lines.push_back(job_line(job));
    }
    std::ranges::sort(job_lines);
    lines.insert(lines.end(), job_lines.begin(), job_lines.end());
    return lines;
  }
};

// Names the queue attributes that records() reads. A new field there needs its attribute added
// here, or it reads as missing.
constexpr std::string_view get_printers_test = R"({
  OPERATION CUPS-Get-Printers
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR keyword requested-attributes printer-name,printer-state,printer-is-accepting-jobs,printer-state-message,printer-state-reasons
})";
constexpr std::string_view get_default_test = R"({
  OPERATION CUPS-Get-Default
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR keyword requested-attributes printer-name
})";
// Without which-jobs all, Get-Jobs leaves out finished jobs, and the cancelled ones would vanish
// from the comparison. ipptool fills $uri from the address on its command line.
constexpr std::string_view get_jobs_test = R"({
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword which-jobs all
  ATTR keyword requested-attributes job-id,job-name,job-originating-user-name,job-printer-uri,job-state,job-state-reasons,job-k-octets,job-impressions,job-impressions-completed
})";

// A private scheduler: everything it keeps is inside the temporary folder,
// it listens on a socket there only, and it is ended by its pid.
class CupsPeer {
public:
  // Only lays out folders, configuration and query files; start() launches the daemon. The folders
  // are opened to other users because cups-files.conf has CUPS run its helper programs as lp, and
  // tmp gets the sticky bit along with write access for all.
  CupsPeer() {
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(sockets.path().c_str(), 0755);
    socket = sockets / "cups.sock";
    for (const auto* name : {"etc", "spool", "tmp", "cache", "state", "log"}) {
      std::filesystem::create_directories(dir.path() / name);
    }
    ::chmod((dir.path() / "tmp").c_str(), 01777);
    const std::string root = dir.path().string();
    // The default policy asks no login for any operation, which lets lpadmin and cancel run
    // unattended. JobPrivateValues none keeps job names visible to queries, and job_named depends
    // on them. The two Preserve lines keep cancelled jobs listed along with their documents, so
    // that one can be restarted later.
    kavo_test::write_file(dir.path() / "etc" / "cupsd.conf",
                          "Listen " + socket.string() +
                              "\nWebInterface No\nBrowsing No\nDefaultAuthType None\nLogLevel warn\n"
                              "PreserveJobFiles Yes\nPreserveJobHistory Yes\n"
                              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
                              "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    // The paths must match the folders created above; a renamed folder has to change in both
    // places.
    kavo_test::write_file(dir.path() / "etc" / "cups-files.conf",
                          "ServerRoot " + root + "/etc\nRequestRoot " + root + "/spool\nTempDir " + root +
                              "/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nErrorLog " + root +
                              "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " + root +
                              "/log/page_log\nFileDevice Yes\nUser lp\nGroup lp\nSystemGroup root\n");
    kavo_test::write_file(dir.path() / "document.txt", "A page.\n");
    for (const auto& [name, text] : {std::pair{"printers.test", get_printers_test},
                                     std::pair{"default.test", get_default_test},
                                     std::pair{"jobs.test", get_jobs_test}}) {
      kavo_test::write_file(dir.path() / name, std::string(text));
    }
    // Shared by the daemon and each client tool. LANG=C keeps the tools' messages in English, and
    // start() matches on one of them.
    environment = {"CUPS_SERVER=" + socket.string(),
                   "PATH=/usr/sbin:/usr/bin:/bin",
                   "LANG=C",
                   "HOME=" + root,
                   "TMPDIR=" + root + "/tmp"};
  }

  // The daemon is stopped in the body, before the members are destroyed, so its folders are still
  // there while it shuts down.
  ~CupsPeer() { kavo_test::stop_peer(daemon); }
  CupsPeer(const CupsPeer&) = delete;
  CupsPeer& operator=(const CupsPeer&) = delete;

  // Starts the scheduler in the foreground and waits (bounded) until it
  // answers on its socket.
  bool start() {
    // -f keeps cupsd from forking into the background, so the pid stored here stays that of the
    // running scheduler.
    daemon = kavo_test::spawn_peer({(cups_sbin / "cupsd").string(),
                                    "-f",
                                    "-c",
                                    (dir.path() / "etc" / "cupsd.conf").string(),
                                    "-s",
                                    (dir.path() / "etc" / "cups-files.conf").string()},
                                   environment);
    // A failed spawn returns false at once, without the wait. Readiness is read from the text
    // lpstat prints, which says "scheduler is not running" until the socket answers.
    return daemon > 0 && kavo_test::wait_until_ready(
                             [&] {
                               auto answer = run({(cups_bin / "lpstat").string(), "-r"});
                               return answer && answer->out.starts_with("scheduler is running");
                             },
                             20s);
  }

  std::optional<kavo_test::PeerOutput> run(const std::vector<std::string>& argv) const {
    return kavo_test::run_peer(argv, environment);
  }

  // Runs a CUPS tool; false (with what it said) unless it exits 0.
  ::testing::AssertionResult tool(const std::string& program, std::vector<std::string> args) const {
    const auto folder = std::filesystem::exists(cups_sbin / program) ? cups_sbin : cups_bin;
    args.insert(args.begin(), (folder / program).string());
    auto output = run(args);
    if (!output) {
      return ::testing::AssertionFailure() << program << " could not start";
    }
    if (!output->success()) {
      return ::testing::AssertionFailure() << program << " exited " << output->status << ": " << output->err;
    }
    return ::testing::AssertionSuccess();
  }

  std::string document() const { return (dir.path() / "document.txt").string(); }
  // What the scheduler logged.
  std::string error_log() const { return kavo_test::read_file(dir.path() / "log" / "error_log"); }

  // An ipptool run that fails gives an empty list, the same as an answer without the group, so
  // callers cannot tell these apart.
  std::vector<IppRecord> ask(const std::string& test, std::string_view group) const {
    // ipptool names a local socket as its host, with the slashes escaped.
    std::string host;
    for (char c : socket.string()) {
      host += c == '/' ? std::string("%2F") : std::string(1, c);
    }
    auto output = run({(cups_bin / "ipptool").string(), "-j", "ipp://" + host + "/", (dir.path() / test).string()});
    return output && output->success() ? ipp_records(output->out, group) : std::vector<IppRecord>{};
  }

  // The scheduler's queues and jobs (every job it still keeps), as the
  // printing service reports them.
  Records records() const {
    // Takes three separate queries, not one snapshot, so the queues and jobs must be at rest while
    // it runs. make_situation sees to that by stopping Archive before it adds jobs.
    Records records;
    const auto defaults = ask("default.test", "printer-attributes-tag");
    // With no default set the name is empty and matches no queue, so is_default stays false
    // throughout.
    const std::string default_name = defaults.empty() ? "" : text_of(defaults[0], "printer-name");
    for (const auto& record : ask("printers.test", "printer-attributes-tag")) {
      printing::PrintQueue queue;
      queue.name = text_of(record, "printer-name");
      const int state = number_of(record, "printer-state");
      // In IPP, 4 is processing and 5 is stopped. The remaining values become ready, and offline
      // is never produced on this side.
      queue.state = state == 5   ? printing::QueueState::paused
                    : state == 4 ? printing::QueueState::printing
                                 : printing::QueueState::ready;
      queue.accepting_jobs =
          record.contains("printer-is-accepting-jobs") && record.at("printer-is-accepting-jobs") == true;
      if (auto message = text_of(record, "printer-state-message"); !message.empty()) {
        queue.message = message;
      }
      queue.reasons = reasons_of(record, "printer-state-reasons");
      queue.is_default = queue.name == default_name;
      records.queues.push_back(std::move(queue));
    }
    for (const auto& record : ask("jobs.test", "job-attributes-tag")) {
      printing::PrintJob job;
      job.id = std::to_string(number_of(record, "job-id"));
      job.name = text_of(record, "job-name");
      job.user = text_of(record, "job-originating-user-name");
      const std::string uri = text_of(record, "job-printer-uri");
      // Keeps what follows the last slash, so a URI ending in /printers/Archive gives Archive.
      // Without a slash, npos + 1 wraps to 0 and the whole text is kept.
      job.printer = uri.substr(uri.rfind('/') + 1);
      job.reasons = reasons_of(record, "job-state-reasons");
      // Sizes come in units of 1024 bytes: the 8-byte document, counted as 1, becomes 1024. The
      // cast comes before the multiplication so that it runs in 64 bits.
      job.size_bytes = static_cast<std::uint64_t>(number_of(record, "job-k-octets")) * 1024;
      const int state = number_of(record, "job-state");
      // Maps the IPP states onto JobState by offset: 4 becomes 1, held, and 9 becomes 6,
      // completed. JobState has to keep that order. Other numbers leave the state unset.
      if (state >= 3 && state <= 9) {
        job.state = static_cast<printing::JobState>(state - 3);
      }
      records.jobs.push_back(std::move(job));
    }
    return records;
  }

private:
  // Declared before sockets, whose initialiser uses dir.path(), and so destroyed after it.
  kavo_test::TempDir dir;
  kavo_test::SocketFolder sockets{dir.path(), "run"};
  std::filesystem::path socket;
  std::vector<std::string> environment;
  pid_t daemon = -1;
};

// The same records written as the simulated device's printers section.
std::string device_of(const Records& records) {
  constexpr std::array<std::string_view, 4> queue_states = {"ready", "printing", "paused", "offline"};
  constexpr std::array<std::string_view, 8> job_states = {
      "waiting", "held", "printing", "stopped", "canceled", "failed", "completed", "unrecognised"};
  json queues = json::array();
  for (const auto& queue : records.queues) {
    json entry = {{"name", queue.name},
                  {"state", queue_states[static_cast<std::size_t>(queue.state)]},
                  {"is_default", queue.is_default},
                  {"accepting_jobs", queue.accepting_jobs},
                  {"reasons", queue.reasons}};
    if (queue.message) {
      entry["message"] = *queue.message;
    }
    queues.push_back(std::move(entry));
  }
  json jobs = json::array();
  // Ids are copied unchanged, so one id names the same job on both sides. A job without a state is
  // written as unrecognised.
  for (const auto& job : records.jobs) {
    jobs.push_back(
        {{"id", job.id},
         {"name", job.name},
         {"user", job.user},
         {"printer", job.printer},
         {"state", job_states[static_cast<std::size_t>(job.state.value_or(printing::JobState::unrecognised))]},
         {"size_bytes", job.size_bytes},
         {"reasons", job.reasons}});
  }
  return json{{"printers", {{"queues", queues}, {"jobs", jobs}}}}.dump();
}

// A failed read turns into an empty list, which then shows up as missing lines in the comparison.
Records simulated_records() {
  return {printing::queues().value_or(std::vector<printing::PrintQueue>{}),
          printing::jobs().value_or(std::vector<printing::PrintJob>{})};
}

// The scheduler hands out the ids, so jobs are found by title. Titles are unique in this setup;
// with no match the result is empty.
std::string job_named(const Records& records, std::string_view name) {
  for (const auto& job : records.jobs) {
    if (job.name == name) {
      return job.id;
    }
  }
  return "";
}

// Lists the programs this test starts; a step that uses another tool needs it added here, so that
// the test skips instead of failing where it is absent.
bool peer_installed() {
  for (const auto& tool : {cups_sbin / "cupsd",
                           cups_sbin / "lpadmin",
                           cups_sbin / "cupsenable",
                           cups_sbin / "cupsdisable",
                           cups_sbin / "cupsreject",
                           cups_bin / "lp",
                           cups_bin / "cancel",
                           cups_bin / "lpstat",
                           cups_bin / "ipptool"}) {
    if (!std::filesystem::exists(tool)) {
      return false;
    }
  }
  return true;
}

// Three queues on the null device: the default, one stopped by the user, and
// one stopped and refusing jobs that keeps a waiting, a held and a
// cancelled job.
::testing::AssertionResult make_situation(const CupsPeer& peer) {
  const std::string document = peer.document();
  // The order matters. Archive is stopped before jobs are added, or they would print to the null
  // device at once, and it rejects jobs only after the three are in, or lp would be refused.
  const std::vector<std::pair<std::string, std::vector<std::string>>> steps = {
      {"lpadmin", {"-p", "Office_Laser", "-E", "-v", "file:///dev/null", "-m", "raw"}},
      {"lpadmin", {"-p", "Home_Inkjet", "-E", "-v", "file:///dev/null", "-m", "raw"}},
      {"lpadmin", {"-p", "Archive", "-E", "-v", "file:///dev/null", "-m", "raw"}},
      {"lpadmin", {"-d", "Office_Laser"}},
      {"cupsdisable", {"-r", "Paused by the user", "Home_Inkjet"}},
      {"cupsdisable", {"Archive"}},
      {"lp", {"-d", "Archive", "-t", "report.pdf", document}},
      {"lp", {"-d", "Archive", "-t", "boarding-pass.pdf", "-H", "hold", document}},
      {"lp", {"-d", "Archive", "-t", "old-draft.pdf", document}},
      {"cupsreject", {"Archive"}},
  };
  for (const auto& [program, args] : steps) {
    if (auto done = peer.tool(program, args); !done) {
      return done;
    }
  }
  const std::string draft = job_named(peer.records(), "old-draft.pdf");
  return peer.tool("cancel", {draft});
}

TEST(PrintingCupsPeer, TheSimulatedSectionReadsAndChangesAsARealSchedulerDoes) {
  if (!peer_installed()) {
    GTEST_SKIP() << "CUPS (cups-daemon, cups-client, cups-ipp-utils) is not installed; the real scheduler is not "
                    "compared";
  }
  CupsPeer peer;
  ASSERT_TRUE(peer.start()) << "the private cupsd did not come up; it logged: " << peer.error_log();
  ASSERT_TRUE(make_situation(peer));
  const Records start = peer.records();
  ASSERT_EQ(start.queues.size(), 3U);
  ASSERT_EQ(start.jobs.size(), 3U);

  kavo_test::XdgSandbox sandbox;
  // The simulated device starts from what the real scheduler reported, not from a hand-written
  // copy.
  kavo_test::write_device(sandbox, device_of(start));
  // The situation reads alike on both sides.
  const Records simulated = simulated_records();
  EXPECT_EQ(simulated.lines(), start.lines());
  const auto queue = [](const Records& records, std::string_view name) {
    return *std::ranges::find(records.queues, name, &printing::PrintQueue::name);
  };
  // Equal lines would also result if both sides were wrong in the same way, so the expected facts
  // are checked on each side as well.
  for (const auto* side : {&start, &simulated}) {
    EXPECT_EQ(queue(*side, "Home_Inkjet").state, printing::QueueState::paused);
    EXPECT_EQ(queue(*side, "Home_Inkjet").message, "Paused by the user");
    EXPECT_TRUE(queue(*side, "Home_Inkjet").accepting_jobs);
    EXPECT_FALSE(queue(*side, "Archive").accepting_jobs);
    EXPECT_TRUE(queue(*side, "Office_Laser").is_default);
  }
  EXPECT_EQ(job_line(*std::ranges::find(start.jobs, "boarding-pass.pdf", &printing::PrintJob::name)),
            job_named(start, "boarding-pass.pdf") + " boarding-pass.pdf on Archive held");

  const std::string report = job_named(start, "report.pdf");
  const std::string held = job_named(start, "boarding-pass.pdf");
  const std::string draft = job_named(start, "old-draft.pdf");
  // One change in two forms: program and args for the real tools, simulated for the call under
  // test. refused says that both must turn it down.
  struct Step {
    std::string name;
    std::string program;
    std::vector<std::string> args;
    std::function<printing::Result()> simulated;
    bool refused = false;
  };
  // Each step starts from where the one before left both sides.
  const std::vector<Step> steps = {
      {"the default moves", "lpadmin", {"-d", "Home_Inkjet"}, [] { return printing::set_default("Home_Inkjet"); }},
      {"pausing leaves the queue accepting jobs",
       "cupsdisable",
       {"Office_Laser"},
       [] { return printing::set_enabled("Office_Laser", false); }},
      {"resuming clears the pause and its message",
       "cupsenable",
       {"Home_Inkjet"},
       [] { return printing::set_enabled("Home_Inkjet", true); }},
      {"a waiting job is cancelled", "cancel", {report}, [&] { return printing::cancel_job(report); }},
      {"a cancelled job is not cancelled again",
       "cancel",
       {report},
       [&] { return printing::cancel_job(report); },
       true},
      {"a held job is not retried",
       "lp",
       {"-i", held, "-H", "restart"},
       [&] { return printing::retry_job(held); },
       true},
      {"a cancelled job waits again", "lp", {"-i", draft, "-H", "restart"}, [&] { return printing::retry_job(draft); }},
      {"a waiting job is not retried",
       "lp",
       {"-i", draft, "-H", "restart"},
       [&] { return printing::retry_job(draft); },
       true},
      {"a held job is cancelled", "cancel", {held}, [&] { return printing::cancel_job(held); }},
      {"removing the default leaves no default",
       "lpadmin",
       {"-x", "Home_Inkjet"},
       [] { return printing::remove_queue("Home_Inkjet"); }},
  };
  // The later steps rely on earlier ones. report is waiting, is cancelled, and a second cancel is
  // refused; draft starts cancelled, waits again after a restart, and a second restart is refused.
  for (const auto& step : steps) {
    const bool real_done = peer.tool(step.program, step.args);
    const auto simulated_done = step.simulated();
    EXPECT_EQ(real_done, !step.refused) << step.name;
    EXPECT_EQ(simulated_done.has_value(), !step.refused) << step.name;
    // Also compared after a refused step, so a side that changed something while refusing shows up
    // as a difference.
    EXPECT_EQ(simulated_records().lines(), peer.records().lines()) << step.name;
  }
  // Checked against fixed facts: Home_Inkjet had become the default and was then removed, and
  // Office_Laser was paused in the second step without losing its accepting state.
  const Records end = peer.records();
  EXPECT_TRUE(std::ranges::none_of(end.queues, &printing::PrintQueue::is_default));
  EXPECT_EQ(queue(end, "Office_Laser").state, printing::QueueState::paused);
  EXPECT_TRUE(queue(end, "Office_Laser").accepting_jobs);
}

} // namespace
} // namespace cups_peer
