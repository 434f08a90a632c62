#pragma once
// A simulated device in a temporary state folder, for tests that run the
// update system's commands: its document read and changed as JSON.

#include <os_actions/time.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>

#include <nlohmann/json.hpp>

#include <functional>

namespace kavo_test {

using Json = nlohmann::ordered_json;

class UpdateDevice {
public:
  // The device starts as the built-in one, which any platform call creates.
  UpdateDevice() { (void)os_actions::time::get_ntp(); }

  std::filesystem::path file() const { return device_file(sandbox); }
  Json document() const { return Json::parse(read_file(file())); }
  void edit(const std::function<void(Json&)>& change) {
    auto changed = document();
    change(changed);
    write_file(file(), changed.dump(2));
  }
  Json updates() const { return document()["updates"]; }

  // Each logged run as one line: the program and its arguments.
  std::vector<std::string> command_log() const {
    std::vector<std::string> runs;
    for (const auto& run : log()) {
      std::string line = run["program"].get<std::string>();
      for (const auto& arg : run["args"]) {
        line += " " + arg.get<std::string>();
      }
      runs.push_back(line);
    }
    return runs;
  }
  // Every logged run, {"program", "args"}.
  Json log() const {
    std::error_code ec;
    return std::filesystem::exists(command_log_file(sandbox), ec) ? Json::parse(read_file(command_log_file(sandbox)))
                                                                  : Json::array();
  }
  void clear_command_log() { write_file(command_log_file(sandbox), "[]"); }
  void fault(const std::string& name, const std::string& text) {
    edit([&](Json& d) { d["faults"][name] = text; });
  }

  XdgSandbox sandbox;
};

} // namespace kavo_test
