/*
 * Builds workspace records as JSON text, reads them with read_workspace_access and compares the
 * result as one line of text per workspace. The helpers grant and record assemble the input, and
 * shown flattens what was read, so a case is a pair of readable texts. Further tests check that
 * one unfitting value refuses the whole record, and that load_workspace_access finds the record
 * under a configuration root.
 */
#include "panes/privacy/workspace_access.hpp"

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

// One grant of `app` as the record writes it.
std::string grant(const std::string& app,
                  const std::string& scope,
                  const std::string& verb = "\"Read\"",
                  const std::string& extra = "") {
  // The arguments go in unescaped. A scope or verb therefore has to be complete JSON with its own
  // quotes, and extra has to begin with a comma, as in `, "expiry": "AfterUse"`.
  return R"({"subject": {"Principal": {"App": ")" + app + R"("}}, "scope": )" + scope +
         R"(, "effect": "Grant", "verb": )" + verb + extra + "}";
}

// Takes pairs of a workspace name and its finished grants. An empty grant list still writes the
// workspace, with "capabilities": [].
std::string record(const std::vector<std::pair<std::string, std::vector<std::string>>>& workspaces) {
  std::string text = R"({"version": 3, "workspaces": [)";
  for (std::size_t w = 0; w < workspaces.size(); ++w) {
    // The std::string around the raw literal is needed: the separator and the literal are both
    // character pointers, which cannot be added.
    text += (w > 0 ? ", " : "") + std::string(R"({"name": ")") + workspaces[w].first + R"(", "capabilities": [)";
    for (std::size_t c = 0; c < workspaces[w].second.size(); ++c) {
      text += (c > 0 ? ", " : "") + workspaces[w].second[c];
    }
    text += "]}";
  }
  return text + "]}";
}

// Each workspace as "title: app[category description expiry; …] …".
std::vector<std::string> shown(const WorkspaceAccess& access) {
  // Dereferences the access unchecked, so a caller has to make sure first that the record was
  // read. Applications and rows keep the order they were read in; nothing is sorted here, which
  // lets the expected lines check the order too.
  std::vector<std::string> lines;
  for (const auto& workspace : *access) {
    std::string line = workspace_title(workspace.name) + ":";
    for (const auto& app : workspace.apps) {
      line += " " + app.app_id + "[";
      for (std::size_t i = 0; i < app.rows.size(); ++i) {
        const auto& row = app.rows[i];
        line += (i > 0 ? "; " : "") + row.category_label + " " + row.description + " " + row.expiry_label;
      }
      line += "]";
    }
    lines.push_back(line);
  }
  return lines;
}

struct GrantCase {
  const char* name;
  std::string text;
  std::vector<std::string> workspaces;
  std::string summary;
};

// The third case shows the rules together: org.abc comes before org.zed although it was recorded
// later, its rows run Camera, Files, Network, and a name of three spaces is titled "Workspace".
// Its four and two grants add up to "6 grants across 2 workspaces". A workspace left without rows
// is not counted, so an empty Home gives 0 across 0.
TEST(WorkspaceAccess, GrantsAreSelectedGroupedAndCounted) {
  const std::string camera = R"({"Device": "camera"})";
  const std::vector<GrantCase> cases = {
      {"a person's grant and a restriction give no row",
       record({{"Home",
                {R"({"subject": {"Principal": {"Person": "ana"}}, "scope": {"Device": "camera"}, "effect": "Grant",
                     "verb": "Read"})",
                 R"({"subject": {"Principal": {"App": "a"}}, "scope": {"Device": "camera"}, "effect": "Restrict",
                     "verb": "Read"})",
                 grant("b", camera)}}}),
       {"Home: b[Camera Capture video Always]"},
       "1 grant across 1 workspace"},
      {"a device outside the four leaves its workspace out",
       record({{"Radio", {grant("a", R"({"Device": "bluetooth"})")}}, {"Home", {grant("a", camera)}}}),
       {"Home: a[Camera Capture video Always]"},
       "1 grant across 1 workspace"},
      {"applications by id, rows by category then description",
       record({{"Work",
                {grant("org.zed", camera),
                 grant("org.abc", R"({"NetHost": "*"})", "\"Read\"", R"(, "expiry": {"AtUnix": 99})"),
                 grant("org.abc", camera, "\"Read\"", R"(, "expiry": "EndOfSession")"),
                 grant("org.abc", R"({"FsPath": "/home/ana/Docs"})", "\"Write\"", R"(, "expiry": "AfterUse")")}},
               {"   ", {grant("x", R"({"NetHost": "example.org"})"), grant("x", R"({"Device": "screencast"})")}}}),
       {"Work: org.abc[Camera Capture video Until log out; Files /home/ana/Docs  ·  read & write Once; Network Any "
        "host Temporary] org.zed[Camera Capture video Always]",
        "Workspace: x[Network example.org Always; Screen sharing Stream this workspace Always]"},
       "6 grants across 2 workspaces"},
      {"reading verbs are read-only",
       record({{"Home",
                {grant("a", R"({"FsPath": "/srv"})", "\"Comment\""),
                 grant("a", R"({"Device": "remote-desktop"})", "\"Admin\"")}}}),
       {"Home: a[Files /srv  ·  read-only Always; Remote control Inject pointer & keyboard Always]"},
       "2 grants across 1 workspace"},
      {"no grant at all", record({{"Home", {}}}), {}, "0 grants across 0 workspaces"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto access = read_workspace_access(c.text);
    // Has to stop the test here, because shown and the summary both dereference the access.
    ASSERT_TRUE(access);
    EXPECT_EQ(shown(access), c.workspaces);
    EXPECT_EQ(grant_summary(*access), c.summary);
  }
}

// In the first case Home is well formed and just Work carries the unlisted "note", yet nothing of
// Home may survive. A partial list would show fewer grants than the record holds.
TEST(WorkspaceAccess, AValueThatDoesNotFitMakesTheWholeRecordUnavailable) {
  const std::string camera = R"({"Device": "camera"})";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"an unlisted key in one grant",
       record({{"Home", {grant("a", camera)}}, {"Work", {grant("b", camera, "\"Read\"", R"(, "note": 1)")}}})},
      {"a missing verb",
       record({{"Home", {R"({"subject": {"Principal": {"App": "a"}}, "scope": "Workspace", "effect": "Grant"})"}}})},
      {"an unknown verb", record({{"Home", {grant("a", camera, "\"Delete\"")}}})},
      {"a user key of 31 bytes",
       record({{"Home", {R"({"subject": {"User": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,
                     27,28,29,30,31]}, "scope": "Workspace", "effect": "Grant", "verb": "Read"})"}}})},
      {"a resource that is no UUID", record({{"Home", {grant("a", R"({"ResourceInstance": "abc"})")}}})},
      {"a negative expiry", record({{"Home", {grant("a", camera, "\"Read\"", R"(, "expiry": {"AtUnix": -1})")}}})},
      {"no JSON", "{\"workspaces\": ["},
      {"workspaces that are no list", R"({"workspaces": {}})"},
  };
  // The record is refused as a whole for a wrong shape as well as for broken JSON: {"workspaces":
  // {}} parses but holds an object where a list belongs.
  for (const auto& [name, text] : cases) {
    EXPECT_FALSE(read_workspace_access(text)) << name;
  }
  // The counterpart to the refusals: "Workspace" reads as a bare string and as an object with
  // null, and the keys "id" and "granted_by" are accepted. A reader that became too strict would
  // fail here.
  EXPECT_TRUE(read_workspace_access(record({{"Home",
                                             {grant("a", "\"Workspace\""),
                                              grant("a", R"({"Workspace": null})"),
                                              grant("a", R"({"ResourceType": "Kanban"})"),
                                              grant("a",
                                                    R"({"Action": {"app": "a", "action": "b"}})",
                                                    "\"Read\"",
                                                    R"(, "id": "g1", "granted_by": {"Person": "ana"})")}}})))
      << "every scope form reads";
}

// Goes from no root, to a root without a record, to a root with one, so that the last step differs
// from the second by the file alone.
TEST(WorkspaceAccess, WithoutAConfigurationRootOrFileNothingIsRead) {
  EXPECT_FALSE(load_workspace_access(std::nullopt));
  kavo_test::TempDir root;
  EXPECT_FALSE(load_workspace_access(root.path()));
  // The record lies directly in the root as "state.json"; the size checked below counts
  // workspaces, not grants.
  kavo_test::write_file(root.path() / "state.json", record({{"Home", {grant("a", R"({"Device": "camera"})")}}}));
  auto access = load_workspace_access(root.path());
  ASSERT_TRUE(access);
  EXPECT_EQ(access->size(), 1U);
}

} // namespace
} // namespace settings::panes
