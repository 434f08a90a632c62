// kavo-settings-ctl: speaks to a running Settings window over its agent
// socket ($KAVO_SETTINGS_SOCKET, else the default path).
//
// Exit status: 0 when the request did what was asked, 1 when Settings
// refused it or the invoked action did not succeed, 2 for usage and
// connection errors, 3 when the outcome of an invocation Settings took (its
// ticket was given) is not known: asked to stop at the time limit, it has
// not ended yet, or the connection was lost before its outcome came.

#include <agent_bridge/client.hpp>
#include <agent_bridge/protocol.hpp>
#include <text_forms/json_nesting.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using agent_bridge::Client;

constexpr int exit_ok = 0;
constexpr int exit_refused = 1;
constexpr int exit_usage = 2;
constexpr int exit_unknown = 3;

constexpr std::chrono::milliseconds answer_wait{60000};
constexpr std::chrono::milliseconds poll_interval{20};
constexpr double default_timeout_seconds = 30.0;
// How long an operation asked to stop at the time limit has to end before
// its outcome is reported as not known yet.
constexpr std::chrono::seconds stop_wait{5};

constexpr std::string_view unknown_outcome_kind = "unknown";
constexpr std::string_view unknown_outcome_message =
    "no outcome within the time limit: the operation was asked to stop and has not ended yet; it may still succeed "
    "or fail";
constexpr std::string_view connection_lost_message =
    "no outcome: Settings took the request, then the connection was lost (Settings may have closed); the request may "
    "have been carried out or not";

constexpr std::string_view usage_text =
    "usage: kavo-settings-ctl tree [ID]\n"
    "       kavo-settings-ctl invoke RESOURCE ACTION [ARGS_JSON] [--timeout SECONDS]\n"
    "       kavo-settings-ctl search QUERY [--limit N]\n"
    "       kavo-settings-ctl state\n"
    "       kavo-settings-ctl screenshot FILE\n";

int usage(std::string_view problem) {
  std::cerr << "kavo-settings-ctl: " << problem << "\n" << usage_text;
  return exit_usage;
}

void print(const Json& value) {
  std::cout << value.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

// Takes "--name VALUE" out of the arguments.
std::optional<std::string> take_option(std::vector<std::string>& args, std::string_view name, bool& missing_value) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      if (i + 1 >= args.size()) {
        missing_value = true;
        return std::nullopt;
      }
      std::string value = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      return value;
    }
  }
  return std::nullopt;
}

// Connects and asks once; connection failures end the program with 2.
std::optional<Json> ask_once(const Json& request) {
  auto client = Client::connect(agent_bridge::socket_path());
  if (!client) {
    std::cerr << "kavo-settings-ctl: " << client.error() << "\n";
    return std::nullopt;
  }
  auto answer = client->ask(request, answer_wait);
  if (!answer) {
    std::cerr << "kavo-settings-ctl: " << answer.error() << "\n";
    return std::nullopt;
  }
  return *answer;
}

Json outcome_of(const Json& answer) {
  Json out = Json::object();
  for (const char* key : {"outcome", "message", "code", "operation"}) {
    out[key] = answer.contains(key) ? answer[key] : Json(nullptr);
  }
  return out;
}

// Settings took the request and its outcome did not come: nothing is
// claimed about how it ends.
Json unknown_outcome(const Json& ticket, std::string_view message) {
  Json out = outcome_of(Json::object());
  out["outcome"] = unknown_outcome_kind;
  out["message"] = message;
  out["ticket"] = ticket;
  return out;
}

int report_outcome(const Json& answer) {
  Json out = outcome_of(answer);
  print(out);
  bool ok = out["outcome"] == "succeeded" || out["outcome"] == "completed";
  return ok ? exit_ok : exit_refused;
}

int run_tree(const std::vector<std::string>& args) {
  if (args.size() > 1) {
    return usage("tree takes at most one id");
  }
  Json request = Json::object();
  request["op"] = args.empty() ? "tree" : "resolve";
  if (!args.empty()) {
    request["id"] = args[0];
  }
  auto answer = ask_once(request);
  if (!answer) {
    return exit_usage;
  }
  if (!answer->contains("node")) {
    print(*answer);
    return exit_refused;
  }
  print((*answer)["node"]);
  return exit_ok;
}

std::optional<double> read_seconds(const std::string& text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0) {
    return std::nullopt;
  }
  return value;
}

int run_invoke(std::vector<std::string> args) {
  bool missing = false;
  auto timeout_text = take_option(args, "--timeout", missing);
  if (missing) {
    return usage("--timeout needs a number of seconds");
  }
  double timeout = default_timeout_seconds;
  if (timeout_text) {
    auto seconds = read_seconds(*timeout_text);
    if (!seconds) {
      return usage("--timeout needs a number of seconds");
    }
    timeout = *seconds;
  }
  if (args.size() < 2 || args.size() > 3) {
    return usage("invoke needs RESOURCE ACTION [ARGS_JSON]");
  }
  Json request = Json::object();
  request["op"] = "invoke";
  request["resource"] = args[0];
  request["action"] = args[1];
  request["args"] = Json::object();
  if (args.size() == 3) {
    // Settings refuses it too, but the parsed value would be copied and
    // written here by recursive code first.
    if (text_forms::json_nests_too_deep(args[2])) {
      return usage("ARGS_JSON nests deeper than " + std::to_string(text_forms::max_json_nesting) + " levels");
    }
    auto parsed = Json::parse(args[2], nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
      return usage("ARGS_JSON must be a JSON object");
    }
    request["args"] = std::move(parsed);
  }

  auto client = Client::connect(agent_bridge::socket_path());
  if (!client) {
    std::cerr << "kavo-settings-ctl: " << client.error() << "\n";
    return exit_usage;
  }
  auto answer = client->ask(request, answer_wait);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
  // Once asked to stop, an operation may still end either way: its outcome
  // is waited for a while longer, never assumed.
  std::optional<std::chrono::steady_clock::time_point> stop_asked;
  while (answer && !answer->contains("error") && (*answer)["done"] != true) {
    const Json ticket = (*answer)["ticket"];
    const auto now = std::chrono::steady_clock::now();
    if (stop_asked && now >= *stop_asked + stop_wait) {
      print(unknown_outcome(ticket, unknown_outcome_message));
      return exit_unknown;
    }
    Json poll = Json::object();
    poll["op"] = "poll";
    poll["ticket"] = ticket;
    poll["cancel"] = !stop_asked && now >= deadline;
    if (poll["cancel"] == true) {
      stop_asked = now;
    } else {
      std::this_thread::sleep_for(poll_interval);
    }
    answer = client->ask(poll, answer_wait);
    if (!answer) {
      // The request was taken: a closing Settings still carries it out.
      std::cerr << "kavo-settings-ctl: " << answer.error() << "\n";
      print(unknown_outcome(ticket, connection_lost_message));
      return exit_unknown;
    }
  }
  if (!answer) {
    std::cerr << "kavo-settings-ctl: " << answer.error() << "\n";
    return exit_usage;
  }
  if (answer->contains("error")) {
    print(*answer);
    return exit_refused;
  }
  return report_outcome(*answer);
}

int run_search(std::vector<std::string> args) {
  bool missing = false;
  auto limit_text = take_option(args, "--limit", missing);
  if (missing) {
    return usage("--limit needs a number");
  }
  if (args.size() != 1) {
    return usage("search needs one QUERY");
  }
  Json request = Json::object();
  request["op"] = "search";
  request["query"] = args[0];
  if (limit_text) {
    std::uint64_t limit = 0;
    auto [end, error] = std::from_chars(limit_text->data(), limit_text->data() + limit_text->size(), limit);
    if (error != std::errc() || end != limit_text->data() + limit_text->size()) {
      return usage("--limit needs a number");
    }
    request["limit"] = limit;
  }
  auto answer = ask_once(request);
  if (!answer) {
    return exit_usage;
  }
  if (!answer->contains("results")) {
    print(*answer);
    return exit_refused;
  }
  print((*answer)["results"]);
  return exit_ok;
}

int run_state(const std::vector<std::string>& args) {
  if (!args.empty()) {
    return usage("state takes no arguments");
  }
  Json request = Json::object();
  request["op"] = "state";
  auto answer = ask_once(request);
  if (!answer) {
    return exit_usage;
  }
  print(*answer);
  return answer->contains("error") ? exit_refused : exit_ok;
}

int run_screenshot(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty()) {
    return usage("screenshot needs one FILE");
  }
  std::error_code error;
  // The window runs elsewhere: a relative path means here.
  auto path = std::filesystem::absolute(args[0], error);
  if (error) {
    return usage("cannot use the path " + args[0]);
  }
  Json request = Json::object();
  request["op"] = "screenshot";
  request["path"] = path.string();
  auto answer = ask_once(request);
  if (!answer) {
    return exit_usage;
  }
  if (!answer->contains("path")) {
    print(*answer);
    return exit_refused;
  }
  std::cout << (*answer)["path"].get<std::string>() << "\n";
  return exit_ok;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    return usage("a command is needed");
  }
  std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "tree") {
    return run_tree(args);
  }
  if (command == "invoke") {
    return run_invoke(std::move(args));
  }
  if (command == "search") {
    return run_search(std::move(args));
  }
  if (command == "state") {
    return run_state(args);
  }
  if (command == "screenshot") {
    return run_screenshot(args);
  }
  return usage("unknown command " + command);
}
