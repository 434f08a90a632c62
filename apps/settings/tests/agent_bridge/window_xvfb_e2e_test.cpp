// kavo-settings with its real window under a private Xvfb, on the default
// simulated device of fresh XDG folders, driven through the X server with
// xdotool as a person would: one window per session, closing from the
// keyboard, and the clipboard.

#include <gtest/gtest.h>

#include <kavo_test/agent_socket.hpp>
#include <kavo_test/x_session.hpp>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kavo_test::Child;
using kavo_test::read_file;
using kavo_test::XConnection;
using kavo_test::XSession;

constexpr const char* settings_class = "so.kavo.settings";

// kavo-settings running under a fresh virtual X server, its window found.
struct SettingsUnderX {
  std::unique_ptr<XSession> x;
  // Open from the start: the server forgets its state when its last client
  // leaves.
  std::unique_ptr<XConnection> connection;
  std::unique_ptr<Child> settings;
  std::string id;
  unsigned long window = 0;

  std::filesystem::path log() const { return *x / "settings.log"; }

  // The id of the control with the keyboard focus, as the program's state
  // answer reports it; asked over the socket directly, since walking the
  // focus asks hundreds of times.
  std::string focused() const {
    auto answer = kavo_test::agent_exchange(x->socket(), "{\"op\":\"state\"}\n", 1, 10s);
    if (answer.empty()) {
      return {};
    }
    auto state = nlohmann::json::parse(answer.front(), nullptr, false);
    return state.is_object() && state["focused"].is_string() ? state["focused"].get<std::string>() : std::string();
  }

  // Presses the key and waits until the window has moved the focus (the
  // key and the question reach it by different roads); the focus after it.
  std::string move_focus(const std::string& key) const { return move_focus(key, focused()); }
  // The same, from the focus already known to be `before`.
  std::string move_focus(const std::string& key, const std::string& before) const {
    x->xdotool({"key", key});
    std::string now = focused();
    for (auto deadline = Clock::now() + 5s; now == before && Clock::now() < deadline; now = focused()) {
      std::this_thread::sleep_for(20ms);
    }
    return now;
  }

  // Presses Tab until the control has the focus; false after `limit` presses.
  bool tab_to(const std::string& id, int limit = 120) const {
    std::string now = focused();
    for (int pressed = 0; pressed < limit && now != id; ++pressed) {
      now = move_focus("Tab", now);
    }
    return now == id;
  }

  // Waits until the agent socket is served (it opens after the first
  // frame); not once the program said it runs without it.
  bool serving() const {
    auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline) {
      if (std::filesystem::exists(x->socket())) {
        return true;
      }
      if (kavo_test::said_socket_not_opened(read_file(log()))) {
        return false;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
};

void start_settings(SettingsUnderX& run) {
  std::string why;
  run.x = XSession::start(why);
  ASSERT_NE(run.x, nullptr) << why;
  run.connection = std::make_unique<XConnection>(run.x->display_name());
  ASSERT_TRUE(run.connection->open());
  run.settings = Child::start({KAVO_SETTINGS_BIN}, run.x->environment(), 1, run.log());
  ASSERT_NE(run.settings, nullptr);
  auto found = run.x->find_window(settings_class);
  ASSERT_TRUE(found.has_value()) << "no Settings window; it said: " << read_file(run.log());
  run.id = *found;
  run.window = std::stoul(run.id);
  ASSERT_TRUE(run.serving()) << "the agent socket never opened; it said: " << read_file(run.log());
}

#define SKIP_WITHOUT_X_TOOLS()                                                                                         \
  if (!kavo_test::x_tools_installed()) {                                                                               \
    GTEST_SKIP() << "Xvfb and xdotool are not installed (scripts/test installs them)";                                 \
  }

TEST(SettingsWindowUnderX, ASecondStartShowsTheFirstWindowAndCtrlQEndsTheProgramWithItsSocket) {
  SKIP_WITHOUT_X_TOOLS();
  SettingsUnderX run;
  ASSERT_NO_FATAL_FAILURE(start_settings(run));
  EXPECT_EQ(run.x->xdotool({"getwindowname", run.id}), "Settings\n");

  // Hidden by another client: the second start brings it back in front.
  ASSERT_TRUE(run.x->xdotool({"windowunmap", "--sync", run.id}));
  ASSERT_FALSE(run.connection->is_viewable(run.window));
  run.connection->watch_root_messages();
  auto second = Child::start({KAVO_SETTINGS_BIN}, run.x->environment(), 1, *run.x / "second.log");
  ASSERT_NE(second, nullptr);
  auto status = second->wait_exit(Clock::now() + 30s);
  ASSERT_TRUE(status.has_value()) << "the second start did not end";
  EXPECT_EQ(*status, 0) << read_file(*run.x / "second.log");
  EXPECT_EQ(read_file(*run.x / "second.log"),
            "so.kavo.settings is already running: its window is brought to the "
            "front.\n");
  EXPECT_TRUE(run.connection->await_viewable(run.window)) << "the first window is mapped again";
  EXPECT_TRUE(run.connection->await_root_message("_NET_ACTIVE_WINDOW", run.window))
      << "the window manager is asked to activate the first window";
  EXPECT_EQ(run.x->xdotool({"search", "--onlyvisible", "--class", settings_class}), run.id + "\n")
      << "no second window";

  ASSERT_TRUE(run.x->xdotool({"windowfocus", "--sync", run.id, "key", "ctrl+q"}));
  status = run.settings->wait_exit(Clock::now() + 30s);
  ASSERT_TRUE(status.has_value()) << "Ctrl+Q did not end the program";
  EXPECT_EQ(*status, 0) << read_file(run.log());
  EXPECT_FALSE(std::filesystem::exists(run.x->socket())) << "the socket was left behind";
}

// Whether the simulated device still lists the login among its users.
bool device_lists_user(const SettingsUnderX& run, const std::string& login) {
  auto document = nlohmann::json::parse(read_file(*run.x / "state" / "kavo" / "device.json"), nullptr, false);
  if (!document.is_object() || !document["users"]["users"].is_array()) {
    return true;
  }
  for (const auto& user : document["users"]["users"]) {
    if (user.value("login", "") == login) {
      return true;
    }
  }
  return false;
}

// A second Return made while the removal's confirmation waits its first
// second reaches the window only after the second has passed (the program
// held as a long frame would hold it): it is judged by when it was made and
// dropped. A Return made after the second removes the account.
TEST(SettingsWindowUnderX, AConfirmationTakesNoKeyMadeInItsFirstSecondHoweverLateTheWindowTakesIt) {
  SKIP_WITHOUT_X_TOOLS();
  SettingsUnderX run;
  ASSERT_NO_FATAL_FAILURE(start_settings(run));
  const std::string open_users = R"({"op":"invoke","resource":"settings.section:users","action":"open"})";
  ASSERT_FALSE(kavo_test::agent_exchange(run.x->socket(), open_users + "\n", 1, 10s).empty());
  ASSERT_TRUE(run.x->xdotool({"windowfocus", "--sync", run.id}));
  // The person takes in the page the agent opened before their keys count.
  std::this_thread::sleep_for(1200ms);
  const std::string remove = "settings.users.remove.alex";
  const std::string confirm = "settings.users.confirm_remove_keep.alex";

  // Made within the confirmation's first second only when Return followed
  // the first one that soon: on a loaded machine the attempt is made again.
  bool made_in_time = false;
  for (int attempt = 0; attempt < 4 && !made_in_time; ++attempt) {
    ASSERT_TRUE(run.tab_to(remove)) << run.focused();
    const auto first_sent = Clock::now();
    ASSERT_EQ(run.move_focus("Return", remove), confirm) << "the confirmation takes the focus";
    ASSERT_TRUE(run.settings->signal(SIGSTOP));
    const bool sent = run.x->xdotool({"key", "Return"}).has_value();
    made_in_time = Clock::now() - first_sent < 900ms;
    std::this_thread::sleep_for(1300ms);
    ASSERT_TRUE(run.settings->signal(SIGCONT));
    ASSERT_TRUE(sent);
    // What a Return taken would start shows within a moment (the last
    // step below shows how soon).
    for (auto until = Clock::now() + 2s; Clock::now() < until; std::this_thread::sleep_for(100ms)) {
      ASSERT_EQ(run.focused(), confirm) << "the confirmation still waits";
      ASSERT_TRUE(device_lists_user(run, "alex")) << read_file(run.log());
    }
    if (!made_in_time) {
      ASSERT_EQ(run.move_focus("Escape", confirm), remove) << "Escape closes the choices";
    }
  }
  ASSERT_TRUE(made_in_time) << "Return never followed within the first second";

  ASSERT_TRUE(run.x->xdotool({"key", "Return"}));
  bool removed = false;
  for (auto deadline = Clock::now() + 20s; !removed && Clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
    removed = !device_lists_user(run, "alex");
  }
  EXPECT_TRUE(removed) << "a Return after the second removes the account; it said: " << read_file(run.log());
}

TEST(SettingsWindowUnderX, PastesFromTheXClipboardAndNeverCopiesAPasswordOut) {
  SKIP_WITHOUT_X_TOOLS();
  SettingsUnderX run;
  ASSERT_NO_FATAL_FAILURE(start_settings(run));
  kavo_test::ClipboardOwner owner(run.x->display_name(), "10.20.30.40/24");
  ASSERT_TRUE(owner.owns_from_start());
  ASSERT_TRUE(run.x->xdotool({"windowfocus", "--sync", run.id}));

  // A secured network's password row: typed into, selected, Ctrl+C.
  const std::string connect = "settings.network.connect.Studio Loft 5G";
  const std::string password = "settings.network.password.Studio Loft 5G";
  ASSERT_TRUE(run.tab_to(connect)) << run.focused();
  ASSERT_TRUE(run.x->xdotool({"key", "Return"}));
  bool row_open = false;
  for (auto deadline = Clock::now() + 20s; !row_open && Clock::now() < deadline;) {
    // The rebuilt row keeps the focus on its button; the field follows it
    // once the row is open. A Tab before that leaves for the next row: back
    // to the button (past the field, should the row open meanwhile) and again.
    row_open = run.move_focus("Tab") == password;
    for (int back = 0; !row_open && back < 4 && run.focused() != connect; ++back) {
      row_open = run.move_focus("shift+Tab") == password;
    }
    if (!row_open) {
      std::this_thread::sleep_for(100ms);
    }
  }
  ASSERT_TRUE(row_open) << run.focused();
  ASSERT_TRUE(run.x->xdotool({"type", "--delay", "20", "north-light"}));
  ASSERT_TRUE(run.x->xdotool({"key", "ctrl+a", "ctrl+c", "ctrl+x"}));
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(owner.lost()) << "the password never reaches the clipboard";

  // The IPv4 address of the wired profile: Ctrl+V, then Apply.
  ASSERT_TRUE(run.tab_to("network.ipv4.address")) << run.focused();
  ASSERT_TRUE(run.x->xdotool({"key", "ctrl+v"}));
  ASSERT_TRUE(run.tab_to("settings.network.ipv4.apply")) << run.focused();
  ASSERT_TRUE(run.x->xdotool({"key", "Return"}));
  const auto device = *run.x / "state" / "kavo" / "device.json";
  nlohmann::json addresses;
  for (auto deadline = Clock::now() + 20s; Clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
    auto document = nlohmann::json::parse(read_file(device), nullptr, false);
    if (document.is_object()) {
      addresses = document["network"]["saved_profiles"][1]["settings"]["ipv4"]["addresses"];
    }
    if (addresses == nlohmann::json::array({"10.20.30.40/24"})) {
      break;
    }
  }
  EXPECT_EQ(addresses, nlohmann::json::array({"10.20.30.40/24"})) << read_file(run.log());
  EXPECT_GT(owner.served(), 0) << "the text came from the X clipboard";
  EXPECT_FALSE(owner.lost());
}

} // namespace
