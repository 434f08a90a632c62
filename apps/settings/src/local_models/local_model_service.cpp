/*
 * Turns each request into one run of the external tool and reduces the result to a value or a
 * message. The operations go through run_model_manager, which reports a run that could not happen
 * apart from one that ended with a nonzero status. A snapshot is parsed from standard output,
 * while the commands pass through accepted, which looks at the status alone. The runner is a
 * parameter, so the same path serves bounded_command::run and a substitute.
 */
#include "local_models/local_model_service.hpp"

#include "text/unicode_text.hpp"

#include <utility>

namespace settings {
namespace {

// Of a refused snapshot's standard error, the first 512 characters are shown.
constexpr std::size_t failure_text_limit = 512;

constexpr std::string_view unavailable_prefix = "model service is unavailable: ";
constexpr std::string_view invalid_status_prefix = "model service returned invalid status: ";
constexpr std::string_view install_refused = "model service refused the installation";
constexpr std::string_view model_command_refused = "model service refused ";
constexpr std::string_view stage_refused = "accelerator setup service refused the request";

// What a refused snapshot says: its standard error as text, cut, trimmed.
std::string refusal_text(std::string_view stderr_bytes) {
  // Decoding comes before the cut, so the limit counts characters and not bytes; trimming comes
  // last, so leading blanks use up part of the 512.
  return std::string(trim_white_space(first_characters(decode_utf8_lossy(stderr_bytes), failure_text_limit)));
}

// Success on status 0; the refusal otherwise. The output is not read.
ServiceOutcome accepted(std::expected<ToolOutput, std::string> ran, std::string_view refused) {
  // This text already carries the prefix added by run_model_manager and goes on unchanged.
  if (!ran) {
    return std::unexpected(std::move(ran.error()));
  }
  if (ran->status != 0) {
    return std::unexpected(std::string(refused));
  }
  return {};
}

} // namespace

std::expected<ToolOutput, std::string>
run_model_manager(const CommandRunner& runner, const std::vector<std::string>& args, std::uint64_t time_limit_seconds) {
  // A nonzero status still counts as a completed run and is left to the caller; only an error from
  // the runner becomes a failure here. The seconds convert to the runner's milliseconds, so 600
  // arrives as 600000.
  auto ran = runner(model_manager_program,
                    args,
                    std::nullopt,
                    bounded_command::default_output_cap,
                    std::chrono::seconds(time_limit_seconds));
  if (!ran) {
    return std::unexpected(std::string(unavailable_prefix) + ran.error().display());
  }
  return ToolOutput{std::move(ran->stdout_bytes), std::move(ran->stderr_bytes), ran->status};
}

std::expected<ToolOutput, std::string> run_model_manager(const std::vector<std::string>& args,
                                                         std::uint64_t time_limit_seconds) {
  return run_model_manager(bounded_command::run, args, time_limit_seconds);
}

ServiceOutcome run_model_command(const CommandRunner& runner, std::string_view verb, std::string_view id) {
  // The joined refusal, such as "model service refused stop", is a temporary that lives until
  // accepted has returned, and accepted copies it.
  return accepted(run_model_manager(runner, {std::string(verb), "--model", std::string(id)}, model_command_time_limit),
                  std::string(model_command_refused) + std::string(verb));
}

ServiceOutcome run_model_command(std::string_view verb, std::string_view id) {
  return run_model_command(bounded_command::run, verb, id);
}

ModelManagerService::ModelManagerService() : ModelManagerService(bounded_command::run) {
}

ModelManagerService::ModelManagerService(CommandRunner given) : runner(std::move(given)) {
}

std::expected<LocalModelSnapshot, std::string> ModelManagerService::snapshot() const {
  auto ran = run_model_manager(runner, {"snapshot", "--format", "json"}, snapshot_time_limit);
  if (!ran) {
    return std::unexpected(std::move(ran.error()));
  }
  // The status is checked before parsing, so the output of a refused run is not taken for a
  // snapshot even when it is valid JSON.
  if (ran->status != 0) {
    return std::unexpected(refusal_text(ran->stderr_bytes));
  }
  auto read = read_local_model_snapshot(ran->stdout_bytes);
  if (!read) {
    return std::unexpected(std::string(invalid_status_prefix) + read.error().display());
  }
  return std::move(*read);
}

// The revision goes along with the id, so the request names one exact release. The license flag is
// sent on every call and nothing is asked here, which leaves consent to the caller.
ServiceOutcome ModelManagerService::install(const LocalModelPackage& package) const {
  return accepted(
      run_model_manager(runner,
                        {"install", "--model", package.id, "--revision", package.revision, "--accept-license"},
                        install_time_limit),
      install_refused);
}

ServiceOutcome ModelManagerService::start(std::string_view id) const {
  return run_model_command(runner, "start", id);
}

ServiceOutcome ModelManagerService::stop(std::string_view id) const {
  return run_model_command(runner, "stop", id);
}

ServiceOutcome ModelManagerService::remove(std::string_view id) const {
  return run_model_command(runner, "remove", id);
}

ServiceOutcome ModelManagerService::stage_accelerator() const {
  return accepted(run_model_manager(runner, {"stage-accelerator"}, stage_accelerator_time_limit), stage_refused);
}

std::expected<LocalModelSnapshot, std::string> local_model_snapshot() {
  return ModelManagerService().snapshot();
}

} // namespace settings
