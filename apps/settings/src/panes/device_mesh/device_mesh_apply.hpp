#pragma once
// The configuration apply: the whole relay configuration handed as one JSON
// document to the privileged home-peer tool, and what its outcome shows.

#include "panes/device_mesh/mesh_commands.hpp"

#include <kavo_relay/relay_config.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace settings::panes {

inline constexpr std::string_view apply_program = "pkexec";
inline constexpr std::string_view home_peer_control_tool = "/usr/libexec/kavo-home-peer-control";
inline constexpr std::chrono::seconds apply_time_limit{120};
inline constexpr std::string_view approval_refused_message = "administrator approval was not granted";
// The lines of the card whose control started an apply.
inline constexpr std::string_view apply_saving_text = "Saving changes…";
inline constexpr std::string_view apply_saved_text = "Saved";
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

// How an apply ended: none when it saved, else its "Not saved: …" line.
using AppliedLine = std::optional<std::string>;

// The applies of the relay configuration, one at a time and in the order
// the changes came. A change that comes while one runs or waits is carried
// by the next apply, which applies the latest configuration for every
// change that waits then; a failed apply also ends the changes that wait
// for it. The pages of the section share it through the changes they hand
// over, so a change asked on a new page follows those of the page before.
class MeshApplies {
public:
  // A change left the configuration as `command` applies it: the job that
  // carries it, run on a worker. Called on the window's thread, in the
  // order the changes come. A job dropped unrun gives its turn up.
  std::function<AppliedLine()> carrying(MeshCommand command);
  // Runs `apply` on the calling worker while no other apply runs.
  AppliedLine alone(const std::function<AppliedLine()>& apply);

private:
  struct Shared {
    // Held while an apply runs.
    std::mutex running;
    std::mutex lock;
    std::condition_variable turns;
    // The number of the latest change, of the one whose turn it is, of the
    // latest one answered, and those that gave their turn up early.
    std::uint64_t queued = 0;
    std::uint64_t next = 1;
    std::uint64_t answered = 0;
    std::set<std::uint64_t> ended_early;
    std::optional<MeshCommand> latest;
    AppliedLine last;

    // The change's turn is over.
    void end_turn(std::uint64_t change);
  };
  // A change's place in the order; the turn goes on when it goes.
  struct Turn;
  // `own`: the command of a change that came while none ran, which applies
  // just that; the others apply the latest.
  static AppliedLine carry(Shared& shared, std::uint64_t change, const std::optional<MeshCommand>& own);

  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

// A command's standard error as one line for the user: without its log
// records, lossy UTF-8, trimmed, at most 512 characters, without control
// characters; the fallback when nothing is left.
std::string command_message(std::string_view bytes, std::string_view fallback);

} // namespace settings::panes
