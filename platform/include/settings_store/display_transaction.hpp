#pragma once
// The compositor's display transaction: a configuration applied for a safety
// window, then kept by a confirmation or restored by a revert or by the end of
// the window (also when no program is running to see it).

#include <settings_store/display_config.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace settings_store::hardware {

// The states of a transaction.
namespace transaction_state {
inline constexpr std::uint8_t requested = 0;
inline constexpr std::uint8_t awaiting_confirmation = 1;
inline constexpr std::uint8_t kept = 4;
inline constexpr std::uint8_t reverted = 5;
inline constexpr std::uint8_t rejected = 6;
} // namespace transaction_state

// How long an applied configuration waits for its confirmation.
inline constexpr std::uint64_t display_safety_window_ms = 15'000;

struct DisplayTransaction {
  std::uint8_t state = 0;
  std::uint64_t id = 0;
  // Milliseconds since the Unix epoch.
  std::optional<std::uint64_t> deadline;
  // The compositor's explanation.
  std::optional<std::string> reason;

  // The last transaction, moved on to where it stands now; none when there
  // has been none or the store cannot be read.
  static std::optional<DisplayTransaction> load();
  // Asks the compositor to apply the configuration: a new transaction.
  // Refused while another one waits.
  static std::expected<DisplayTransaction, std::string> request(const DisplayConfig& config);
  // Keeps the applied configuration as the committed one.
  static std::expected<void, std::string> request_confirmation(const DisplayTransaction& transaction);
  // Restores the layout from before the transaction.
  static std::expected<void, std::string> request_revert(const DisplayTransaction& transaction);

  bool operator==(const DisplayTransaction&) const = default;
};

// The device clock in milliseconds since the Unix epoch.
std::uint64_t unix_ms();

} // namespace settings_store::hardware
