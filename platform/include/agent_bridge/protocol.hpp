#pragma once
// The agent bridge's wire format: one JSON object per line each way.
//
// Requests:
//   {"op":"tree"}
//   {"op":"resolve","id":…}
//   {"op":"invoke","resource":…,"action":…,"args":{…}}     "args" may be left out
//   {"op":"poll","ticket":…,"cancel":bool}                  "cancel" may be left out
//   {"op":"search","query":…,"limit":N}                     "limit" may be left out
//   {"op":"screenshot","path":…}                            an absolute path ending in ".png"
//   {"op":"state"}
//   {"op":"present"}     shows the window in front: answered {"presented":bool}
//                        (false when the instance runs without a window)
// Every answer is a JSON object; a refused request gets {"error": text}.
// A member an op does not name is refused, so a typing mistake is not
// silently ignored.

#include <kavo_actions/action_args.hpp>
#include <kavo_actions/resource.hpp>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace agent_bridge {

inline constexpr std::size_t max_line_bytes = std::size_t{1} << 20;
inline constexpr std::size_t default_search_limit = 20;
// The answer to a request whose arrays and objects nest deeper than
// text_forms::max_json_nesting; the connection stays open.
inline constexpr std::string_view nests_too_deeply = "the request nests too deeply";
// The answer, as the error text, to a connection beyond the server's limit;
// the server then closes it.
inline constexpr std::string_view too_many_connections = "Settings is serving too many connections; try again later";

struct TreeRequest {};
struct ResolveRequest {
  std::string id;
};
struct InvokeRequest {
  std::string resource;
  std::string action;
  kavo_actions::ActionArgs args;
};
struct PollRequest {
  std::string ticket;
  bool cancel = false;
};
struct SearchRequest {
  std::string query;
  std::size_t limit = default_search_limit;
};
struct ScreenshotRequest {
  std::filesystem::path path;
};
struct StateRequest {};
struct PresentRequest {};

using Request = std::variant<TreeRequest,
                             ResolveRequest,
                             InvokeRequest,
                             PollRequest,
                             SearchRequest,
                             ScreenshotRequest,
                             StateRequest,
                             PresentRequest>;

// Reads one request line; the error is the text of the error answer.
std::expected<Request, std::string> read_request(std::string_view line);

// Splits a byte stream into lines. A line longer than max_line_bytes is not
// kept: it comes out once as too long, and the rest of it up to its newline
// is dropped.
class LineReader {
public:
  struct Line {
    std::string text;
    bool too_long = false;
  };

  // Appends the lines that the bytes complete.
  void feed(std::string_view bytes, std::vector<Line>& lines);
  // Bytes of an unfinished line held back.
  std::size_t pending() const { return partial.size(); }
  // A line has begun and its newline has not come yet (also one too long
  // to keep).
  bool within_line() const { return !partial.empty() || dropping; }

private:
  std::string partial;
  bool dropping = false;
};

// The error answer, as one line without its newline.
std::string error_answer(std::string_view message);
// An answer object as one line without its newline; text that is not UTF-8
// is written with replacement characters rather than refused.
std::string answer_line(const nlohmann::ordered_json& answer);

// A published node as agents see it: id, type, title, actions (with their
// parameters) and children.
nlohmann::ordered_json resource_json(const kavo_actions::Resource& resource);

// $KAVO_SETTINGS_SOCKET, else $XDG_RUNTIME_DIR/kavo-settings/agent.sock
// (an absolute $XDG_RUNTIME_DIR only), else /tmp/kavo-settings-<uid>/agent.sock.
// A path of any length: one too long for a socket address is reached
// through its folder, by the server and its clients alike.
std::filesystem::path socket_path();
// What a program logs, with the reason, when it runs on without its socket:
// whoever waits for the socket to open can stop there.
inline constexpr std::string_view socket_not_opened = "could not open the agent socket";

} // namespace agent_bridge
