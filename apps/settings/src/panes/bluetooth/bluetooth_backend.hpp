#pragma once
// The Bluetooth pane's access to the system. The pane and its pairing worker
// share one backend, so a test can hand in one of its own (a pairing that
// waits until the test lets it end).

#include <os_actions/bluez.hpp>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

using os_actions::bluez::BluetoothDevice;
using os_actions::bluez::PairOutcome;
namespace pair_outcome = os_actions::bluez::pair_outcome;

class BluetoothBackend {
public:
  using Result = std::expected<void, std::string>;

  virtual ~BluetoothBackend() = default;

  virtual std::expected<std::vector<BluetoothDevice>, std::string> devices() const = 0;
  virtual std::expected<bool, std::string> is_powered() const = 0;
  virtual std::expected<bool, std::string> is_scanning() const = 0;
  virtual Result set_powered(bool enabled) const = 0;
  virtual Result start_scan() const = 0;
  virtual Result stop_scan() const = 0;
  // Called on the pairing worker.
  virtual std::expected<PairOutcome, std::string> pair(std::string_view path) const = 0;
  virtual Result cancel_pairing(std::string_view path) const = 0;
  virtual Result connect(std::string_view path) const = 0;
  virtual Result disconnect(std::string_view path) const = 0;
  virtual Result set_trusted(std::string_view path, bool trusted) const = 0;
  virtual Result set_alias(std::string_view path, std::string_view alias) const = 0;
  virtual Result forget(std::string_view path) const = 0;
};

// The device's BlueZ service, each call passed on unchanged.
class BluezBackend final : public BluetoothBackend {
public:
  std::expected<std::vector<BluetoothDevice>, std::string> devices() const override;
  std::expected<bool, std::string> is_powered() const override;
  std::expected<bool, std::string> is_scanning() const override;
  Result set_powered(bool enabled) const override;
  Result start_scan() const override;
  Result stop_scan() const override;
  std::expected<PairOutcome, std::string> pair(std::string_view path) const override;
  Result cancel_pairing(std::string_view path) const override;
  Result connect(std::string_view path) const override;
  Result disconnect(std::string_view path) const override;
  Result set_trusted(std::string_view path, bool trusted) const override;
  Result set_alias(std::string_view path, std::string_view alias) const override;
  Result forget(std::string_view path) const override;
};

} // namespace settings::panes
