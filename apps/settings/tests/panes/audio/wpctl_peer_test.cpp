// wpctl as the Sound pane reads it, against a real PipeWire and WirePlumber
// that the test starts in a private folder with three virtual nodes, and
// against the simulated tool on a device with the same nodes. The real wpctl
// is run by the test itself; the program's own runs of "wpctl" always reach
// the simulated device.

#include "panes/audio/audio_tool.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace settings::panes {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path pipewire_bin = "/usr/bin/pipewire";
const std::filesystem::path wireplumber_bin = "/usr/bin/wireplumber";
const std::filesystem::path wpctl_bin = "/usr/bin/wpctl";
const std::filesystem::path dbus_run_session_bin = "/usr/bin/dbus-run-session";

constexpr std::string_view nodes_conf = R"(context.objects = [
  { factory = adapter args = { factory.name = support.null-audio-sink node.name = "kavo-test-stereo"
      node.description = "Test Stereo Sink" media.class = Audio/Sink audio.position = [ FL FR ]
      priority.session = 2000 monitor.channel-volumes = true } }
  { factory = adapter args = { factory.name = support.null-audio-sink node.name = "kavo-test-mono"
      node.description = "Test Mono Sink" media.class = Audio/Sink audio.position = [ MONO ]
      priority.session = 1000 monitor.channel-volumes = true } }
  { factory = adapter args = { factory.name = support.null-audio-sink node.name = "kavo-test-source"
      node.description = "Test Virtual Source" media.class = Audio/Source/Virtual audio.position = [ FL FR ]
      priority.session = 3000 } }
]
)";

// A private PipeWire with WirePlumber on a session bus of its own. Both are
// ended by their process ids when the peer goes, and waited for.
class AudioPeer {
public:
  AudioPeer() {
    runtime = dir.path() / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    const auto config = dir.path() / "config";
    kavo_test::write_file(config / "pipewire" / "pipewire.conf.d" / "90-test-nodes.conf", std::string(nodes_conf));
    // No real sound card, camera or Bluetooth device may join the graph.
    kavo_test::write_file(config / "wireplumber" / "main.lua.d" / "51-test.lua",
                          "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\n"
                          "libcamera_monitor.enabled = false\n");
    kavo_test::write_file(config / "wireplumber" / "bluetooth.lua.d" / "51-test.lua",
                          "bluez_monitor.enabled = false\n");
    for (const auto* name : {"state", "data", "home"}) {
      std::filesystem::create_directories(dir.path() / name);
    }
    environment = {"XDG_RUNTIME_DIR=" + runtime.string(),
                   "PIPEWIRE_RUNTIME_DIR=" + runtime.string(),
                   "XDG_CONFIG_HOME=" + config.string(),
                   "XDG_STATE_HOME=" + (dir.path() / "state").string(),
                   "XDG_DATA_HOME=" + (dir.path() / "data").string(),
                   "HOME=" + (dir.path() / "home").string(),
                   "PATH=/usr/bin:/bin"};
  }

  ~AudioPeer() {
    // WirePlumber runs under dbus-run-session in a process group of its own.
    for (pid_t group : {wireplumber_group, pipewire_pid}) {
      if (group > 0) {
        ::kill(-group, SIGTERM);
        ::waitpid(group, nullptr, 0);
      }
    }
  }

  // Starts both and waits (bounded) until the listing marks the defaults.
  bool start() {
    pipewire_pid = spawn({pipewire_bin.string()});
    if (!wait_until([&] { return std::filesystem::exists(runtime / "pipewire-0"); })) {
      return false;
    }
    wireplumber_group = spawn({dbus_run_session_bin.string(), "--", wireplumber_bin.string()});
    return wait_until([&] {
      auto listing = wpctl({"status"});
      return listing && listing->find("Test Virtual Source") != std::string::npos &&
             listing->find("*") != std::string::npos;
    });
  }

  // The real wpctl's standard output; none when it did not exit 0 in time.
  std::optional<std::string> wpctl(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {wpctl_bin.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
      return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const pid_t pid = spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{out[0], POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) {
        continue;
      }
      char buffer[4096];
      const auto got = ::read(out[0], buffer, sizeof buffer);
      if (got <= 0) {
        break;
      }
      text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    if (pid <= 0) {
      return std::nullopt;
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::optional(text) : std::nullopt;
  }

private:
  pid_t spawn(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions = nullptr) const {
    std::vector<char*> args;
    for (const auto& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const auto& entry : environment) {
      env.push_back(const_cast<char*>(entry.c_str()));
    }
    env.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0].c_str(), actions, &attributes, args.data(), env.data()) != 0) {
      pid = -1;
    }
    posix_spawnattr_destroy(&attributes);
    return pid;
  }

  template <class Ready> static bool wait_until(Ready ready) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (ready()) {
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  kavo_test::TempDir dir;
  std::filesystem::path runtime;
  std::vector<std::string> environment;
  pid_t pipewire_pid = -1;
  pid_t wireplumber_group = -1;
};

TEST(WpctlPeer, TheRealListingAndTheSimulatedOneReadAlike) {
  for (const auto& binary : {pipewire_bin, wireplumber_bin, wpctl_bin, dbus_run_session_bin}) {
    if (!std::filesystem::exists(binary)) {
      GTEST_SKIP() << binary << " is not installed";
    }
  }
  AudioPeer peer;
  ASSERT_TRUE(peer.start()) << "PipeWire and WirePlumber did not come up";
  auto listing = peer.wpctl({"status"});
  ASSERT_TRUE(listing);
  const AudioDeviceLists real = parse_wpctl_status(*listing);
  ASSERT_EQ(real.outputs.size(), 2U) << *listing;
  ASSERT_EQ(real.inputs.size(), 1U) << *listing;
  EXPECT_EQ(real.outputs[0].name, "Test Stereo Sink");
  EXPECT_TRUE(real.outputs[0].is_default);
  EXPECT_EQ(real.outputs[1].name, "Test Mono Sink");
  EXPECT_FALSE(real.outputs[1].is_default);
  EXPECT_EQ(real.inputs[0].name, "Test Virtual Source");
  EXPECT_TRUE(real.inputs[0].is_default);

  auto level = peer.wpctl({"get-volume", "@DEFAULT_AUDIO_SOURCE@"});
  ASSERT_TRUE(level);
  EXPECT_TRUE(level->starts_with("Volume: ")) << *level;
  const float read = parse_wpctl_volume(*level);
  EXPECT_GE(read, 0.0F);
  EXPECT_LE(read, 1.0F);

  // The simulated tool on a device with the same three nodes.
  kavo_test::XdgSandbox sandbox;
  auto node = [](const AudioDeviceEntry& entry, int channels) {
    return nlohmann::ordered_json{
        {"id", entry.id}, {"description", entry.name}, {"channels", channels}, {"is_default", entry.is_default}};
  };
  kavo_test::write_device(sandbox,
                          nlohmann::ordered_json{{"audio",
                                                  {{"sinks", {node(real.outputs[0], 2), node(real.outputs[1], 1)}},
                                                   {"sources", {node(real.inputs[0], 2)}}}}}
                              .dump());
  EXPECT_EQ(read_wpctl_device_lists(), real);
}

} // namespace
} // namespace settings::panes
