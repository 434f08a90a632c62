// The simulated-tools program as the platform reaches it: through
// bounded_command, with decoys of the system tools first on PATH. A decoy only
// records that it ran; no host tool is ever given a chance to run.

#include <bounded_command/bounded_command.hpp>
#include <bounded_command/system_tools.hpp>
#include <sim/device_store.hpp>
#include <sim_tools/tools.hpp>

#include <kavo_test/decoy_tools.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using sim::Json;

namespace {

constexpr std::size_t cap = bounded_command::default_output_cap;

// Gives updates.timer a known state and scripts a failure for is-active alone, so one document
// yields both a normal answer and a tool error for the same unit.
Json tools_fixture() {
  auto document = sim::default_document();
  document["systemd"]["units"]["updates.timer"] = {{"unit_file_state", "enabled"}, {"active_state", "active"}};
  document["faults"]["systemd.is-active"] = "Failed to connect to bus: No such file or directory";
  return document;
}

// Puts the device document on disk before each test, because the tools started through
// bounded_command share no objects with the test and must find it by themselves. Members are
// constructed before the constructor body runs, so sandbox.state is already known when
// device_file() is first used.
class SimToolsProgram : public ::testing::Test {
protected:
  SimToolsProgram() { kavo_test::write_file(device_file(), tools_fixture().dump(2)); }

  // The destructor body runs before the members are destroyed, so the decoys' marker can still be
  // inspected here. It covers each test of the fixture, which is why the tests do not look for the
  // marker themselves. EXPECT is needed because googletest's ASSERT macros cannot be used in a
  // destructor.
  ~SimToolsProgram() override {
    EXPECT_FALSE(std::filesystem::exists(decoys.marker())) << "a decoy ran: " << kavo_test::read_file(decoys.marker());
  }

  std::filesystem::path device_file() const { return sandbox.state / "kavo" / "device.json"; }
  // Parses the file afresh on each call, so it shows what a tool really saved and not a copy held
  // by this process.
  Json device() const { return Json::parse(kavo_test::read_file(device_file())); }

  kavo_test::XdgSandbox sandbox;
  // The simulated-tools program has a decoy as well, so looking it up through PATH would also be
  // caught.
  kavo_test::DecoyTools decoys{"systemctl", "pkexec", "bootc", "kavo-sim-tools", "kavo-home-peer-control"};
};

} // namespace

TEST_F(SimToolsProgram, ToolNamesReachTheSimulatedToolsNotThePath) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  // A bare name and a full path must give the same answer, and pkexec must hand its arguments on
  // to the inner tool. Status 127 with a message stands for a request the device does not answer,
  // while the scripted is-active fault gives status 1.
  std::vector<Case> cases = {
      {"systemctl", {"is-enabled", "updates.timer"}, 0, "enabled\n", ""},
      {"/usr/bin/systemctl", {"is-enabled", "updates.timer"}, 0, "enabled\n", ""},
      {"systemctl", {"is-active", "updates.timer"}, 1, "", "Failed to connect to bus: No such file or directory\n"},
      {"pkexec", {"systemctl", "is-enabled", "updates.timer"}, 0, "enabled\n", ""},
      {"pkexec",
       {"/usr/bin/kavo-relay-admin", "home-peer-retry-removals"},
       127,
       "",
       "kavo-relay-admin: the simulated device does not answer \"kavo-relay-admin home-peer-retry-removals\"\n"},
      {"bootc", {"upgrade"}, 127, "", "bootc: the simulated device does not answer \"upgrade\"\n"},
  };
  for (const auto& c : cases) {
    auto output = bounded_command::run(c.program, c.args, "{\"request\": 1}", cap, 10s);
    // A tool that exits with a non-zero status still counts as a completed run, so the rows
    // expecting 1 or 127 pass this check too. The error side is left for runs that gave no output
    // at all.
    ASSERT_TRUE(output) << c.program << ": " << output.error().display();
    EXPECT_EQ(output->status, c.status) << c.program << " " << c.args[0];
    EXPECT_EQ(output->stdout_bytes, c.out) << c.program << " " << c.args[0];
    EXPECT_EQ(output->stderr_bytes, c.err) << c.program << " " << c.args[0];
  }
}

TEST_F(SimToolsProgram, AToolChangesTheSameDeviceDocument) {
  auto output =
      bounded_command::run("pkexec", {"systemctl", "disable", "--now", "updates.timer"}, std::nullopt, cap, 10s);
  ASSERT_TRUE(output) << output.error().display();
  EXPECT_EQ(output->status, 0) << output->stderr_bytes;
  // The --now flag must change both fields: the unit goes from enabled and active to disabled and
  // inactive. Comparing the whole unit also catches a stray extra key.
  EXPECT_EQ(device()["systemd"]["units"]["updates.timer"],
            (Json{{"unit_file_state", "disabled"}, {"active_state", "inactive"}}));

  // The file was checked directly above; this read goes through the program's own store, which
  // must notice a change saved by a tool run. The scripted fault is keyed systemd.is-active, so it
  // does not hit an is-enabled read.
  auto seen = sim::device().read("systemd", "is-enabled");
  ASSERT_TRUE(seen) << seen.error();
  EXPECT_EQ(seen->at("units").at("updates.timer").at("unit_file_state"), "disabled");
}

TEST_F(SimToolsProgram, ARunThatChangesNothingLeavesTheDocumentAndIsLogged) {
  const auto before = kavo_test::read_file(device_file());
  // Two identical runs show that the log keeps repeats as separate entries and does not merge
  // them.
  for (int i = 0; i < 2; ++i) {
    auto output = bounded_command::run("systemctl", {"is-enabled", "updates.timer"}, std::nullopt, cap, 10s);
    ASSERT_TRUE(output) << output.error().display();
    EXPECT_EQ(output->status, 0) << output->stderr_bytes;
  }
  // Compares raw bytes, not parsed JSON, so a rewrite with equal content but other formatting
  // would fail as well. The log therefore has to be kept outside this document.
  EXPECT_EQ(kavo_test::read_file(device_file()), before) << "readers need not parse the document again";
  const Json run = {{"program", "systemctl"}, {"args", {"is-enabled", "updates.timer"}}};
  EXPECT_EQ(sim::tools::command_log(sim::device()), Json::array({run, run}));
}

TEST_F(SimToolsProgram, StartedWithoutWaitingTheToolIsPolledToItsEnd) {
  auto command = bounded_command::spawn_prepared(
      "pkexec", {"/usr/libexec/kavo-home-peer-control", "apply"}, "{\"role\": \"server\"}", cap, 120s);
  ASSERT_TRUE(command) << command.error().display();
  // Three outcomes are packed in here: an error, an empty optional while the tool still runs, and
  // an Output once it has ended.
  std::expected<std::optional<bounded_command::Output>, bounded_command::Error> polled;
  // The test's own limit of 10 seconds is far below the 120 seconds given to the command, so a
  // tool that hangs fails the test early.
  auto until = std::chrono::steady_clock::now() + 10s;
  do {
    polled = command->try_wait();
    std::this_thread::sleep_for(5ms);
  } while (polled && !*polled && std::chrono::steady_clock::now() < until);
  // Both layers are checked: the loop also stops on an error or at the deadline, and in neither
  // case is there an Output to dereference below.
  ASSERT_TRUE(polled && *polled);
  // The request lacks the apply's keys.
  EXPECT_EQ((*polled)->status, 2);
}

// Here run() itself returns an error, unlike the requests above that come back with status 127.
// The bare name kavo-sim-tools is refused too, although ShowsTheDevice runs that program by its
// full path.
TEST_F(SimToolsProgram, NamesTheDeviceDoesNotKnowFailWithoutRunning) {
  for (const auto* program : {"kavo-sim-tools", "sh", "useradd"}) {
    auto output = bounded_command::run(program, {"-c", "true"}, std::nullopt, cap, 10s);
    ASSERT_FALSE(output) << program;
    EXPECT_EQ(output.error().kind, bounded_command::ErrorKind::unknown_tool);
    EXPECT_EQ(output.error().display(), "\"" + std::string(program) + "\" is not a tool of this device");
  }
}

TEST_F(SimToolsProgram, ShowsTheDevice) {
  auto program = bounded_command::sim_tools_path();
  ASSERT_TRUE(program) << program.error().display();
  auto path = bounded_command::run(program->string(), {"device", "path"}, std::nullopt, cap, 10s);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->stdout_bytes, device_file().string() + "\n");

  auto time = bounded_command::run(program->string(), {"device", "show", "time"}, std::nullopt, cap, 10s);
  ASSERT_TRUE(time);
  // The fixture is built anew for this comparison, so it holds as long as the default document
  // gives the same time section on each call.
  EXPECT_EQ(Json::parse(time->stdout_bytes), tools_fixture()["time"]);
}

TEST_F(SimToolsProgram, AChangeToAMalformedDeviceFailsAndLeavesTheDocument) {
  // The text stops after a comma with the outer object still open, so it cannot be parsed.
  const std::string broken = R"({"systemd": {"units": {}},)";
  kavo_test::write_file(device_file(), broken);
  auto output =
      bounded_command::run("systemctl", {"disable", "bootc-fetch-apply-updates.timer"}, std::nullopt, cap, 10s);
  ASSERT_TRUE(output) << output.error().display();
  EXPECT_NE(output->status, 0);
  EXPECT_NE(output->stderr_bytes.find(device_file().string()), std::string::npos) << output->stderr_bytes;
  // A change must not treat an unreadable document as an empty one and save over it; the broken
  // text stays for someone to inspect. The message above has to name the file so that it can be
  // found.
  EXPECT_EQ(kavo_test::read_file(device_file()), broken);
}

// With no state or home folder in the environment, the document has to land under TMPDIR in a
// folder named after the user id: for uid 1000, kavo-device-1000/device.json. A path that differed
// between runs would lose the first run's change before the second could read it.
TEST_F(SimToolsProgram, WithoutAStateFolderEveryRunSharesOneDevice) {
  kavo_test::TempDir temp;
  kavo_test::ScopedEnv tmpdir("TMPDIR", temp.path().string());
  kavo_test::ScopedEnv state("XDG_STATE_HOME", std::nullopt);
  kavo_test::ScopedEnv home("HOME", std::nullopt);
  kavo_test::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);

  auto disabled =
      bounded_command::run("systemctl", {"disable", "bootc-fetch-apply-updates.timer"}, std::nullopt, cap, 10s);
  ASSERT_TRUE(disabled) << disabled.error().display();
  EXPECT_EQ(disabled->status, 0) << disabled->stderr_bytes;
  // The answer is taken from standard output; the status is not checked, since is-enabled reports
  // a disabled unit with a non-zero status.
  auto seen =
      bounded_command::run("systemctl", {"is-enabled", "bootc-fetch-apply-updates.timer"}, std::nullopt, cap, 10s);
  ASSERT_TRUE(seen) << seen.error().display();
  EXPECT_EQ(seen->stdout_bytes, "disabled\n");

  // The program finds the same document.
  auto in_program = sim::device().read("systemd", "is-enabled");
  ASSERT_TRUE(in_program) << in_program.error();
  EXPECT_EQ(in_program->at("units").at("bootc-fetch-apply-updates.timer").at("unit_file_state"), "disabled");
  EXPECT_EQ(sim::device_path(), temp / ("kavo-device-" + std::to_string(::getuid())) / "device.json");
}
