#include <kavo_ui/agent_server.hpp>

#include <kavo_actions/action_address.hpp>
#include <kavo_ui/launch.hpp>
#include <kavo_ui/runtime.hpp>
#include <kavo_ui/search_provider.hpp>
#include <logging/log.hpp>
#include <unix_socket/socket_address.hpp>

#include "tree_walk.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kavo_ui {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view agent_server_log_target = "kavo_ui";
constexpr std::string_view agent_server_log_module = "kavo_ui::agent_server";

constexpr std::size_t max_connections = 32;
// Lines read ahead of the one being answered, per connection, and their bytes.
constexpr std::size_t max_queued_lines = 64;
constexpr std::size_t max_queued_bytes = agent_bridge::max_line_bytes;
constexpr std::size_t read_chunk = 64 * 1024;
// How long a screenshot waits for a page that is still loading.
constexpr auto screenshot_patience = std::chrono::seconds(2);

Json outcome_json(const RoadOutcome& outcome) {
  Json out = Json::object();
  out["outcome"] = std::string(outcome_kind_name(outcome.kind));
  out["message"] = outcome.message;
  out["code"] = outcome.code ? Json(*outcome.code) : Json(nullptr);
  out["operation"] = outcome.operation ? Json(*outcome.operation) : Json(nullptr);
  return out;
}

Json error_json(std::string message) {
  Json out = Json::object();
  out["error"] = std::move(message);
  return out;
}

Json poll_json(const std::string& ticket, const std::optional<RoadOutcome>& outcome) {
  Json out = Json::object();
  out["ticket"] = ticket;
  out["done"] = outcome.has_value();
  if (outcome) {
    Json fields = outcome_json(*outcome);
    for (auto& [key, value] : fields.items()) {
      out[key] = value;
    }
  }
  return out;
}

Json node_answer(const std::optional<kavo_actions::Resource>& node, std::string_view id) {
  if (!node) {
    return error_json("no resource has the id \"" + std::string(id) + "\"");
  }
  Json out = Json::object();
  out["node"] = agent_bridge::resource_json(*node);
  return out;
}

Json state_json(FrameLoop& loop, const ActionRoad& road) {
  RootState state = read_root_state(loop.root());
  Json out = Json::object();
  out["section"] = state.section ? Json(*state.section) : Json(nullptr);
  out["status"] = state.status ? Json(*state.status) : Json(nullptr);
  out["last_outcome"] = road.last_notice() ? outcome_json(*road.last_notice()) : Json(nullptr);
  // The id of the control the keyboard reaches, so a script that moves the
  // focus with keys knows where it is.
  tree::Path focused = tree::focused_path(loop.root());
  std::optional<std::string> focused_id = focused.empty() ? std::nullopt : focused.back()->id();
  out["focused"] = focused_id ? Json(*focused_id) : Json(nullptr);
  return out;
}

Json invoke_answer(FrameLoop& loop, ActionRoad& road, const agent_bridge::InvokeRequest& request) {
  auto ticket = road.invoke(loop, request.resource, request.action, request.args);
  if (!ticket) {
    return error_json(ticket.error().display());
  }
  auto now = road.poll(loop, *ticket, false);
  return poll_json(*ticket, now ? *now : std::nullopt);
}

Json poll_answer(FrameLoop& loop, ActionRoad& road, const agent_bridge::PollRequest& request) {
  auto outcome = road.poll(loop, request.ticket, request.cancel);
  if (!outcome) {
    return error_json(outcome.error());
  }
  return poll_json(request.ticket, *outcome);
}

// One result: the action address of the document's id, decoded; an id that
// is no action's stands as the resource with no action.
Json search_result(const SearchDocument& document) {
  std::optional<kavo_actions::ActionAddress> address;
  if (std::string_view id = document.id; id.starts_with(action_document_prefix)) {
    address = kavo_actions::ActionAddress::decode(id.substr(action_document_prefix.size()));
  }
  Json out = Json::object();
  out["resource"] = address ? address->resource : document.id;
  out["action"] = address ? Json(address->action) : Json(nullptr);
  out["title"] = document.title;
  out["subtitle"] = document.subtitle;
  return out;
}

// The results of every provider the root offers, best first within each,
// at most `limit` in all.
Json search_answer(FrameLoop& loop, const agent_bridge::SearchRequest& request) {
  Json results = Json::array();
  for (const auto& provider : loop.root().search_providers()) {
    if (results.size() >= request.limit) {
      break;
    }
    for (const auto& document : provider->provider_query_limited(request.query, request.limit - results.size())) {
      results.push_back(search_result(document));
    }
  }
  Json out = Json::object();
  out["results"] = std::move(results);
  return out;
}

// Runs the task after the next frame in which the tree no longer asks for
// idle sync (a page's worker has answered), or after `until` on the loop's
// clock, so a picture shows what a person sees once the page has loaded.
void after_loaded_frame(ActionRoad& road, FrameLoop& loop, Instant until, std::function<void(FrameLoop&)> task) {
  road.after_next_frame(loop, [&road, until, task = std::move(task)](FrameLoop& drawn) mutable {
    if (drawn.root().needs_idle_sync() && drawn.clock().now() < until) {
      after_loaded_frame(road, drawn, until, std::move(task));
      return;
    }
    task(drawn);
  });
}

} // namespace

void answer_request(FrameLoop& loop,
                    ActionRoad& road,
                    const agent_bridge::Request& request,
                    std::function<void(nlohmann::ordered_json)> answer) {
  if (std::holds_alternative<agent_bridge::TreeRequest>(request)) {
    auto nodes = loop.root().resources(loop.document());
    answer(nodes.empty() ? error_json("the window publishes no resources") : node_answer(std::move(nodes.front()), ""));
  } else if (const auto* resolve = std::get_if<agent_bridge::ResolveRequest>(&request)) {
    answer(node_answer(road.lookup(loop, InvocationOrigin::agent, resolve->id), resolve->id));
  } else if (const auto* invoke = std::get_if<agent_bridge::InvokeRequest>(&request)) {
    answer(invoke_answer(loop, road, *invoke));
  } else if (const auto* poll = std::get_if<agent_bridge::PollRequest>(&request)) {
    answer(poll_answer(loop, road, *poll));
  } else if (const auto* search = std::get_if<agent_bridge::SearchRequest>(&request)) {
    answer(search_answer(loop, *search));
  } else if (const auto* shot = std::get_if<agent_bridge::ScreenshotRequest>(&request)) {
    const Instant until = loop.clock().now().after(screenshot_patience);
    after_loaded_frame(road, loop, until, [&road, path = shot->path, answer = std::move(answer)](FrameLoop& drawn) {
      // Drawn here; encoded and written by the background writer, and
      // answered once the file is whole.
      auto queued = launch::queue_frame_png(drawn, path);
      if (!queued) {
        answer(error_json(queued.error()));
        return;
      }
      road.after_writes(drawn, {*queued}, [path, answer, written = *queued](FrameLoop&) {
        if (auto ended = written.outcome(); ended && !*ended) {
          answer(error_json(ended->error()));
          return;
        }
        Json out = Json::object();
        out["path"] = path.string();
        answer(out);
      });
    });
  } else if (std::holds_alternative<agent_bridge::PresentRequest>(request)) {
    Json out = Json::object();
    out["presented"] = loop.surface().bring_to_front();
    answer(out);
  } else {
    answer(state_json(loop, road));
  }
}

struct AgentServer::State {
  using Clock = std::chrono::steady_clock;

  struct Connection {
    int fd = -1;
    agent_bridge::LineReader reader;
    std::deque<agent_bridge::LineReader::Line> lines;
    std::size_t queued_bytes = 0;
    std::string out;
    bool in_flight = false;
    bool read_closed = false;
    // The last byte read or written, or the last answer taken.
    Clock::time_point last_active{};
    // Since when the answers in `out` wait for the client to read them: the
    // first of them was added, or the client last took some.
    Clock::time_point unread_since{};
    // Since when the unfinished request line waits for its newline: its first
    // byte came, or the server began reading again after holding it up.
    std::optional<Clock::time_point> line_since;
    // The server does not read the connection now (its requests or answers
    // pile up): the line's time does not run against the client.
    bool reading_held = false;

    // Waiting for the client's next request, with nothing to answer.
    bool waits_for_client() const { return !in_flight && lines.empty() && out.empty(); }
    // Nothing to read any more and nothing to write yet: polling it would
    // only report the hang-up again and again.
    bool nothing_to_poll() const { return read_closed && out.empty(); }
    // A client that sends requests and never reads the answers holds no more
    // than this: its next request waits until it has read.
    bool answers_pile_up() const { return out.size() >= agent_unread_answer_cap; }
    bool reads_ahead() const {
      return !read_closed && lines.size() < max_queued_lines && queued_bytes < max_queued_bytes && !answers_pile_up();
    }
    // How long the connection has been idle by now, measured from what it
    // waits for; none while a request of it runs.
    std::optional<Clock::duration> idle_for(Clock::time_point now) const {
      if (!out.empty()) {
        return now - unread_since;
      }
      if (waits_for_client()) {
        return now - last_active;
      }
      return std::nullopt;
    }
    void add_answer(std::string_view line, Clock::time_point now) {
      if (out.empty()) {
        unread_since = now;
      }
      out += line;
      out += '\n';
    }
  };

  std::filesystem::path path;
  FrameLoop* loop = nullptr;
  ActionRoad* road = nullptr;
  int listen_fd = -1;
  int wake_read = -1;
  int wake_write = -1;
  std::atomic<bool> stopping{false};
  std::thread thread;

  // Answers handed back from the user-interface thread, by connection id.
  std::mutex lock;
  std::vector<std::pair<std::uint64_t, std::string>> answers;

  std::map<std::uint64_t, Connection> connections;
  std::uint64_t next_id = 1;
  std::chrono::milliseconds idle_limit = agent_idle_limit;
  // The time the idle limit is measured on.
  AgentServer::IdleClock clock;
  // The connections of the last poll, the bytes of answers they had not
  // read and their unfinished request lines, for callers that watch the
  // server.
  std::atomic<std::size_t> watched{0};
  std::atomic<std::size_t> unread{0};
  std::atomic<std::size_t> unfinished{0};

  ~State() {
    for (int fd : {listen_fd, wake_read, wake_write}) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
    for (auto& [id, connection] : connections) {
      ::close(connection.fd);
    }
  }

  Clock::time_point now() const { return clock ? clock() : Clock::now(); }

  void nudge() const {
    char byte = 1;
    [[maybe_unused]] auto n = ::write(wake_write, &byte, 1);
  }

  void hand_back(std::uint64_t id, std::string line) {
    {
      std::lock_guard guard(lock);
      answers.emplace_back(id, std::move(line));
    }
    nudge();
  }

  void serve(const std::shared_ptr<State>& self);
  // Closes the connections that waited for a request longer than the idle
  // limit, and those whose request line took longer than its limit; how long
  // until the next one would, or -1 for none.
  int close_idle(Clock::time_point now);
  void take_answers();
  // The server goes: the answers already handed back are sent once,
  // without waiting, and every connection is closed, so that a client that
  // was given a ticket has it and learns at once that nothing more comes.
  void send_last_answers_and_close();
  void accept_peers();
  void send_to(Connection& connection);
  void read_from(Connection& connection);
  void dispatch(const std::shared_ptr<State>& self, std::uint64_t id, Connection& connection);
};

namespace {

std::expected<void, std::string> own_folder(const std::filesystem::path& folder, bool make_private) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      return std::unexpected("cannot inspect " + folder.string() + ": " + std::strerror(errno));
    }
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      return std::unexpected("cannot create " + folder.string() + ": " + std::strerror(errno));
    }
    if (::lstat(folder.c_str(), &info) != 0) {
      return std::unexpected("cannot inspect " + folder.string() + ": " + std::strerror(errno));
    }
  }
  if (!S_ISDIR(info.st_mode)) {
    return std::unexpected(folder.string() + " is not a folder");
  }
  if (info.st_uid != ::getuid()) {
    return std::unexpected(folder.string() + " belongs to another user");
  }
  if (make_private && (info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    return std::unexpected("cannot make " + folder.string() + " private: " + std::strerror(errno));
  }
  return {};
}

// A socket left by an instance that ended is removed; a live one is not taken over.
std::expected<void, std::string> clear_stale(const std::filesystem::path& path,
                                             const unix_socket::SocketAddress& address) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return {};
  }
  if (!S_ISSOCK(info.st_mode)) {
    return std::unexpected(path.string() + " exists and is not a socket");
  }
  int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) {
    return std::unexpected(std::string("cannot create a socket: ") + std::strerror(errno));
  }
  bool live = ::connect(probe, address.get(), address.size()) == 0;
  ::close(probe);
  if (live) {
    return std::unexpected("another Settings window serves " + path.string());
  }
  ::unlink(path.c_str());
  return {};
}

} // namespace

std::expected<std::unique_ptr<AgentServer>, std::string> AgentServer::start(FrameLoop& loop,
                                                                            ActionRoad& road,
                                                                            const std::filesystem::path& path,
                                                                            std::chrono::milliseconds idle_limit,
                                                                            IdleClock clock) {
  bool chosen = std::getenv("KAVO_SETTINGS_SOCKET") != nullptr && path == agent_bridge::socket_path();
  if (auto folder = own_folder(path.parent_path().empty() ? "." : path.parent_path(), !chosen); !folder) {
    return std::unexpected(folder.error());
  }
  // A runtime folder deep enough to leave no room in an address is reached
  // through the folder: the socket is still where agents look for it.
  auto address = unix_socket::SocketAddress::of(path);
  if (!address) {
    return std::unexpected("cannot use " + path.string() + ": " + address.error());
  }
  if (auto cleared = clear_stale(path, *address); !cleared) {
    return std::unexpected(cleared.error());
  }
  auto state = std::make_shared<State>();
  state->path = path;
  state->loop = &loop;
  state->road = &road;
  state->idle_limit = idle_limit;
  state->clock = std::move(clock);
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    return std::unexpected(std::string("cannot create a pipe: ") + std::strerror(errno));
  }
  state->wake_read = pipe_fds[0];
  state->wake_write = pipe_fds[1];
  state->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (state->listen_fd < 0 || ::bind(state->listen_fd, address->get(), address->size()) != 0) {
    return std::unexpected("cannot bind " + path.string() + ": " + std::strerror(errno));
  }
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(state->listen_fd, 16) != 0) {
    std::string error = std::strerror(errno);
    ::unlink(path.c_str());
    return std::unexpected("cannot listen on " + path.string() + ": " + error);
  }
  state->thread = std::thread([state] { state->serve(state); });
  return std::unique_ptr<AgentServer>(new AgentServer(std::move(state)));
}

AgentServer::AgentServer(std::shared_ptr<State> state) : state(std::move(state)) {
}

AgentServer::~AgentServer() {
  state->stopping.store(true);
  state->nudge();
  if (state->thread.joinable()) {
    state->thread.join();
  }
  ::unlink(state->path.c_str());
  state->send_last_answers_and_close();
}

const std::filesystem::path& AgentServer::path() const {
  return state->path;
}

void AgentServer::look_at_idle_connections() const {
  state->nudge();
}

std::size_t AgentServer::watched_connections() const {
  return state->watched.load();
}

std::size_t AgentServer::unread_answer_bytes() const {
  return state->unread.load();
}

std::size_t AgentServer::unfinished_lines() const {
  return state->unfinished.load();
}

void AgentServer::State::serve(const std::shared_ptr<State>& self) {
  while (!stopping.load()) {
    int timeout = close_idle(now());
    // Always listened to: a connection beyond the limit is told so at once
    // instead of waiting unanswered in the backlog.
    std::vector<pollfd> fds{{wake_read, POLLIN, 0}, {listen_fd, POLLIN, 0}};
    std::vector<std::uint64_t> order;
    std::size_t unread_bytes = 0;
    std::size_t unfinished_lines = 0;
    for (auto& [id, connection] : connections) {
      unread_bytes += connection.out.size();
      unfinished_lines += connection.line_since ? 1 : 0;
      if (connection.nothing_to_poll()) {
        continue;
      }
      short events = 0;
      if (connection.reads_ahead()) {
        events |= POLLIN;
      }
      if (!connection.out.empty()) {
        events |= POLLOUT;
      }
      fds.push_back({connection.fd, events, 0});
      order.push_back(id);
    }
    watched.store(order.size());
    unread.store(unread_bytes);
    unfinished.store(unfinished_lines);
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) {
        continue;
      }
      logging::warn_target(
          agent_server_log_target, agent_server_log_module, "agent bridge stopped", {{"error", std::strerror(errno)}});
      return;
    }
    take_answers();
    if ((fds[1].revents & POLLIN) != 0) {
      accept_peers();
    }
    constexpr std::size_t first_connection = 2;
    for (std::size_t i = 0; i < order.size(); ++i) {
      auto found = connections.find(order[i]);
      if (found == connections.end()) {
        continue;
      }
      Connection& connection = found->second;
      short revents = fds[first_connection + i].revents;
      if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !connection.read_closed) {
        read_from(connection);
      }
      if ((revents & POLLOUT) != 0 && !connection.out.empty()) {
        send_to(connection);
      }
    }
    for (auto it = connections.begin(); it != connections.end();) {
      dispatch(self, it->first, it->second);
      const Connection& c = it->second;
      if (c.read_closed && !c.in_flight && c.lines.empty() && c.out.empty()) {
        ::close(c.fd);
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void AgentServer::State::send_to(Connection& connection) {
  ssize_t n = ::send(connection.fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL);
  if (n > 0) {
    connection.out.erase(0, static_cast<std::size_t>(n));
    connection.last_active = now();
    connection.unread_since = connection.last_active;
    if (connection.out.empty()) {
      // The memory of a large answer goes back at once, not when the next
      // answer replaces it.
      connection.out.shrink_to_fit();
    }
  } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
    connection.read_closed = true;
    connection.lines.clear();
    connection.queued_bytes = 0;
    connection.out.clear();
  }
}

int AgentServer::State::close_idle(Clock::time_point now) {
  std::optional<Clock::duration> soonest;
  auto wake_within = [&soonest](Clock::duration left) { soonest = soonest ? std::min(*soonest, left) : left; };
  for (auto it = connections.begin(); it != connections.end();) {
    Connection& connection = it->second;
    const bool held = !connection.reads_ahead();
    if (std::exchange(connection.reading_held, held) && !held && connection.line_since) {
      connection.line_since = now;
    }
    if (connection.line_since && !held) {
      auto taken = now - *connection.line_since;
      if (taken >= agent_request_line_limit) {
        if (connection.out.empty()) {
          std::string line = agent_bridge::error_answer(request_line_too_slow) + '\n';
          [[maybe_unused]] auto sent = ::send(connection.fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ::close(connection.fd);
        it = connections.erase(it);
        continue;
      }
      wake_within(agent_request_line_limit - taken);
    }
    auto idle = connection.idle_for(now);
    if (!idle) {
      ++it;
      continue;
    }
    if (*idle >= idle_limit) {
      ::close(connection.fd);
      it = connections.erase(it);
      continue;
    }
    wake_within(idle_limit - *idle);
    ++it;
  }
  if (!soonest) {
    return -1;
  }
  // Rounded up, so the wake comes after the limit, not just before it.
  auto millis = std::chrono::ceil<std::chrono::milliseconds>(*soonest).count();
  return static_cast<int>(std::min<std::int64_t>(millis, std::numeric_limits<int>::max()));
}

void AgentServer::State::take_answers() {
  char drain[256];
  while (::read(wake_read, drain, sizeof(drain)) > 0) {
  }
  std::vector<std::pair<std::uint64_t, std::string>> ready;
  {
    std::lock_guard guard(lock);
    ready.swap(answers);
  }
  for (auto& [id, line] : ready) {
    auto found = connections.find(id);
    if (found == connections.end()) {
      continue;
    }
    found->second.add_answer(line, now());
    found->second.in_flight = false;
    found->second.last_active = now();
  }
}

void AgentServer::State::send_last_answers_and_close() {
  take_answers();
  for (auto& [id, connection] : connections) {
    if (!connection.out.empty()) {
      send_to(connection);
    }
    ::close(connection.fd);
  }
  connections.clear();
  ::close(std::exchange(listen_fd, -1));
}

// Takes every connection that waits, so none is left in the backlog until
// the next wake.
void AgentServer::State::accept_peers() {
  while (true) {
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) {
        continue;
      }
      return;
    }
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
      logging::warn_target(agent_server_log_target, agent_server_log_module, "refused an agent of another user", {});
      ::close(fd);
      continue;
    }
    if (connections.size() >= max_connections) {
      std::string line = agent_bridge::error_answer(too_many_connections) + '\n';
      [[maybe_unused]] auto sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      ::close(fd);
      continue;
    }
    Connection connection;
    connection.fd = fd;
    connection.last_active = now();
    connections.emplace(next_id++, std::move(connection));
  }
}

void AgentServer::State::read_from(Connection& connection) {
  char buffer[read_chunk];
  ssize_t n = ::recv(connection.fd, buffer, sizeof(buffer), 0);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    connection.read_closed = true;
    return;
  }
  if (n > 0) {
    connection.last_active = now();
    std::vector<agent_bridge::LineReader::Line> lines;
    const std::string_view bytes(buffer, static_cast<std::size_t>(n));
    connection.reader.feed(bytes, lines);
    if (!connection.reader.within_line()) {
      connection.line_since.reset();
    } else if (!connection.line_since || bytes.find('\n') != std::string_view::npos) {
      // The line that is still open began in these bytes.
      connection.line_since = connection.last_active;
    }
    for (auto& line : lines) {
      connection.queued_bytes += line.text.size();
      connection.lines.push_back(std::move(line));
    }
  }
}

void AgentServer::State::dispatch(const std::shared_ptr<State>& self, std::uint64_t id, Connection& connection) {
  while (!connection.in_flight && !connection.lines.empty() && !connection.answers_pile_up()) {
    auto line = std::move(connection.lines.front());
    connection.lines.pop_front();
    connection.queued_bytes -= line.text.size();
    if (line.too_long) {
      connection.add_answer(agent_bridge::error_answer("the request line is longer than 1 MiB"), now());
      continue;
    }
    auto request = agent_bridge::read_request(line.text);
    if (!request) {
      connection.add_answer(agent_bridge::error_answer(request.error()), now());
      continue;
    }
    connection.in_flight = true;
    loop->post([self, id, request = std::move(*request)](FrameLoop& ui) {
      if (self->stopping.load()) {
        return;
      }
      answer_request(ui, *self->road, request, [self, id](Json answer) {
        self->hand_back(id, agent_bridge::answer_line(answer));
      });
    });
  }
}

} // namespace kavo_ui
