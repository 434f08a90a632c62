#pragma once
// The configuration apply: the whole relay configuration handed as one JSON
// document to the privileged home-peer tool, and what its outcome shows.

#include "panes/device_mesh/mesh_commands.hpp"

#include <kavo_relay/relay_config.hpp>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

inline constexpr std::string_view apply_program = "pkexec";
inline constexpr std::string_view home_peer_control_tool = "/usr/libexec/kavo-home-peer-control";
inline constexpr std::chrono::seconds apply_time_limit{120};
inline constexpr std::string_view approval_refused_message = "administrator approval was not granted";
inline constexpr std::string_view identity_root_not_utf8_message = "Not saved: identity root is not valid UTF-8";

// The request, compact, keys in the tool's order. The identity root must be
// valid UTF-8.
std::string apply_request_text(const kavo_relay::RelayConfig& config, std::string_view identity_root);

// The apply of the whole configuration as a command, or the "Not saved: …"
// line when it cannot be made.
std::expected<MeshCommand, std::string> apply_command_for(const kavo_relay::RelayConfig& config);
// The "Not saved: …" line of an apply that did not end well; none for one
// that did.
std::optional<std::string> apply_failure_line(const MeshCommandOutcome& outcome);
// The apply of the configuration as stored, run to its end on the calling
// worker; none when it ended well or when the stored configuration cannot
// be read (it is then never applied), else the "Not saved: …" line.
std::optional<std::string> apply_stored_configuration();

// A command's standard error as one line for the user: without its log
// records, lossy UTF-8, trimmed, at most 512 characters, without control
// characters; the fallback when nothing is left.
std::string command_message(std::string_view bytes, std::string_view fallback);

} // namespace settings::panes
