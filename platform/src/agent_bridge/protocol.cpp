/*
 * Turns bytes from the agent socket into typed requests, and resources into JSON answers.
 * `LineReader` cuts the stream into lines; `read_request` parses one line, checks its "op" and
 * passes it to `read_members`, which refuses unknown fields and then builds the request type for
 * that op. Going out, `resource_json` describes a resource tree, and `answer_line` dumps a value
 * as a single line without its newline. Bad input comes back as an error text, which
 * `error_answer` can wrap in an object.
 */
#include <agent_bridge/protocol.hpp>

#include <text_forms/json_nesting.hpp>

#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <unistd.h>

namespace agent_bridge {
namespace {

using Json = nlohmann::ordered_json;

// Refuses members the op does not name.
std::expected<void, std::string> only_members(const Json& request, std::initializer_list<std::string_view> allowed) {
  for (const auto& [name, value] : request.items()) {
    (void)value;
    // "op" itself is allowed for each request, so the lists passed in leave it out.
    bool known = name == "op";
    for (auto a : allowed) {
      known = known || name == a;
    }
    if (!known) {
      // Reading "op" as a string here relies on `read_request` having checked that it is one.
      return std::unexpected("unknown field \"" + name + "\" for op \"" + request["op"].get<std::string>() + "\"");
    }
  }
  return {};
}

// For required fields: a missing one and one of the wrong type get different messages. An empty
// string passes, so a caller that cannot take one must check for it.
std::expected<std::string, std::string> text_member(const Json& request, const char* name) {
  auto it = request.find(name);
  if (it == request.end()) {
    return std::unexpected(std::string("missing field \"") + name + "\"");
  }
  if (!it->is_string()) {
    return std::unexpected(std::string("field \"") + name + "\" must be a string");
  }
  return it->get<std::string>();
}

std::expected<Request, std::string> read_invoke(const Json& request) {
  auto resource = text_member(request, "resource");
  if (!resource) {
    return std::unexpected(resource.error());
  }
  auto action = text_member(request, "action");
  if (!action) {
    return std::unexpected(action.error());
  }
  InvokeRequest invoke{std::move(*resource), std::move(*action), {}};
  // "args" may be left out, but if given it must be an object; null is refused too.
  if (auto args = request.find("args"); args != request.end()) {
    if (!args->is_object()) {
      return std::unexpected("field \"args\" must be an object");
    }
    invoke.args.values = *args;
  }
  return invoke;
}

std::expected<Request, std::string> read_poll(const Json& request) {
  auto ticket = text_member(request, "ticket");
  if (!ticket) {
    return std::unexpected(ticket.error());
  }
  // Without "cancel" the poll only asks; it has to be set to true to cancel.
  PollRequest poll{std::move(*ticket), false};
  if (auto cancel = request.find("cancel"); cancel != request.end()) {
    if (!cancel->is_boolean()) {
      return std::unexpected("field \"cancel\" must be a boolean");
    }
    poll.cancel = cancel->get<bool>();
  }
  return poll;
}

std::expected<Request, std::string> read_search(const Json& request) {
  auto query = text_member(request, "query");
  if (!query) {
    return std::unexpected(query.error());
  }
  SearchRequest search{std::move(*query), default_search_limit};
  if (auto limit = request.find("limit"); limit != request.end()) {
    // The parser stores whole numbers from zero up as unsigned, so 5 and 0 pass while -1, 5.0 and
    // "5" are refused.
    if (!limit->is_number_unsigned()) {
      return std::unexpected("field \"limit\" must be a non-negative integer");
    }
    auto value = limit->get<std::uint64_t>();
    // Where `size_t` is narrower than 64 bits a plain cast would cut off the high bits and could
    // turn a huge limit into a small one, so it is capped instead.
    search.limit = value > std::numeric_limits<std::size_t>::max() ? std::numeric_limits<std::size_t>::max()
                                                                   : static_cast<std::size_t>(value);
  }
  return search;
}

// In each branch the field names are checked before any value is read, so a misspelled field is
// reported as unknown rather than as a missing one. A new op needs its own branch here with its
// own list.
std::expected<Request, std::string> read_members(const Json& request, std::string_view op) {
  auto members = [&](std::initializer_list<std::string_view> allowed) { return only_members(request, allowed); };
  if (op == "tree" || op == "state" || op == "present") {
    // These ops take nothing but "op": {"op":"tree","id":"x"} fails with unknown field "id" for op
    // "tree".
    if (auto ok = members({}); !ok) {
      return std::unexpected(ok.error());
    }
    if (op == "present") {
      return PresentRequest{};
    }
    return op == "tree" ? Request{TreeRequest{}} : Request{StateRequest{}};
  }
  if (op == "resolve") {
    if (auto ok = members({"id"}); !ok) {
      return std::unexpected(ok.error());
    }
    auto id = text_member(request, "id");
    if (!id) {
      return std::unexpected(id.error());
    }
    return ResolveRequest{std::move(*id)};
  }
  if (op == "invoke") {
    if (auto ok = members({"resource", "action", "args"}); !ok) {
      return std::unexpected(ok.error());
    }
    return read_invoke(request);
  }
  if (op == "poll") {
    if (auto ok = members({"ticket", "cancel"}); !ok) {
      return std::unexpected(ok.error());
    }
    return read_poll(request);
  }
  if (op == "search") {
    if (auto ok = members({"query", "limit"}); !ok) {
      return std::unexpected(ok.error());
    }
    return read_search(request);
  }
  if (op == "screenshot") {
    if (auto ok = members({"path"}); !ok) {
      return std::unexpected(ok.error());
    }
    auto path = text_member(request, "path");
    if (!path) {
      return std::unexpected(path.error());
    }
    // An empty path would also fail the next test, but this gives a clearer message.
    if (path->empty()) {
      return std::unexpected("field \"path\" must not be empty");
    }
    // The window writes the file: a relative path would land wherever it
    // happens to run, and only a picture may be written.
    if (!std::filesystem::path(*path).is_absolute()) {
      return std::unexpected("field \"path\" must be an absolute path");
    }
    // The match is exact on case, so "/tmp/a.PNG" is refused.
    if (!path->ends_with(".png")) {
      return std::unexpected("field \"path\" must end with \".png\"");
    }
    return ScreenshotRequest{std::filesystem::path(*path)};
  }
  return std::unexpected("unknown op \"" + std::string(op) + "\"");
}

Json param_json(const kavo_actions::ActionParam& param) {
  Json out = Json::object();
  out["name"] = param.name;
  out["kind"] = kavo_actions::param_kind_name(param.kind);
  out["required"] = param.required != 0;
  out["description"] = param.description;
  out["options"] = param.options;
  // A parameter without a schema gets an explicit null, so the key is there either way.
  out["schema"] = param.schema ? *param.schema : Json(nullptr);
  return out;
}

// Gives null unless the action's input holds a JSON object with a "description"; the value found
// is passed on whatever its type.
Json input_description(const kavo_actions::ActionSpec& spec) {
  const auto* schema = std::get_if<Json>(&spec.input);
  if (schema == nullptr || !schema->is_object()) {
    return nullptr;
  }
  auto it = schema->find("description");
  return it == schema->end() ? Json(nullptr) : *it;
}

// The keys appear in the order they are set here, since `ordered_json` keeps insertion order.
// Absent values become null rather than leaving their key out.
Json action_json(const kavo_actions::ActionSpec& spec) {
  Json out = Json::object();
  out["id"] = spec.id;
  out["label"] = spec.label;
  out["mode"] = spec.mode;
  out["operation_kind"] = spec.operation_kind ? Json(*spec.operation_kind) : Json(nullptr);
  out["input_description"] = input_description(spec);
  out["tags"] = spec.contract.tags;
  out["privileged"] = spec.is_privileged;
  out["destructive"] = spec.is_destructive;
  Json params = Json::array();
  for (const auto& param : spec.params) {
    params.push_back(param_json(param));
  }
  out["params"] = std::move(params);
  return out;
}

} // namespace

std::expected<Request, std::string> read_request(std::string_view line) {
  // Runs on the raw text, so a line that nests too deeply is turned away before a value is built
  // from it.
  if (text_forms::json_nests_too_deep(line)) {
    return std::unexpected(std::string(nests_too_deeply));
  }
  Json request;
  // The throwing parse is used for its message, which says where the text went wrong; the
  // exception goes no further than this function.
  try {
    request = Json::parse(line);
  } catch (const Json::exception& e) {
    return std::unexpected(std::string("malformed JSON: ") + e.what());
  }
  if (!request.is_object()) {
    return std::unexpected("a request must be a JSON object");
  }
  auto op = request.find("op");
  // Must come before `read_members`, which takes "op" to be a string.
  if (op == request.end() || !op->is_string()) {
    return std::unexpected("a request needs \"op\" as a string");
  }
  return read_members(request, op->get<std::string>());
}

// Bytes may arrive cut at any point, so `partial` and `dropping` carry over between calls. Feeding
// "ab" and then "c\r\nd" adds the line "abc" on the second call and keeps "d" for later.
void LineReader::feed(std::string_view bytes, std::vector<Line>& lines) {
  while (!bytes.empty()) {
    auto newline = bytes.find('\n');
    std::string_view piece = bytes.substr(0, newline);
    bytes = newline == std::string_view::npos ? std::string_view() : bytes.substr(newline + 1);
    if (!dropping) {
      // Tested before appending, so `partial` does not grow past the limit however long the line
      // is. The overlong line is reported once, right here and with no text, and the rest of it is
      // skipped up to its newline.
      if (partial.size() + piece.size() > max_line_bytes) {
        lines.push_back(Line{{}, true});
        partial.clear();
        dropping = true;
      } else {
        partial.append(piece);
      }
    }
    // No newline in these bytes: what was gathered waits for the next call.
    if (newline == std::string_view::npos) {
      return;
    }
    // A dropped line was already reported when it passed the limit, so its end adds nothing.
    if (!dropping) {
      if (!partial.empty() && partial.back() == '\r') {
        partial.pop_back();
      }
      lines.push_back(Line{std::move(partial), false});
    }
    // Needed after the move above too, since a moved-from string has no guaranteed contents. From
    // here the next line starts fresh, even after a dropped one.
    partial.clear();
    dropping = false;
  }
}

std::string error_answer(std::string_view message) {
  Json answer = Json::object();
  answer["error"] = std::string(message);
  return answer_line(answer);
}

std::string answer_line(const nlohmann::ordered_json& answer) {
  // An indent of -1 keeps everything on one line, which the line-based protocol depends on.
  // Invalid UTF-8 is replaced, where the default would throw. The sender adds the newline.
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

nlohmann::ordered_json resource_json(const kavo_actions::Resource& resource) {
  Json out = Json::object();
  out["id"] = resource.id;
  out["type"] = resource.type;
  out["title"] = resource.title;
  Json actions = Json::array();
  for (const auto& spec : resource.actions) {
    actions.push_back(action_json(spec));
  }
  out["actions"] = std::move(actions);
  Json children = Json::array();
  for (const auto& child : resource.children) {
    // Calls itself for each child, so the answer holds the whole tree below `resource`; a leaf
    // gets an empty array.
    children.push_back(resource_json(child));
  }
  out["children"] = std::move(children);
  return out;
}

// The first usable choice wins: the explicit variable, then the runtime folder, then a folder
// under /tmp. A variable that is set but empty counts as unset.
std::filesystem::path socket_path() {
  if (const char* explicit_path = std::getenv("KAVO_SETTINGS_SOCKET"); explicit_path != nullptr && *explicit_path) {
    return explicit_path;
  }
  // A relative runtime folder is ignored, as it would depend on the directory each process was
  // started in.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    return std::filesystem::path(runtime) / "kavo-settings" / "agent.sock";
  }
  // /tmp is shared, so the user id keeps users apart: for uid 1000 the folder name ends in
  // "-1000".
  return std::filesystem::path("/tmp") / ("kavo-settings-" + std::to_string(::getuid())) / "agent.sock";
}

} // namespace agent_bridge
