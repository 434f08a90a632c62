// kavo-settings started headless in a sandbox with a fixture device, driven
// with kavo-settings-ctl over its agent socket as an agent would drive it.

#include "running_settings.hpp"

#include <kavo_test/source_dir.hpp>
#include <unix_socket/socket_address.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace settings_e2e;

TEST(AgentBridgeEndToEnd, PublishesTheTreeAndRefusesAnUnknownId) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());

  auto tree = settings.ctl({"tree"});
  ASSERT_EQ(tree.status, 0) << tree.out;
  // The ctl prints JSON on its standard output; status 0 is asserted first, so a failed run shows
  // its output instead of a parse error.
  EXPECT_EQ(tree.json()["id"], "settings.root");
  EXPECT_EQ(tree.json()["children"].size(), 22U);

  auto missing = settings.ctl({"tree", "settings.section:nowhere"});
  // Status 1 means that Settings answered and refused. Usage and connection errors give 2, so the
  // two cannot be confused here.
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.json().contains("error"));
}

TEST(AgentBridgeEndToEnd, OpenSwitchesTheWindowToTheSection) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());
  auto open = settings.ctl({"invoke", "settings.section:bluetooth", "open"});
  EXPECT_EQ(open.status, 0) << open.out;
  EXPECT_EQ(open.json()["outcome"], "completed");
  // An operation is written as its kind, a colon and the payload as JSON, which is why the section
  // name keeps its quotation marks.
  EXPECT_EQ(open.json()["operation"], "settings.open-pane:\"bluetooth\"");
  auto state = settings.ctl({"state"});
  EXPECT_EQ(state.json()["section"], "bluetooth") << state.out;
}

TEST(AgentBridgeEndToEnd, AThemeChosenByAnAgentIsStoredAndShown) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());
  auto set = settings.ctl({"invoke", "settings.section:appearance", "theme", R"({"choice":"Light"})"});
  EXPECT_EQ(set.status, 0) << set.out;
  EXPECT_EQ(set.json()["outcome"], "completed") << set.out;
  auto state = settings.ctl({"state"});
  EXPECT_EQ(state.json()["section"], "appearance") << state.out;
  // With the last argument false, parse does not throw on malformed text. The value is not const,
  // so a missing key in a parsed object reads as null and fails the comparison below.
  auto stored = Json::parse(settings.settings_json(), nullptr, false);
  EXPECT_EQ(stored["appearance"]["theme"], "Light") << settings.settings_json();
}

// Ending the program right after an agent's change: the window goes, and the
// change it took is on disk once the program has ended, which it does as a
// close, with status 0.
TEST(AgentBridgeEndToEnd, AChangeTakenJustBeforeSigtermIsStoredWhenTheProgramHasEnded) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());
  // Asked over the socket instead of through the ctl: the test needs only the ticket, which shows
  // that the change was taken, and goes on to SIGTERM without looking at the outcome.
  auto ticket = settings.ask(Json::parse(
      R"({"op":"invoke","resource":"settings.section:appearance","action":"theme","args":{"choice":"Light"}})"));
  ASSERT_TRUE(ticket.contains("ticket")) << ticket.dump();
  const int status = settings.terminate();
  // The status is the raw wait status. WEXITSTATUS means something only if the program exited by
  // itself, so a death by the signal has to show here first.
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  auto stored = Json::parse(settings.settings_json(), nullptr, false);
  EXPECT_EQ(stored["appearance"]["theme"], "Light") << settings.settings_json();
}

// A folder stands where settings.json would be written: the agent is told
// the theme was not saved and why.
TEST(AgentBridgeEndToEnd, AThemeThatCannotBeSavedFailsWithTheReason) {
  RunningSettings settings(
      {}, {}, [](const RunningSettings& s) { std::filesystem::create_directories(s.config_file("settings.json")); });
  ASSERT_TRUE(settings.serving());
  auto set = settings.ctl({"invoke", "settings.section:appearance", "theme", R"({"choice":"Light"})"});
  // The request was valid and was taken, so the answer has an outcome and a message, not the bare
  // "error" of a refused request; the exit status is 1 for both.
  EXPECT_EQ(set.status, 1) << set.out;
  EXPECT_EQ(set.json()["outcome"], "failed") << set.out;
  // The save already fails in reading what stands at the path, hence "could not read" inside a
  // message about saving.
  EXPECT_EQ(set.json()["message"],
            "The setting could not be saved: could not read " + settings.config_file("settings.json").string() +
                ": it is a folder, not a file")
      << set.out;
  EXPECT_TRUE(std::filesystem::is_directory(settings.config_file("settings.json"))) << "nothing replaced it";
}

TEST(AgentBridgeEndToEnd, SearchGivesTheOpenAddressesOfMatchingSections) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());
  auto found = settings.ctl({"search", "bluetooth"});
  ASSERT_EQ(found.status, 0) << found.out;
  ASSERT_TRUE(found.json().is_array()) << found.out;
  // Fatal, as the lines below look at the first result.
  ASSERT_FALSE(found.json().empty());
  // A result names a resource and an action, the same two words that invoke takes, so an agent can
  // pass them on as they are.
  EXPECT_EQ(found.json()[0]["resource"], "settings.section:bluetooth");
  EXPECT_EQ(found.json()[0]["action"], "open");
  EXPECT_EQ(found.json()[0]["title"], "Bluetooth");

  auto keyboard = settings.ctl({"search", "keyboard"});
  // More than one match is needed for the limit below to have something to cut off.
  EXPECT_GT(keyboard.json().size(), 1U) << keyboard.out;
  auto one = settings.ctl({"search", "keyboard", "--limit", "1"});
  ASSERT_EQ(one.json().size(), 1U) << one.out;
  EXPECT_EQ(one.json()[0], keyboard.json()[0]) << "the best result first";
}

TEST(AgentBridgeEndToEnd, AMalformedLineGetsAnErrorAndTheNextRequestIsServed) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());
  // The first line lacks its closing brace. The newline alone ends a request, so the second line
  // must not be read as the rest of the first; two answers are expected, in the order of the
  // requests.
  auto lines = settings.raw("{\"op\":\"tree\"\n{\"op\":\"state\"}\n", 2);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_TRUE(Json::parse(lines[0]).contains("error")) << lines[0];
  // "network" is the section shown at start, as nothing has opened another one.
  EXPECT_EQ(Json::parse(lines[1])["section"], "network") << lines[1];
}

TEST(AgentBridgeEndToEnd, AChoiceOutsideTheOfferedOptionsIsRefusedAndChangesNothing) {
  // Kept as exact text, so that the comparison in the loop notices any rewrite of the file, even
  // one that stores the same values in another layout.
  const std::string stored = R"({"version":1,"appearance":{"theme":"Nord","high_contrast":false,)"
                             R"("reduce_motion":false,"text_scale":1.0}})";
  RunningSettings settings(Json::object(), {{"settings.json", stored}});
  ASSERT_TRUE(settings.serving());
  struct Case {
    const char* section;
    const char* action;
    const char* args;
  };
  // One case for a setting that the file already holds and one for a setting it lacks: "XYZ" has
  // the form of a currency code but is not offered, and must not add a "locale" entry.
  for (const auto& c : {Case{"appearance", "theme", R"({"choice":"Nope"})"},
                        Case{"region_formats", "currency", R"({"choice":"XYZ"})"}}) {
    auto refused = settings.ctl({"invoke", std::string("settings.section:") + c.section, c.action, c.args});
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_EQ(refused.json()["error"], "choice must be one of the offered options") << refused.out;
    EXPECT_EQ(settings.settings_json(), stored) << c.args;
  }
  // Upper and lower case do not matter for this choice: "gbp" is accepted, and what gets stored is
  // the offered spelling "GBP".
  auto lower = settings.ctl({"invoke", "settings.section:region_formats", "currency", R"({"choice":"gbp"})"});
  EXPECT_EQ(lower.status, 0) << lower.out;
  EXPECT_EQ(Json::parse(settings.settings_json(), nullptr, false)["locale"]["currency"], "GBP")
      << settings.settings_json();
}

TEST(AgentBridgeEndToEnd, TwoAgentsSettingTwoSectionsAtOnceAreBothCarriedOut) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());
  // Each thread writes only its own result, and both are read after the joins, so no lock is
  // needed.
  Ctl theme;
  Ctl currency;
  std::thread first([&] {
    theme = settings.ctl({"invoke", "settings.section:appearance", "theme", R"({"choice":"Light"})"});
  });
  std::thread second([&] {
    currency = settings.ctl({"invoke", "settings.section:region_formats", "currency", R"({"choice":"GBP"})"});
  });
  first.join();
  second.join();
  EXPECT_EQ(theme.json()["outcome"], "completed") << theme.out;
  EXPECT_EQ(currency.json()["outcome"], "completed") << currency.out;
  // Both changes end up in one file. If either were written from a copy read before the other was
  // stored, one of the two values below would be missing.
  auto stored = Json::parse(settings.settings_json(), nullptr, false);
  EXPECT_EQ(stored["appearance"]["theme"], "Light") << settings.settings_json();
  EXPECT_EQ(stored["locale"]["currency"], "GBP") << settings.settings_json();
}

TEST(AgentBridgeEndToEnd, ARequestNestingTooDeeplyIsRefusedAndTheConnectionServesTheNext) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());
  // The brackets are balanced, 60000 opening and 60000 closing, so the line is well-formed JSON
  // and only its depth can be the reason for the refusal.
  const std::size_t depth = 60000;
  std::string deep = R"({"op":"invoke","resource":"settings.section:appearance","action":"theme","args":{"choice":)" +
                     std::string(depth, '[') + std::string(depth, ']') + "}}\n";
  // Both requests go over one connection: the refusal must consume the whole long line and leave
  // the connection open for the second.
  auto lines = settings.raw(deep + "{\"op\":\"state\"}\n", 2);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(Json::parse(lines[0])["error"], "the request nests too deeply") << lines[0];
  EXPECT_EQ(Json::parse(lines[1])["section"], "network") << lines[1];
}

// The ctl would write such arguments out by recursive code before Settings
// could refuse them: it refuses them itself, as a usage error.
TEST(AgentBridgeEndToEnd, TheCtlRefusesArgumentsNestingTooDeeplyAndSettingsServesOn) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());
  // Near the most that can be passed: Linux takes at most 131072 bytes for one argument, and this
  // one has 10 + 65000 + 65000 + 1 = 130011.
  const std::size_t depth = 65000;
  const std::string deep = R"({"choice":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  // Run directly, since the test needs the error output apart from the standard output.
  auto ran = bounded_command::run(
      KAVO_SETTINGS_CTL_BIN, {"invoke", "settings.section:appearance", "theme", deep}, std::nullopt, 1 << 16, 120s);
  ASSERT_TRUE(ran) << ran.error().display();
  EXPECT_EQ(ran->status, 2) << ran->stderr_bytes;
  EXPECT_NE(ran->stderr_bytes.find("ARGS_JSON nests deeper than 64 levels"), std::string::npos) << ran->stderr_bytes;
  // Shows that the program is still there and answering after the ctl's refusal.
  EXPECT_EQ(settings.ctl({"state"}).status, 0);
}

TEST(AgentBridgeEndToEnd, AnAccountStoreNestingTooDeeplyIsKeptAndTheWindowOpensWithoutAccounts) {
  // The nesting sits in the "config" of one account, inside an otherwise ordinary store, so a
  // reader that follows it recursively would go 100000 levels down.
  const std::size_t depth = 100000;
  const std::string store = R"({"accounts":[{"id":"a","type_id":"email","config":)" + std::string(depth, '[') +
                            std::string(depth, ']') + R"(}],"active":{}})";
  RunningSettings settings(Json::object(), {{"accounts/accounts.json", store}});
  ASSERT_TRUE(settings.serving()) << settings.log();
  auto section = settings.ctl({"tree", "settings.section:external_accounts"});
  ASSERT_EQ(section.status, 0) << section.out;
  // Not even the account's id is shown: the store is given up as a whole, not entry by entry.
  EXPECT_TRUE(section.json()["children"].empty()) << section.out;
  const std::string log = settings.log();
  const std::string warning = "could not read the account store";
  auto first = log.find(warning);
  ASSERT_NE(first, std::string::npos) << log;
  // A second search from just past the first hit finds nothing, so the warning was logged exactly
  // once.
  EXPECT_EQ(log.find(warning, first + 1), std::string::npos) << log;
  EXPECT_NE(log.find(settings.config_file("accounts/accounts.json").string()), std::string::npos) << log;
  // Equal to the last byte: starting without accounts must not write an empty store over the one
  // that could not be read.
  EXPECT_EQ(kavo_test::read_file(settings.config_file("accounts/accounts.json")), store);
}

TEST(AgentBridgeEndToEnd, TheClockFormatAndTimeZoneTravelTheAgentRoad) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());

  // Both values are tried, so at least one of the two rounds has to change the setting, whatever
  // it was at start.
  for (bool h24 : {false, true}) {
    SCOPED_TRACE(h24);
    Json args;
    args["value"] = h24;
    auto set = settings.ctl({"invoke", "settings.section:time_date", "24-hour", args.dump()});
    EXPECT_EQ(set.status, 0) << set.out;
    // This operation ends as "succeeded" with a message of its own, where the theme and currency
    // changes of the other tests end as "completed".
    EXPECT_EQ(set.json()["outcome"], "succeeded");
    EXPECT_EQ(set.json()["message"], "clock format updated");
    EXPECT_EQ(set.json()["operation"],
              std::string("settings.time-date-operation:{\"SetHourCycle\":{\"h24\":") + (h24 ? "true" : "false") +
                  "}}");
    auto stored = Json::parse(settings.settings_json(), nullptr, false);
    // The boolean is stored as a name: false becomes "H12", true becomes "H24".
    EXPECT_EQ(stored["locale"]["time_format"], h24 ? "H24" : "H12") << settings.settings_json();
  }

  std::string before = settings.settings_json();
  // Without arguments the required "value" is missing. It is not taken as false; the request is
  // refused with an error that names the parameter.
  auto refused = settings.ctl({"invoke", "settings.section:time_date", "24-hour"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.json()["error"].get<std::string>().find("\"value\""), std::string::npos) << refused.out;
  EXPECT_EQ(settings.settings_json(), before) << "nothing changed";

  // Unlike the missing argument above, this request is accepted and fails when carried out, so the
  // answer has an outcome and a code in place of "error".
  auto zone = settings.ctl({"invoke", "settings.section:time_date", "timezone", R"({"choice":"Mars/Olympus"})"});
  EXPECT_EQ(zone.status, 1);
  EXPECT_EQ(zone.json()["outcome"], "failed");
  EXPECT_EQ(zone.json()["code"], "device_local_operation_failed");
  EXPECT_EQ(zone.json()["message"], "time zone is not available on this device");
}

TEST(AgentBridgeEndToEnd, ARegionChoiceOpensItsPageAndIsStored) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());
  // Pins the section shown at start, so that the change to region_formats further down can only
  // come from the invocation.
  ASSERT_EQ(settings.ctl({"state"}).json()["section"], "network");

  auto set = settings.ctl({"invoke", "settings.section:region_formats", "currency", R"({"choice":"EUR"})"});
  EXPECT_EQ(set.status, 0) << set.out;
  EXPECT_EQ(set.json()["outcome"], "completed");
  EXPECT_EQ(settings.ctl({"state"}).json()["section"], "region_formats");
  auto stored = Json::parse(settings.settings_json(), nullptr, false);
  EXPECT_EQ(stored["locale"]["currency"], "EUR") << settings.settings_json();

  // The time format lives beside the currency under "locale" but is set from another section.
  // After that the region page is opened again, and neither value may be lost or put back.
  auto clock = settings.ctl({"invoke", "settings.section:time_date", "24-hour", R"({"value":false})"});
  EXPECT_EQ(clock.status, 0) << clock.out;
  auto open = settings.ctl({"invoke", "settings.section:region_formats", "open"});
  EXPECT_EQ(open.status, 0) << open.out;
  // Read anew, because the earlier parse is a snapshot from before the clock format changed.
  stored = Json::parse(settings.settings_json(), nullptr, false);
  EXPECT_EQ(stored["locale"]["currency"], "EUR");
  EXPECT_EQ(stored["locale"]["time_format"], "H12");
}

TEST(AgentBridgeEndToEnd, UsageAndConnectionErrorsExitWithTwo) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());
  // Three usage errors: no command at all, invoke without an action, and arguments that are valid
  // JSON but an array instead of an object.
  EXPECT_EQ(settings.ctl({}).status, 2);
  EXPECT_EQ(settings.ctl({"invoke", "settings.section:network"}).status, 2);
  EXPECT_EQ(settings.ctl({"invoke", "settings.section:network", "wifi", "[1]"}).status, 2);
  // The program still serves on its own socket; only the ctl is sent to a path where nothing
  // listens, so this 2 stands for a failed connection, not for bad usage.
  kavo_test::ScopedEnv elsewhere("KAVO_SETTINGS_SOCKET", "/nonexistent/agent.sock");
  EXPECT_EQ(settings.ctl({"state"}).status, 2);
}

// Settings told the ctl it serves too many connections: the ctl's request
// was never taken, a connection error.
TEST(AgentBridgeEndToEnd, TooManyConnectionsExitWithTwo) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());
  // Connections that stay open without sending a request, there only to use up the places the
  // server has.
  std::vector<int> held;
  auto address = unix_socket::SocketAddress::of(settings.socket_file());
  ASSERT_TRUE(address) << address.error();
  for (int i = 0; i < 32; ++i) {
    // SOCK_CLOEXEC keeps the ctl processes started below from inheriting these descriptors, which
    // would hold the connections open past the close at the end.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(fd, address->get(), address->size()), 0);
    held.push_back(fd);
  }
  // The server takes the held ones in its own time; a connection beyond
  // them is refused once it has.
  std::optional<bounded_command::Output> refused;
  // An accepted connect does not mean that the server has taken the connection yet, so an early
  // ctl may still be served. Each round tries again until one fails or 60 seconds are over.
  for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;) {
    auto ran = bounded_command::run(KAVO_SETTINGS_CTL_BIN, {"state"}, std::nullopt, 1 << 16, 120s);
    ASSERT_TRUE(ran) << ran.error().display();
    if (ran->status != 0) {
      refused = std::move(*ran);
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  // Empty if no ctl failed within the time, so it has to be checked before it is dereferenced.
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 2) << refused->stdout_bytes;
  EXPECT_EQ(refused->stderr_bytes, "kavo-settings-ctl: Settings is serving too many connections; try again later\n");
  // Nothing goes to standard output, so an agent that reads JSON there cannot mistake the message
  // for an answer.
  EXPECT_EQ(refused->stdout_bytes, "");
  // Closed before serving() is asked again, since its own attempt needs a free place.
  for (int fd : held) {
    ::close(fd);
  }
  EXPECT_TRUE(settings.serving()) << "served again once they went";
}

// An operation asked to stop at the time limit that stops: the ctl says it
// was cancelled, and nothing was done.
TEST(AgentBridgeEndToEnd, AnOperationThatStopsWhenAskedAtTheTimeLimitIsReportedCancelled) {
  // Only the printers come from the default device; the test needs a queue named Home_Inkjet, the
  // name at the end of the resource below.
  Json sections = Json::object();
  sections["printers"] =
      Json::parse(kavo_test::read_file(kavo_test::source_path("platform/sim/default_device/printers.json")));
  RunningSettings settings(sections);
  ASSERT_TRUE(settings.serving());
  // The removal waits for the person's confirmation, which never comes.
  auto removal = settings.ctl({"invoke", "settings.printer:Home_Inkjet", "remove", "--timeout", "0.5"});
  EXPECT_EQ(removal.status, 1) << removal.out;
  EXPECT_EQ(removal.json()["outcome"], "cancelled");
  EXPECT_EQ(removal.json()["message"], "The operation was cancelled.");
  // Read from the device after the answer, to show that "cancelled" is true there as well: the
  // queue is still listed.
  const Json queues = settings.device()["printers"]["queues"];
  EXPECT_TRUE(std::ranges::any_of(queues, [](const Json& queue) { return queue["name"] == "Home_Inkjet"; }))
      << queues.dump();
}

TEST(AgentBridgeEndToEnd, ASecondStartWithoutADisplaySaysOneRunsAndEndsWithZero) {
  RunningSettings settings;
  ASSERT_TRUE(settings.serving());
  auto second = bounded_command::run(KAVO_SETTINGS_BIN, {}, std::nullopt, 1 << 16, 60s);
  ASSERT_TRUE(second.has_value()) << second.error().display();
  // Status 0 although it opened nothing: finding a running instance is not an error.
  EXPECT_EQ(second->status, 0);
  EXPECT_EQ(second->stderr_bytes, "so.kavo.settings is already running, without a window.\n");
  EXPECT_EQ(settings.ctl({"state"}).status, 0) << "the first still serves";
}

// A runtime folder deeper than a socket address holds: the program serves
// its socket there all the same, the client program reaches it, and a second
// start finds the first instead of opening a window of its own.
TEST(AgentBridgeEndToEnd, ASocketInADeepRuntimeFolderIsServedAndFoundByASecondStart) {
  RunningSettings settings({}, {}, {}, SocketPlace::deep_runtime_folder);
  // Checks the premise first: the path must be longer than the sun_path field, or an ordinary
  // address would do and the test would prove nothing.
  ASSERT_GT(settings.socket_file().native().size(), sizeof(sockaddr_un{}.sun_path));
  ASSERT_TRUE(settings.serving());
  auto state = settings.ctl({"state"});
  ASSERT_EQ(state.status, 0) << state.out;
  EXPECT_EQ(state.json()["section"], "network") << state.out;
  EXPECT_TRUE(std::filesystem::is_socket(settings.socket_file()));

  auto second = bounded_command::run(KAVO_SETTINGS_BIN, {}, std::nullopt, 1 << 16, 60s);
  ASSERT_TRUE(second.has_value()) << second.error().display();
  EXPECT_EQ(second->status, 0);
  EXPECT_EQ(second->stderr_bytes, "so.kavo.settings is already running, without a window.\n");
  EXPECT_EQ(settings.ctl({"state"}).status, 0) << "the first still serves";
}

// A program that cannot open its socket (a file stands where its folder
// would be) says so and runs on without it: whoever waits for the socket
// stops there, not at the time limit.
TEST(AgentBridgeEndToEnd, AProgramThatRunsWithoutItsSocketIsNotWaitedFor) {
  // The folder has to be removed before a file can be written under the same name.
  RunningSettings settings({}, {}, [](const RunningSettings& s) {
    std::filesystem::remove_all(s.socket_file().parent_path());
    kavo_test::write_file(s.socket_file().parent_path(), "not a folder");
  });
  // Kept in a variable because its message is needed below, and a second call would wait for the
  // socket anew.
  const auto serving = settings.serving();
  ASSERT_FALSE(serving);
  EXPECT_NE(std::string(serving.message()).find("the program runs without its socket"), std::string::npos)
      << serving.message();
  // The log has to name the path that is in the way, not just report that the socket is missing.
  EXPECT_NE(settings.log().find(settings.socket_file().parent_path().string() + " is not a folder"), std::string::npos)
      << settings.log();
}

} // namespace
