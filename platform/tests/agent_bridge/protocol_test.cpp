/*
 * Checks the line protocol without a socket: text goes straight into the request parser and the
 * line reader, and answers are compared as JSON or as exact text. The parts follow the way of a
 * request, from bytes to lines, from a line to one typed request or an error text, and from a
 * resource or an error back to JSON. The socket path test changes environment variables, which the
 * whole process shares.
 */
#include <agent_bridge/protocol.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace agent_bridge;

// Depth 2 gives "[[]]". The brackets balance at every depth, so the text stays valid JSON and
// nesting is the only reason to refuse it.
std::string deep_array(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(AgentProtocol, ReadsEachOpAndRefusesWhatDoesNotFit) {
  struct Case {
    const char* name;
    std::string line;
    // Empty: the request is read.
    std::string error;
  };
  // The nesting cases count the request object and `args` as levels too: 62 arrays make 64 levels
  // and are read, 63 make 65 and are refused. Sixty thousand must come back as the same error, not
  // exhaust the stack.
  std::vector<Case> cases = {
      {"tree", R"({"op":"tree"})", ""},
      {"state", R"({"op":"state"})", ""},
      {"resolve", R"({"op":"resolve","id":"settings.root"})", ""},
      {"invoke without args", R"({"op":"invoke","resource":"r","action":"a"})", ""},
      {"poll with cancel", R"({"op":"poll","ticket":"t","cancel":true})", ""},
      {"search with limit", R"({"op":"search","query":"wi","limit":3})", ""},
      {"screenshot", R"({"op":"screenshot","path":"/tmp/x.png"})", ""},
      {"present", R"({"op":"present"})", ""},
      {"present with a member", R"({"op":"present","id":"x"})", "unknown field \"id\" for op \"present\""},
      {"malformed JSON", R"({"op":"tree")", "malformed JSON"},
      {"not an object", R"(["tree"])", "a request must be a JSON object"},
      {"no op", R"({"id":"x"})", "a request needs \"op\" as a string"},
      {"unknown op", R"({"op":"reboot"})", "unknown op \"reboot\""},
      {"unknown field", R"({"op":"tree","id":"x"})", "unknown field \"id\" for op \"tree\""},
      {"args not an object", R"({"op":"invoke","resource":"r","action":"a","args":[1]})", "must be an object"},
      {"missing resource", R"({"op":"invoke","action":"a"})", "missing field \"resource\""},
      {"ticket of another type", R"({"op":"poll","ticket":7})", "field \"ticket\" must be a string"},
      {"negative limit", R"({"op":"search","query":"q","limit":-1})", "non-negative integer"},
      {"empty screenshot path", R"({"op":"screenshot","path":""})", "must not be empty"},
      {"relative screenshot path", R"({"op":"screenshot","path":"shot.png"})", "must be an absolute path"},
      {"screenshot path of another kind", R"({"op":"screenshot","path":"/tmp/notes.txt"})", "must end with \".png\""},
      {"screenshot path ending in upper case", R"({"op":"screenshot","path":"/tmp/x.PNG"})", "must end with \".png\""},
      {"args nesting at the limit",
       R"({"op":"invoke","resource":"r","action":"a","args":{"v":)" + deep_array(62) + "}}",
       ""},
      {"args nesting one level past the limit",
       R"({"op":"invoke","resource":"r","action":"a","args":{"v":)" + deep_array(63) + "}}",
       "the request nests too deeply"},
      {"args nesting sixty thousand levels",
       R"({"op":"invoke","resource":"r","action":"a","args":{"v":)" + deep_array(60000) + "}}",
       "the request nests too deeply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = read_request(c.line);
    if (c.error.empty()) {
      // The message is built only when the check fails, so error() is not called on a request that
      // was read.
      EXPECT_TRUE(request.has_value()) << request.error();
    } else {
      ASSERT_FALSE(request.has_value());
      EXPECT_NE(request.error().find(c.error), std::string::npos) << request.error();
    }
  }
}

TEST(AgentProtocol, KeepsTheArgumentsOfAnInvocation) {
  auto request = read_request(R"({"op":"invoke","resource":"settings.section:time_date","action":"24-hour",)"
                              R"("args":{"value":false}})");
  ASSERT_TRUE(request.has_value());
  // std::get throws when the request holds another type, so a wrongly chosen op fails the test
  // here.
  const auto& invoke = std::get<InvokeRequest>(*request);
  EXPECT_EQ(invoke.resource, "settings.section:time_date");
  EXPECT_EQ(invoke.args.boolean("value"), false);
}

TEST(AgentProtocol, SplitsLinesAcrossReadsAndDropsOverlongOnes) {
  LineReader reader;
  std::vector<LineReader::Line> lines;
  reader.feed("{\"op\":", lines);
  EXPECT_TRUE(lines.empty());
  // This chunk ends the line begun above and brings a second one whole. The carriage return before
  // the line feed must not stay in the text.
  reader.feed("\"tree\"}\r\n{\"op\":\"state\"}\n", lines);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].text, R"({"op":"tree"})");
  EXPECT_EQ(lines[1].text, R"({"op":"state"})");

  // feed appends to `lines` and does not empty it, so the counts below start from here.
  lines.clear();
  std::string huge(max_line_bytes, 'x');
  reader.feed(huge, lines);
  // Two bytes past the limit and still no line feed: the line is reported as too long without
  // waiting for its end.
  reader.feed("yy", lines);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(lines[0].too_long);
  EXPECT_EQ(reader.pending(), 0U) << "nothing of the long line is kept";
  // `lines` was not cleared, so index 0 is still the report of the long line and index 1 is the
  // request after the dropped "zz".
  reader.feed("zz\n{\"op\":\"tree\"}\n", lines);
  ASSERT_EQ(lines.size(), 2U) << "the long line's tail is dropped, the next line is served";
  EXPECT_EQ(lines[1].text, R"({"op":"tree"})");
}

TEST(AgentProtocol, ALineOfExactlyTheLimitIsKept) {
  LineReader reader;
  std::vector<LineReader::Line> lines;
  // The line feed does not count towards the limit; the text alone may fill it.
  reader.feed(std::string(max_line_bytes, ' ') + "\n", lines);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_FALSE(lines[0].too_long);
}

TEST(AgentProtocol, WritesNodesWithTheirActionsAndParameters) {
  kavo_actions::ActionParam param;
  param.name = "value";
  param.kind = kavo_actions::ParamKind::boolean;
  param.description = "On or off";
  kavo_actions::ActionSpec spec;
  spec.id = "24-hour";
  spec.label = "Use 24-hour time";
  spec.mode = 1;
  spec.operation_kind = "settings.time-date-operation";
  spec.params = {param};
  spec.input = kavo_actions::derive_input(spec.params, nullptr, "On or off on this device");
  kavo_actions::Resource child{"settings.item:x", "settings.item", "X", {}, {}};
  kavo_actions::Resource node{"settings.section:time_date", "settings.section", "Time & Date", {child}, {spec}};

  auto json = resource_json(node);
  EXPECT_EQ(json["id"], "settings.section:time_date");
  EXPECT_EQ(json["children"][0]["id"], "settings.item:x");
  const auto& action = json["actions"][0];
  EXPECT_EQ(action["mode"], 1);
  EXPECT_EQ(action["operation_kind"], "settings.time-date-operation");
  EXPECT_EQ(action["input_description"], "On or off on this device");
  // Neither `privileged` nor `required` was set above, so these checks also fix the defaults as
  // false and true.
  EXPECT_EQ(action["privileged"], false);
  EXPECT_EQ(action["params"][0]["kind"], "boolean");
  EXPECT_EQ(action["params"][0]["required"], true);
  // `action` is const, so operator[] cannot add a missing member as null: the key itself has to be
  // written.
  EXPECT_TRUE(action["params"][0]["schema"].is_null());
}

TEST(AgentProtocol, AnswersStayOneLineWhateverTheText) {
  EXPECT_EQ(error_answer("bad\nline"), R"({"error":"bad\nline"})");
  // A byte that is not valid UTF-8 becomes the replacement character, EF BF BD, so the answer is
  // still valid JSON text.
  EXPECT_EQ(error_answer("\xff"), "{\"error\":\"\xEF\xBF\xBD\"}");
}

TEST(AgentProtocol, FindsTheSocketByTheUsualRules) {
  // Both come back as they were: the tests after this one in the process
  // read them.
  kavo_test::ScopedEnv socket_env("KAVO_SETTINGS_SOCKET", "/run/x/agent.sock");
  kavo_test::ScopedEnv runtime_env("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(socket_path(), "/run/x/agent.sock");
  ::unsetenv("KAVO_SETTINGS_SOCKET");
  ::setenv("XDG_RUNTIME_DIR", "/run/user/7", 1);
  EXPECT_EQ(socket_path(), "/run/user/7/kavo-settings/agent.sock");
  ::setenv("XDG_RUNTIME_DIR", "relative", 1);
  // A relative runtime folder is not used. rfind from position 0 tests only the start of the
  // folder's name and leaves the rest open.
  EXPECT_EQ(socket_path().parent_path().filename().string().rfind("kavo-settings-", 0), 0U);
}

} // namespace
