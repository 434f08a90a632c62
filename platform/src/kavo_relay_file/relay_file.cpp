/*
 * Turns relay settings into TOML text and back, and derives workspace ids from room names. Reading
 * parses the whole text, then sends each top-level key through read_key, which hands the workspace
 * list down to read_bindings and read_binding; the first error ends the read and no config comes
 * out. Writing goes the other way from relay_toml, with one table per binding. Both directions
 * share the name and flag tables, so their spellings stay in step. Unrecognised keys travel inside
 * the config as text and are merged in last on a write.
 */
#include <kavo_relay/relay_config.hpp>

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <limits>
#include <sstream>
#include <utility>

namespace kavo_relay {
namespace {

// The first entry doubles as the fallback of role_name for a value that is not listed.
constexpr std::array<std::pair<DeviceRole, std::string_view>, 3> role_names = {{
    {DeviceRole::interactive, "interactive"},
    {DeviceRole::always_on, "always-on"},
    {DeviceRole::hybrid, "hybrid"},
}};

// The order must match the alternatives of ReplicationMode: replication_name indexes this array
// with mode.index(), and read_mode ties positions 0 to 3 to the types by hand. Swapping two names
// here alone would write one mode under the name of another.
constexpr std::array<std::string_view, 4> mode_names = {"workspace-only", "on-demand", "full", "selected"};

using Invalid = std::unexpected<ConfigError>;

// An std::unexpected converts to any std::expected with the same error type, so this one helper
// serves every reader whatever its value type.
Invalid invalid(std::string text) {
  return Invalid(ConfigError{ConfigError::Kind::invalid, std::move(text)});
}

Invalid wrong_type(std::string_view key, std::string_view type) {
  return invalid("'" + std::string(key) + "' must be " + std::string(type));
}

// Keys this version does not know are kept aside as TOML text, so that a
// write gives them back.
void keep_unknown(toml::table& unknown, std::string_view key, const toml::node& node) {
  // The visit gives the node's concrete type, which the insert needs to store a copy. A key
  // already in the table is overwritten, so put_back_unknown checks for it first.
  node.visit([&](const auto& value) { unknown.insert_or_assign(key, value); });
}

std::string unknown_text(const toml::table& unknown) {
  if (unknown.empty()) {
    return {};
  }
  std::ostringstream out;
  out << unknown;
  return out.str();
}

// Call this after the known keys are inserted: a key the table already holds wins over the kept
// text.
void put_back_unknown(toml::table& table, const std::string& text) {
  if (text.empty()) {
    return;
  }
  try {
    const toml::table unknown = toml::parse(text);
    for (const auto& [key, node] : unknown) {
      if (!table.contains(key.str())) {
        keep_unknown(table, key.str(), node);
      }
    }
  } catch (const toml::parse_error&) {
    // Only text this file made comes here.
  }
}

// One element that is not a string rejects the whole list, while an empty array is valid and gives
// an empty list.
std::expected<std::vector<std::string>, ConfigError> read_texts(std::string_view key, const toml::node& node) {
  const auto* array = node.as_array();
  if (array == nullptr) {
    return wrong_type(key, "an array of strings");
  }
  std::vector<std::string> texts;
  for (const auto& element : *array) {
    const auto* text = element.as_string();
    if (text == nullptr) {
      return wrong_type(key, "an array of strings");
    }
    texts.push_back(text->get());
  }
  return texts;
}

// A "selected" mode comes back without its folders, since they stand under a key of their own;
// read_binding adds them.
std::expected<ReplicationMode, ConfigError> read_mode(const toml::node& node) {
  const auto* text = node.as_string();
  if (text == nullptr) {
    return wrong_type("replication", "a string");
  }
  const auto& name = text->get();
  if (name == mode_names[0]) {
    return replication::WorkspaceOnly{};
  }
  if (name == mode_names[1]) {
    return replication::OnDemand{};
  }
  if (name == mode_names[2]) {
    return replication::Full{};
  }
  if (name == mode_names[3]) {
    return replication::Selected{};
  }
  return invalid("unknown replication \"" + name + "\"");
}

std::expected<WorkspaceBinding, ConfigError> read_binding(const toml::table& table, RelayConfig& config) {
  WorkspaceBinding binding;
  // Held apart because toml++ walks a table in key order: "folders" comes before "replication",
  // when the binding does not yet hold the mode that takes them.
  std::vector<std::string> folders;
  toml::table unknown;
  for (const auto& [key, node] : table) {
    const auto name = key.str();
    if (name == "id") {
      const auto* id = node.as_integer();
      // TOML integers are signed, so the sign is checked before the cast: -1 would otherwise
      // become 18446744073709551615.
      if (id == nullptr || id->get() < 0) {
        return wrong_type(name, "a whole number of at least 0");
      }
      binding.workspace_id = static_cast<std::uint64_t>(id->get());
    } else if (name == "replication") {
      auto mode = read_mode(node);
      if (!mode) {
        return std::unexpected(mode.error());
      }
      binding.replication = std::move(*mode);
    } else if (name == "folders" || name == "pinned") {
      auto texts = read_texts(name, node);
      if (!texts) {
        return std::unexpected(texts.error());
      }
      (name == "folders" ? folders : binding.pinned) = std::move(*texts);
    } else if (name == "serving") {
      const auto* flag = node.as_boolean();
      if (flag == nullptr) {
        return wrong_type(name, "true or false");
      }
      binding.serving = flag->get();
    } else {
      keep_unknown(unknown, name, node);
    }
  }
  // Filed only after the loop, since the id may come later than an unknown key: "colour" sorts
  // before "id".
  if (auto text = unknown_text(unknown); !text.empty()) {
    config.workspace_unknown_keys.insert_or_assign(binding.workspace_id, std::move(text));
  }
  if (auto* selected = std::get_if<replication::Selected>(&binding.replication)) {
    selected->folders = std::move(folders);
  }
  return binding;
}

// Bindings keep the order of the file. Unknown keys go straight into config even if a later table
// fails, which does no harm because RelayConfig::read then drops that config.
std::expected<std::vector<WorkspaceBinding>, ConfigError> read_bindings(const toml::node& node, RelayConfig& config) {
  const auto* array = node.as_array();
  if (array == nullptr) {
    return wrong_type("workspaces", "an array of tables");
  }
  std::vector<WorkspaceBinding> bindings;
  for (const auto& element : *array) {
    const auto* table = element.as_table();
    if (table == nullptr) {
      return wrong_type("workspaces", "an array of tables");
    }
    auto binding = read_binding(*table, config);
    if (!binding) {
      return std::unexpected(binding.error());
    }
    bindings.push_back(std::move(*binding));
  }
  return bindings;
}

// The six flags under their keys in the file.
constexpr std::array<std::pair<std::string_view, bool RelayConfig::*>, 6> flag_keys = {{
    {"serving", &RelayConfig::serving},
    {"full_content_replication", &RelayConfig::full_content_replication},
    {"inbound_relay", &RelayConfig::inbound_relay},
    {"remote_control_relay", &RelayConfig::remote_control_relay},
    {"app_serving", &RelayConfig::app_serving},
    {"compute", &RelayConfig::compute},
}};

// The pointer leads into the caller's config and lives no longer than it. Null means that the key
// is no flag, and read_key goes on to the other keys.
bool* flag_field(RelayConfig& config, std::string_view key) {
  for (const auto& [name, member] : flag_keys) {
    if (name == key) {
      return &(config.*member);
    }
  }
  return nullptr;
}

// An unknown key counts as success and lands in the unknown table; only a known key with an unfit
// value is an error.
std::expected<void, ConfigError>
read_key(RelayConfig& config, std::string_view key, const toml::node& node, toml::table& unknown) {
  if (bool* flag = flag_field(config, key)) {
    const auto* value = node.as_boolean();
    if (value == nullptr) {
      return wrong_type(key, "true or false");
    }
    *flag = value->get();
    return {};
  }
  if (key == "state_dir" || key == "status_file") {
    const auto* text = node.as_string();
    if (text == nullptr) {
      return wrong_type(key, "a string");
    }
    (key == "state_dir" ? config.state_dir : config.status_file) = text->get();
    return {};
  }
  if (key == "role") {
    const auto* text = node.as_string();
    // A value that is not a string is treated as a name not found, so one message covers both
    // cases and the search never touches a null pointer.
    const auto found =
        text == nullptr ? role_names.end() : std::find_if(role_names.begin(), role_names.end(), [&](const auto& entry) {
          return entry.second == text->get();
        });
    if (found == role_names.end()) {
      // The names are spelled out here, so a role added to role_names must be added to this text
      // too.
      return invalid("'role' must be one of interactive, always-on, hybrid");
    }
    config.role = found->first;
    return {};
  }
  if (key == "workspaces") {
    auto bindings = read_bindings(node, config);
    if (!bindings) {
      return std::unexpected(bindings.error());
    }
    config.workspaces = std::move(*bindings);
    return {};
  }
  keep_unknown(unknown, key, node);
  return {};
}

// The cast of the id relies on relay_toml having refused ids above the signed range.
toml::table binding_table(const WorkspaceBinding& binding, const RelayConfig& config) {
  toml::table table;
  table.insert("id", static_cast<std::int64_t>(binding.workspace_id));
  table.insert("replication", std::string(replication_name(binding.replication)));
  if (const auto* selected = std::get_if<replication::Selected>(&binding.replication)) {
    toml::array folders;
    for (const auto& folder : selected->folders) {
      folders.push_back(folder);
    }
    table.insert("folders", std::move(folders));
  }
  toml::array pinned;
  for (const auto& folder : binding.pinned) {
    pinned.push_back(folder);
  }
  table.insert("pinned", std::move(pinned));
  table.insert("serving", binding.serving);
  if (auto unknown = config.workspace_unknown_keys.find(binding.workspace_id);
      unknown != config.workspace_unknown_keys.end()) {
    put_back_unknown(table, unknown->second);
  }
  return table;
}

} // namespace

std::string_view role_name(DeviceRole role) {
  for (const auto& [value, name] : role_names) {
    if (value == role) {
      return name;
    }
  }
  return role_names[0].second;
}

std::string_view replication_name(const ReplicationMode& mode) {
  // For example, a mode holding Selected has index 3 and gives "selected".
  return mode_names[mode.index()];
}

// Removes every binding with this id; an id that is not there changes nothing.
void RelayConfig::remove_workspace(std::uint64_t id) {
  std::erase_if(workspaces, [id](const WorkspaceBinding& binding) { return binding.workspace_id == id; });
}

// One id that does not fit fails the whole write, so a caller never gets text with a workspace
// left out.
std::expected<std::string, std::string> relay_toml(const RelayConfig& config) {
  toml::table table;
  table.insert("role", std::string(role_name(config.role)));
  // An empty path is left out rather than written as an empty string.
  if (!config.state_dir.empty()) {
    table.insert("state_dir", config.state_dir.string());
  }
  if (!config.status_file.empty()) {
    table.insert("status_file", config.status_file.string());
  }
  for (const auto& [name, member] : flag_keys) {
    table.insert(name, config.*member);
  }
  toml::array bindings;
  for (const auto& binding : config.workspaces) {
    // TOML integers are signed: a larger id would come back negative.
    if (binding.workspace_id > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected("workspace id " + std::to_string(binding.workspace_id) + " does not fit the relay file");
    }
    bindings.push_back(binding_table(binding, config));
  }
  table.insert("workspaces", std::move(bindings));
  put_back_unknown(table, config.unknown_keys);
  std::ostringstream out;
  out << table << "\n";
  return out.str();
}

std::expected<RelayConfig, ConfigError> RelayConfig::read(std::string_view text) {
  toml::table table;
  try {
    table = toml::parse(text);
  } catch (const toml::parse_error& error) {
    return invalid("line " + std::to_string(error.source().begin.line) + ": " + std::string(error.description()));
  }
  // Keys absent from the text keep the defaults this object starts with.
  RelayConfig config;
  toml::table unknown;
  for (const auto& [key, node] : table) {
    if (auto read = read_key(config, key.str(), node, unknown); !read) {
      return std::unexpected(read.error());
    }
  }
  config.unknown_keys = unknown_text(unknown);
  return config;
}

// The id depends only on the bytes of the name, so the same name gives the same id everywhere, and
// "Room" and "room" differ. For "a" the hash is 0xaf63dc4c8601ec8c, and clearing the top bit gives
// 0x2f63dc4c8601ec8c.
std::expected<std::uint64_t, std::string> room_workspace_id(std::string_view room) {
  if (room.empty()) {
    return std::unexpected(std::string("a room needs a name"));
  }
  // FNV-1a, kept to 63 bits so that every id fits the file's signed integers.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char byte : room) {
    // Without the cast, a byte above 0x7f would be sign-extended where char is signed and change
    // the upper bits, so ids would differ between platforms. The multiplication wraps modulo 2^64,
    // as the hash expects.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  return hash & static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

} // namespace kavo_relay
