/*
 * Maps fits, phases and model actions to fixed display text and formats byte counts, holding no
 * state of its own.
 */
#include "panes/agent_models/agent_models_labels.hpp"

#include <array>
#include <charconv>

namespace settings::panes {
namespace {

// Both tables are indexed by the enum's numeric value, so their order must follow the enumerators;
// at() throws for a value past the end.
constexpr std::array<std::string_view, 4> fit_labels = {
    "Excellent fit", "Good fit", "Will run, with limits", "Not enough memory"};
constexpr std::array<std::string_view, 4> action_labels = {"Start", "Stop", "Remove…", "Retry install"};
constexpr double bytes_per_gib = 1024.0 * 1024.0 * 1024.0;

struct PhaseLabel {
  std::string_view operator()(const local_model_phase::Downloading&) const { return "Downloading"; }
  std::string_view operator()(const local_model_phase::Installing&) const { return "Installing"; }
  // Ready is the one phase with two labels, chosen by whether the model is running.
  std::string_view operator()(const local_model_phase::Ready& ready) const {
    return ready.running ? "Running" : "Ready";
  }
  std::string_view operator()(const local_model_phase::Error&) const { return "Needs attention"; }
};

} // namespace

std::string_view hardware_fit_label(HardwareFit fit) {
  return fit_labels.at(static_cast<std::size_t>(fit));
}

std::string_view local_model_phase_label(const LocalModelPhase& phase) {
  return std::visit(PhaseLabel{}, phase);
}

std::string_view model_action_label(ModelAction action) {
  return action_labels.at(static_cast<std::size_t>(action));
}

std::string format_gib(std::uint64_t bytes) {
  std::array<char, 32> digits{};
  // to_chars ignores the locale and writes no terminator, hence the explicit end: 4831838208 bytes
  // give "4.5 GiB". Even the largest 64-bit count needs only 13 characters.
  const auto [end, error] = std::to_chars(digits.data(),
                                          digits.data() + digits.size(),
                                          static_cast<double>(bytes) / bytes_per_gib,
                                          std::chars_format::fixed,
                                          1);
  return std::string(digits.data(), error == std::errc() ? end : digits.data()) + " GiB";
}

} // namespace settings::panes
