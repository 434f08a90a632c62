#pragma once
// kavo-settings started headless in a sandbox with a fixture device, and
// kavo-settings-ctl to drive it as an agent would.

#include <bounded_command/bounded_command.hpp>
#include <kavo_test/agent_socket.hpp>
#include <kavo_test/device.hpp>
#include <kavo_test/source_dir.hpp>
#include <kavo_test/temp_dir.hpp>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace settings_e2e {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

constexpr auto start_limit = 120s;

// Sections of the built-in simulated device, as its source folder keeps them.
inline Json default_device_sections(const std::vector<std::string>& names) {
  Json sections = Json::object();
  for (const auto& name : names) {
    sections[name] =
        Json::parse(kavo_test::read_file(kavo_test::source_path("platform/sim/default_device/" + name + ".json")));
  }
  return sections;
}

struct Ctl {
  int status = -1;
  std::string out;
  Json json() const { return Json::parse(out, nullptr, false); }
};

// Where the program's agent socket is.
enum class SocketPlace {
  // A folder of its own, named by KAVO_SETTINGS_SOCKET.
  own_folder,
  // The runtime folder's "kavo-settings/agent.sock", with the runtime
  // folder too deep for the socket's path to fit a socket address.
  deep_runtime_folder,
};

class RunningSettings {
public:
  // `sections` join the fixture device, in place of its own of the same name;
  // `config_files` (paths below the configuration folder "kavo") are written
  // before the program starts, and then `prepare` runs.
  explicit RunningSettings(const Json& sections = Json::object(),
                           const std::map<std::string, std::string>& config_files = {},
                           const std::function<void(const RunningSettings&)>& prepare = {},
                           SocketPlace place = SocketPlace::own_folder)
      : runtime(place == SocketPlace::own_folder ? sandbox.dir.path() / "runtime"
                                                 : sandbox.dir.path() / "runtime" / std::string(110, 'r')),
        socket(place == SocketPlace::own_folder ? sandbox.dir.path() / "sock" / "agent.sock"
                                                : runtime / "kavo-settings" / "agent.sock"),
        runtime_env("XDG_RUNTIME_DIR", runtime.string()),
        socket_env("KAVO_SETTINGS_SOCKET",
                   place == SocketPlace::own_folder ? std::optional(socket.string()) : std::nullopt),
        headless_env("KAVO_UI_HEADLESS", "1") {
    std::filesystem::create_directories(runtime);
    std::filesystem::create_directories(socket.parent_path());
    ::chmod(socket.parent_path().c_str(), 0700);
    write_fixture_device(sections);
    for (const auto& [path, text] : config_files) {
      kavo_test::write_file(config_file(path), text);
    }
    if (prepare) {
      prepare(*this);
    }
    // The dynamic loader names every library the program loads: the program
    // is not dumpable, so its /proc maps are closed to the test.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      environment.emplace_back(*entry);
    }
    environment.emplace_back("LD_DEBUG=files");
    environment.push_back("LD_DEBUG_OUTPUT=" + loader_log_base().string());
    std::vector<char*> envp;
    for (auto& entry : environment) {
      envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const std::string log = log_path().string();
    child = ::fork();
    if (child == 0) {
      int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (log_fd >= 0) {
        ::dup2(log_fd, STDERR_FILENO);
      }
      char* const argv[] = {const_cast<char*>(KAVO_SETTINGS_BIN), nullptr};
      ::execve(KAVO_SETTINGS_BIN, argv, envp.data());
      ::_exit(127);
    }
  }

  ~RunningSettings() {
    if (child > 0) {
      ::kill(child, SIGTERM);
      ::waitpid(child, nullptr, 0);
    }
  }

  // Asks the program to end as a service manager does (SIGTERM) and waits
  // until it has; its wait status.
  int terminate() {
    int status = -1;
    if (child > 0) {
      ::kill(child, SIGTERM);
      ::waitpid(child, &status, 0);
      child = -1;
    }
    return status;
  }

  // Waits until the window serves its socket (the first start of a sanitized
  // build may take a while on a busy machine); a program that ended, or that
  // said it runs without its socket, is not waited for. Fails with what the
  // program said.
  ::testing::AssertionResult serving() {
    auto until = std::chrono::steady_clock::now() + start_limit;
    while (std::chrono::steady_clock::now() < until) {
      if (ctl({"state"}).status == 0) {
        return ::testing::AssertionSuccess();
      }
      int status = 0;
      if (child <= 0 || ::waitpid(child, &status, WNOHANG) == child) {
        child = -1;
        return ::testing::AssertionFailure() << "the program ended; it said: " << log();
      }
      if (kavo_test::said_socket_not_opened(log())) {
        return ::testing::AssertionFailure() << "the program runs without its socket; it said: " << log();
      }
      std::this_thread::sleep_for(100ms);
    }
    return ::testing::AssertionFailure() << "no answer on " << socket << " within " << start_limit.count()
                                         << " s; the program said: " << log();
  }

  Ctl ctl(const std::vector<std::string>& args) const {
    auto ran = bounded_command::run(KAVO_SETTINGS_CTL_BIN, args, std::nullopt, 1 << 24, 120s);
    if (!ran) {
      return Ctl{-1, ran.error().display()};
    }
    return Ctl{ran->status, ran->stdout_bytes};
  }

  // Sends bytes as they are and reads `answers` lines back.
  std::vector<std::string> raw(const std::string& bytes, std::size_t answers) const {
    return kavo_test::agent_exchange(socket, bytes, answers);
  }

  // One request over the socket from the test process, for a test that asks
  // so often that a client program per question would be most of its time;
  // null when nothing came back.
  Json ask(const Json& request) const {
    auto lines = raw(request.dump() + "\n", 1);
    return lines.empty() ? Json() : Json::parse(lines.front(), nullptr, false);
  }

  // An invocation polled until it ends, as the client program does: the
  // last answer (its "outcome" once done), or the refusal.
  Json invoke(const std::string& resource, const std::string& action, const Json& args = Json::object()) const {
    Json answer = ask({{"op", "invoke"}, {"resource", resource}, {"action", action}, {"args", args}});
    for (auto until = std::chrono::steady_clock::now() + start_limit; answer.is_object() && !answer.contains("error") &&
                                                                      answer["done"] != true &&
                                                                      std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(20ms);
      answer = ask({{"op", "poll"}, {"ticket", answer["ticket"]}, {"cancel", false}});
    }
    return answer;
  }

  // The agent socket the program serves.
  const std::filesystem::path& socket_file() const { return socket; }

  // A file beside the device document.
  std::filesystem::path state_file(const std::string& name) const {
    return kavo_test::device_file(sandbox).parent_path() / name;
  }
  // A file below the user's data folder "kavo".
  std::filesystem::path data_file(const std::string& path) const { return sandbox.data / "kavo" / path; }
  // A file below the configuration folder "kavo".
  std::filesystem::path config_file(const std::string& path) const { return sandbox.config / "kavo" / path; }
  // What the dynamic loader said of the libraries the running program
  // loaded so far, at its start and since.
  std::string loaded_libraries() const {
    std::error_code ec;
    const std::filesystem::path file = loader_log_base().string() + "." + std::to_string(child);
    return std::filesystem::exists(file, ec) ? kavo_test::read_file(file) : std::string();
  }
  // What the program wrote to its standard error so far.
  std::string log() const { return kavo_test::read_file(log_path()); }

  std::string settings_json() const {
    std::ifstream in(sandbox.config / "kavo" / "settings.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  Json device() const { return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox))); }
  // Changes the device document while the program runs; it is replaced
  // whole, so no tool reads half of it.
  void edit_device(const std::function<void(Json&)>& change) const {
    Json changed = device();
    change(changed);
    const auto file = kavo_test::device_file(sandbox);
    const auto written = file.parent_path() / "device.json.edit";
    kavo_test::write_file(written, changed.dump(2));
    std::filesystem::rename(written, file);
  }
  // Every run of the device's tools, {"program", "args"}.
  Json command_log() const {
    std::error_code ec;
    const auto file = kavo_test::command_log_file(sandbox);
    return std::filesystem::exists(file, ec) ? Json::parse(kavo_test::read_file(file)) : Json::array();
  }
  // Where the device keeps one of its system files.
  std::filesystem::path system_file(const std::string& path) const {
    return kavo_test::device_file(sandbox).parent_path() / "system" / path.substr(1);
  }

private:
  std::filesystem::path log_path() const { return sandbox.dir.path() / "stderr.log"; }
  // The loader adds each process's id to it.
  std::filesystem::path loader_log_base() const { return sandbox.dir.path() / "loader.log"; }

  void write_fixture_device(const Json& sections) {
    auto zoneinfo = sandbox.dir.path() / "zoneinfo";
    std::filesystem::create_directories(zoneinfo);
    kavo_test::write_file(zoneinfo / "zone1970.tab",
                          "# fixture\nNL\t+5222+00454\tEurope/Amsterdam\nDE\t+5230+01322\tEurope/Berlin\n");
    Json device;
    device["time"] = {{"available", true},
                      {"timezone", "Europe/Amsterdam"},
                      {"ntp", true},
                      {"synchronized", true},
                      {"source", "pool.ntp.org"},
                      {"zoneinfo", zoneinfo.string()}};
    for (const auto& [name, section] : sections.items()) {
      device[name] = section;
    }
    kavo_test::write_device(sandbox, device.dump(2));
  }

  kavo_test::XdgSandbox sandbox;
  std::filesystem::path runtime;
  std::filesystem::path socket;
  kavo_test::ScopedEnv runtime_env;
  kavo_test::ScopedEnv socket_env;
  kavo_test::ScopedEnv headless_env;
  pid_t child = -1;
};

} // namespace settings_e2e
