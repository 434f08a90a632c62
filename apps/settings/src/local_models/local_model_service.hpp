#pragma once
// The local model service: every local model is installed, started, stopped
// and removed by the platform tool "kavo-model-manager", run as a short-lived
// command with one verb per request. The program keeps no model files: what
// it knows comes from the tool's snapshot, and a long request (a download, an
// installation, an accelerator staging) is accepted when the tool returns and
// followed through later snapshots.

#include "local_models/local_model_snapshot.hpp"

#include <bounded_command/bounded_command.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

inline constexpr std::string_view model_manager_program = "kavo-model-manager";

// The time limits of the tool's runs, in seconds.
inline constexpr std::uint64_t snapshot_time_limit = 10;
inline constexpr std::uint64_t install_time_limit = 1800;
inline constexpr std::uint64_t model_command_time_limit = 600;
inline constexpr std::uint64_t stage_accelerator_time_limit = 1800;

// One run of the tool; status 0 is success.
struct ToolOutput {
  std::string stdout_bytes;
  std::string stderr_bytes;
  int status = 0;
};

using ServiceOutcome = std::expected<void, std::string>;

// The operations, in the order of the service's table. Each blocks until the
// tool has answered; a failure is the text the pane shows.
class LocalModelService {
public:
  virtual ~LocalModelService() = default;

  virtual std::expected<LocalModelSnapshot, std::string> snapshot() const = 0;
  virtual ServiceOutcome install(const LocalModelPackage& package) const = 0;
  virtual ServiceOutcome start(std::string_view id) const = 0;
  virtual ServiceOutcome stop(std::string_view id) const = 0;
  virtual ServiceOutcome remove(std::string_view id) const = 0;
  virtual ServiceOutcome stage_accelerator() const = 0;
};

// How a command is run: bounded_command::run, or a test's wrapper of it.
using CommandRunner =
    std::function<std::expected<bounded_command::Output, bounded_command::Error>(std::string_view program,
                                                                                 const std::vector<std::string>& args,
                                                                                 std::optional<std::string_view> input,
                                                                                 std::size_t output_cap,
                                                                                 std::chrono::milliseconds time_limit)>;

// The service over "kavo-model-manager": one run of the tool per operation.
// It keeps nothing between calls, so any thread may use it.
class ModelManagerService final : public LocalModelService {
public:
  ModelManagerService();
  explicit ModelManagerService(CommandRunner runner);

  std::expected<LocalModelSnapshot, std::string> snapshot() const override;
  ServiceOutcome install(const LocalModelPackage& package) const override;
  ServiceOutcome start(std::string_view id) const override;
  ServiceOutcome stop(std::string_view id) const override;
  ServiceOutcome remove(std::string_view id) const override;
  ServiceOutcome stage_accelerator() const override;

private:
  CommandRunner runner;
};

// Runs the tool with the arguments, no standard input, a 1 MiB output cap and
// the time limit; a run that could not be carried out is "model service is
// unavailable: " and the reason.
std::expected<ToolOutput, std::string> run_model_manager(const std::vector<std::string>& args,
                                                         std::uint64_t time_limit_seconds);
std::expected<ToolOutput, std::string>
run_model_manager(const CommandRunner& runner, const std::vector<std::string>& args, std::uint64_t time_limit_seconds);

// "<verb> --model <id>" within 600 s; a refusal is "model service refused <verb>".
ServiceOutcome run_model_command(std::string_view verb, std::string_view id);
ServiceOutcome run_model_command(const CommandRunner& runner, std::string_view verb, std::string_view id);

// The snapshot of the production service, for readers without a pane.
std::expected<LocalModelSnapshot, std::string> local_model_snapshot();

} // namespace settings
