// wpctl as the Sound pane reads it, against a real PipeWire and WirePlumber
// that the test starts in a private folder with three virtual nodes, and
// against the simulated tool on a device with the same nodes. The real wpctl
// is run by the test itself; the program's own runs of "wpctl" always reach
// the simulated device.

#include "panes/audio/audio_tool.hpp"

#include <kavo_test/device.hpp>
#include <kavo_test/peer_process.hpp>
#include <kavo_test/socket_folder.hpp>
#include <kavo_test/temp_dir.hpp>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
    runtime = runtime_folder.path();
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
    kavo_test::stop_peer(wireplumber_group);
    kavo_test::stop_peer(pipewire_pid);
  }

  // Starts both and waits (bounded) until the listing marks the defaults.
  bool start() {
    pipewire_pid = kavo_test::spawn_peer({pipewire_bin.string()}, environment);
    if (!kavo_test::wait_until_ready([&] { return std::filesystem::exists(runtime / "pipewire-0"); }, 5s)) {
      return false;
    }
    wireplumber_group =
        kavo_test::spawn_peer({dbus_run_session_bin.string(), "--", wireplumber_bin.string()}, environment);
    return kavo_test::wait_until_ready(
        [&] {
          auto listing = wpctl({"status"});
          return listing && listing->find("Test Virtual Source") != std::string::npos &&
                 listing->find("*") != std::string::npos;
        },
        5s);
  }

  // The real wpctl's standard output; none when it did not exit 0 in time.
  std::optional<std::string> wpctl(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {wpctl_bin.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto output = kavo_test::run_peer(argv, environment, 5s);
    return output && output->success() ? std::optional(std::move(output->out)) : std::nullopt;
  }

private:
  kavo_test::TempDir dir;
  kavo_test::SocketFolder runtime_folder{dir.path(), "runtime"};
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
