/*
 * Turns the JSON text of the shared access record into grants grouped by workspace and
 * application. Loading reads the file, parsing checks the text, and workspace_of and grant_of walk
 * down to the single grants. A value that does not fit throws Unreadable, which
 * read_workspace_access catches and answers with none for the whole record. A well-formed entry
 * that the page does not list is left out quietly instead, so "invalid" and "not shown" must stay
 * separate results.
 */
#include "panes/privacy/workspace_access.hpp"

#include "faults/unreadable_file.hpp"
#include "pane_lists/list_orders.hpp"
#include "text/unicode_text.hpp"

#include <stored_file/stored_file.hpp>
#include <text_forms/json_nesting.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <map>

namespace settings::panes {
namespace {

using Json = nlohmann::json;

constexpr std::string_view log_module = "settings::panes::privacy";
constexpr std::string_view not_an_access_record = "it is not a workspace access record";

// The record is shared with the desktop's other readers, which refuse a
// value that does not fit; so does this page, for the whole file.
struct Unreadable {};

template <std::size_t N> bool one_of(const Json& value, const std::array<std::string_view, N>& names) {
  // The type test must come first: get on a value that is not a string throws the JSON library's
  // own exception, which the handler for Unreadable does not catch.
  return value.is_string() && std::ranges::find(names, value.get<std::string>()) != names.end();
}

// A unit variant: a bare string, or the name with null.
template <std::size_t N> std::string unit_variant(const Json& value, const std::array<std::string_view, N>& names) {
  if (one_of(value, names)) {
    return value.get<std::string>();
  }
  // The size test guards begin(), which may not be dereferenced on an empty object. {"Grant":
  // null} reads the same as "Grant".
  if (value.is_object() && value.size() == 1 && value.begin().value().is_null() &&
      std::ranges::find(names, value.begin().key()) != names.end()) {
    return value.begin().key();
  }
  throw Unreadable{};
}

// The one member of an externally tagged variant with data.
std::pair<std::string, const Json*> tagged(const Json& value) {
  if (!value.is_object() || value.size() != 1) {
    throw Unreadable{};
  }
  // The pointer refers into the parsed document and is valid only while that document lives.
  // {"App": "editor"} gives "App" and a pointer to "editor".
  return {value.begin().key(), &value.begin().value()};
}

const std::string& text(const Json& value) {
  if (!value.is_string()) {
    throw Unreadable{};
  }
  return value.get_ref<const std::string&>();
}

// These are closed, case-sensitive lists. A name outside them makes the whole record unreadable,
// so a new variant has to be added here before records use it.
constexpr std::array<std::string_view, 5> principal_kinds = {"Person", "App", "Agent", "Token", "Room"};
constexpr std::array<std::string_view, 5> roles = {"Owner", "Editor", "Commenter", "Viewer", "Denied"};
constexpr std::array<std::string_view, 5> artifact_kinds = {"Note", "File", "Cluster", "Kanban", "ChatLog"};
constexpr std::array<std::string_view, 2> effects = {"Grant", "Restrict"};
constexpr std::array<std::string_view, 5> verbs = {"Read", "Comment", "Write", "Invite", "Admin"};
constexpr std::array<std::string_view, 1> workspace_scope = {"Workspace"};
constexpr std::array<std::string_view, 3> unit_expiries = {"Never", "EndOfSession", "AfterUse"};

struct Principal {
  std::string kind;
  std::string id;
};

Principal principal(const Json& value) {
  auto [kind, inner] = tagged(value);
  if (std::ranges::find(principal_kinds, kind) == principal_kinds.end()) {
    throw Unreadable{};
  }
  return {kind, text(*inner)};
}

// Takes off a 9-character URN prefix, or the braces around a 36-character id (38 in all). What
// remains must be 32 hex digits, or 36 characters with dashes at positions 8, 13, 18 and 23.
bool is_uuid(std::string_view id) {
  if (id.starts_with("urn:uuid:")) {
    id.remove_prefix(9);
  } else if (id.size() == 38 && id.front() == '{' && id.back() == '}') {
    id = id.substr(1, 36);
  }
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  if (id.size() == 32) {
    return std::ranges::all_of(id, hex);
  }
  if (id.size() != 36) {
    return false;
  }
  for (std::size_t i = 0; i < id.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? id[i] != '-' : !hex(id[i])) {
      return false;
    }
  }
  return true;
}

// The subject's application id, when it is an application.
std::optional<std::string> subject_app(const Json& value) {
  auto [kind, inner] = tagged(value);
  // Role and User subjects never yield an application, but their data is still checked, so a
  // malformed one refuses the record.
  if (kind == "Role") {
    unit_variant(*inner, roles);
    return std::nullopt;
  }
  if (kind == "User") {
    // A user is an array of exactly 32 whole numbers from 0 to 255; -1, 256 or 1.5 is refused.
    if (!inner->is_array() || inner->size() != 32 || !std::ranges::all_of(*inner, [](const Json& byte) {
          return byte.is_number_unsigned() && byte.get<std::uint64_t>() <= 255;
        })) {
      throw Unreadable{};
    }
    return std::nullopt;
  }
  if (kind == "Principal") {
    auto who = principal(*inner);
    return who.kind == "App" ? std::optional(who.id) : std::nullopt;
  }
  throw Unreadable{};
}

struct Scope {
  std::string kind;
  std::string value;
};

Scope scope(const Json& value) {
  if (value.is_string()) {
    return {unit_variant(value, workspace_scope), {}};
  }
  auto [kind, inner] = tagged(value);
  // The whole value is checked again, not only its tag, so {"Workspace": null} passes and
  // {"Workspace": 1} throws.
  if (kind == "Workspace") {
    unit_variant(value, workspace_scope);
    return {kind, {}};
  }
  if (kind == "ResourceType") {
    return {kind, unit_variant(*inner, artifact_kinds)};
  }
  if (kind == "ResourceInstance") {
    if (!is_uuid(text(*inner))) {
      throw Unreadable{};
    }
    return {kind, text(*inner)};
  }
  if (kind == "Action") {
    // Two members, with both names present, leaves no room for an extra key.
    if (!inner->is_object() || inner->size() != 2 || !inner->contains("app") || !inner->contains("action")) {
      throw Unreadable{};
    }
    // Called only for the check; the texts are not kept, since row_of makes no row from an action.
    text(inner->at("app"));
    text(inner->at("action"));
    return {kind, {}};
  }
  static constexpr std::array<std::string_view, 6> named = {"App", "FsPath", "Device", "NetHost", "Room", "FsRecord"};
  if (std::ranges::find(named, kind) == named.end()) {
    throw Unreadable{};
  }
  return {kind, text(*inner)};
}

// A missing expiry and "Never" share one label. For "AtUnix" only the number's type is checked, as
// the label carries no time.
std::string expiry_label(const Json* value) {
  if (value == nullptr) {
    return "Always";
  }
  if (value->is_object() && value->size() == 1 && value->begin().key() == "AtUnix") {
    if (!value->begin().value().is_number_unsigned()) {
      throw Unreadable{};
    }
    return "Temporary";
  }
  const auto expiry = unit_variant(*value, unit_expiries);
  if (expiry == "Never") {
    return "Always";
  }
  return expiry == "EndOfSession" ? "Until log out" : "Once";
}

struct DeviceGrant {
  std::string_view name;
  std::string_view description;
  std::string_view label;
  GrantCategory category;
};

constexpr std::array<DeviceGrant, 4> device_grants = {{
    {"camera", "Capture video", "Camera", GrantCategory::camera},
    {"microphone", "Capture audio", "Microphone", GrantCategory::microphone},
    {"screencast", "Stream this workspace", "Screen sharing", GrantCategory::screen_sharing},
    {"remote-desktop", "Inject pointer & keyboard", "Remote control", GrantCategory::remote_control},
}};

// Gives none for a valid scope that the page has no row for, such as "Room" or a device outside
// the table. The verb matters only for paths: "/data" with "Write" or "Admin" reads "/data  ·
// read & write", and with any other verb "read-only".
std::optional<GrantRow> row_of(const Scope& scope, const std::string& verb, std::string expiry) {
  if (scope.kind == "FsPath") {
    const bool writes = verb == "Write" || verb == "Admin";
    return GrantRow{scope.value + "  ·  " + (writes ? "read & write" : "read-only"),
                    "Files",
                    std::move(expiry),
                    GrantCategory::files};
  }
  if (scope.kind == "Device") {
    auto found = std::ranges::find(device_grants, scope.value, &DeviceGrant::name);
    if (found == device_grants.end()) {
      return std::nullopt;
    }
    return GrantRow{std::string(found->description), std::string(found->label), std::move(expiry), found->category};
  }
  if (scope.kind == "NetHost") {
    return GrantRow{
        scope.value == "*" ? "Any host" : scope.value, "Network", std::move(expiry), GrantCategory::network};
  }
  return std::nullopt;
}

constexpr std::array<std::string_view, 7> cap_keys = {
    "subject", "scope", "effect", "verb", "id", "expiry", "granted_by"};

// The grant's row and its application, when it lists one.
std::optional<std::pair<std::string, GrantRow>> grant_of(const Json& cap) {
  if (!cap.is_object()) {
    throw Unreadable{};
  }
  // An unknown key refuses the record, just as an unknown variant does.
  for (const auto& [key, value] : cap.items()) {
    if (std::ranges::find(cap_keys, key) == cap_keys.end()) {
      throw Unreadable{};
    }
  }
  for (const auto* required : {"subject", "scope", "effect", "verb"}) {
    if (!cap.contains(required)) {
      throw Unreadable{};
    }
  }
  if (cap.contains("id")) {
    text(cap.at("id"));
  }
  if (cap.contains("granted_by") && !cap.at("granted_by").is_null()) {
    principal(cap.at("granted_by"));
  }
  auto app = subject_app(cap.at("subject"));
  auto where = scope(cap.at("scope"));
  auto effect = unit_variant(cap.at("effect"), effects);
  auto verb = unit_variant(cap.at("verb"), verbs);
  auto expiry = expiry_label(cap.contains("expiry") ? &cap.at("expiry") : nullptr);
  // Tested only after every field has been read, so an entry that will not be listed can still
  // refuse the record. A "Restrict" entry with an unknown verb throws instead of being skipped.
  if (!app || effect != "Grant") {
    return std::nullopt;
  }
  auto row = row_of(where, verb, std::move(expiry));
  if (!row) {
    return std::nullopt;
  }
  return std::pair(std::move(*app), std::move(*row));
}

// A missing name stays empty and is titled later by workspace_title. Missing capabilities count as
// no grants, which drops the workspace from the list and so from the summary's count.
std::optional<WorkspaceGrants> workspace_of(const Json& workspace) {
  if (!workspace.is_object()) {
    throw Unreadable{};
  }
  std::string name;
  if (auto found = workspace.find("name"); found != workspace.end()) {
    name = text(*found);
  }
  // Byte order of the ids, as std::string compares.
  std::map<std::string, std::vector<GrantRow>> by_app;
  if (auto caps = workspace.find("capabilities"); caps != workspace.end()) {
    if (!caps->is_array()) {
      throw Unreadable{};
    }
    for (const auto& cap : *caps) {
      if (auto grant = grant_of(cap)) {
        by_app[grant->first].push_back(std::move(grant->second));
      }
    }
  }
  if (by_app.empty()) {
    return std::nullopt;
  }
  WorkspaceGrants grants{std::move(name), {}};
  for (auto& [app_id, rows] : by_app) {
    // The stable sort keeps rows that compare equal in file order. Repeated grants are not merged,
    // so each one is shown and counted.
    std::ranges::stable_sort(rows, privacy_grant_row_order);
    grants.apps.push_back(AppGrants{app_id, std::move(rows)});
  }
  return grants;
}

} // namespace

WorkspaceAccess read_workspace_access(std::string_view text) {
  // Depth is checked before parsing, so an over-nested text never reaches the parser.
  if (text_forms::json_nests_too_deep(text)) {
    return std::nullopt;
  }
  // With exceptions turned off, a text that does not parse gives a discarded value, which is not
  // an object and so returns none below.
  auto document = Json::parse(text, nullptr, false);
  if (!document.is_object()) {
    return std::nullopt;
  }
  std::vector<WorkspaceGrants> kept;
  try {
    // An object without "workspaces" is a valid record with an empty list, which the page shows as
    // no grants.
    if (auto workspaces = document.find("workspaces"); workspaces != document.end()) {
      if (!workspaces->is_array()) {
        return std::nullopt;
      }
      for (const auto& workspace : *workspaces) {
        if (auto grants = workspace_of(workspace)) {
          kept.push_back(std::move(*grants));
        }
      }
    }
  } catch (const Unreadable&) {
    return std::nullopt;
  }
  return kept;
}

WorkspaceAccess load_workspace_access(const std::optional<std::filesystem::path>& config_root) {
  if (!config_root) {
    return std::nullopt;
  }
  const auto path = *config_root / workspace_access_file;
  auto text = stored_file::read(path);
  if (!text) {
    // A missing file is an expected state and is not logged; other read failures and texts that do
    // not fit are.
    if (!text.error().missing) {
      warn_unreadable_file(log_module, path, text.error().message);
    }
    return std::nullopt;
  }
  auto access = read_workspace_access(*text);
  if (!access) {
    warn_unreadable_file(log_module, path, not_an_access_record);
  }
  return access;
}

std::string grant_summary(const std::vector<WorkspaceGrants>& workspaces) {
  std::size_t grants = 0;
  for (const auto& workspace : workspaces) {
    for (const auto& app : workspace.apps) {
      grants += app.rows.size();
    }
  }
  // Each noun takes its plural from its own count: two grants in one workspace give "2 grants
  // across 1 workspace".
  return std::to_string(grants) + (grants == 1 ? " grant" : " grants") + " across " +
         std::to_string(workspaces.size()) + (workspaces.size() == 1 ? " workspace" : " workspaces");
}

// A name that is not blank is returned as it is, untrimmed.
std::string workspace_title(const std::string& name) {
  return is_blank(name) ? std::string("Workspace") : name;
}

} // namespace settings::panes
