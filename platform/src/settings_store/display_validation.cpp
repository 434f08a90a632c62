// The checks a display configuration passes before a compositor is asked to
// use it, and the texts of their errors.

#include <settings_store/display_config.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace settings_store::hardware {
namespace {

namespace error = display_config_error;

// Returns a pointer into the caller's `probed` vector, so it holds until that vector changes. Null
// means the connector was not probed, which the callers read as "not connected". If a connector is
// listed twice, the first entry counts.
const OutputCapabilities* probed_output(const std::vector<OutputCapabilities>& probed, const std::string& connector) {
  auto found = std::ranges::find(probed, connector, &OutputCapabilities::connector);
  return found == probed.end() ? nullptr : &*found;
}

// The match uses OutputMode's own equality. Nothing is rounded here, so a mode that is merely
// close to a listed one is refused.
bool lists(const OutputCapabilities& output, const OutputMode& mode) {
  return std::ranges::find(output.modes, mode) != output.modes.end();
}

// The tolerance is one double epsilon, about 2.2e-16, so it forgives no more than a last-bit
// difference near 1 and none at 2 or above. A scale of 1.26 does not pass as 1.25. NaN fails too,
// because its comparison with every factor is false.
bool valid_scale(double scale) {
  return std::ranges::any_of(output_scale_factors, [&](double factor) {
    return std::fabs(factor - scale) <= std::numeric_limits<double>::epsilon();
  });
}

// Follows the mirror chain from `start`; a cycle through `start` is an error.
// A chain that loops elsewhere is reported for an output on that loop.
bool mirrors_back(const DisplayConfig& config, const std::string& start) {
  std::set<std::string> seen;
  // `at` throws if `start` has no entry. The chain begins from a key of `config.outputs`, as
  // validate_for passes its own map keys down through check_output.
  const OutputConfig* entry = &config.outputs.at(start);
  while (entry->mirror) {
    if (*entry->mirror == start) {
      return true;
    }
    // Stops a chain that loops without coming back to `start`, which would otherwise run forever.
    // With A to B, B to C and C to B, the walk from A meets B a second time and returns false,
    // while the walk from B reaches B again and returns true.
    if (!seen.insert(*entry->mirror).second) {
      return false;
    }
    auto next = config.outputs.find(*entry->mirror);
    // A target without an entry of its own mirrors nothing, so the chain ends there.
    if (next == config.outputs.end()) {
      return false;
    }
    entry = &next->second;
  }
  return false;
}

// The checks run from the target's presence, through cycles, to modes, and the first failure is
// returned. An entry that mirrors nothing passes at once.
std::expected<void, DisplayConfigError> check_mirror(const DisplayConfig& config,
                                                     const std::vector<OutputCapabilities>& probed,
                                                     const std::string& connector,
                                                     const OutputConfig& entry,
                                                     const OutputCapabilities& output) {
  if (!entry.mirror) {
    return {};
  }
  // The target is looked up among the probed outputs, not in the configuration: a target that is
  // configured but unplugged is unknown, while one that is plugged in but has no entry is
  // accepted.
  const auto* target = probed_output(probed, *entry.mirror);
  if (target == nullptr) {
    return std::unexpected(error::UnknownMirrorTarget{connector, *entry.mirror});
  }
  if (mirrors_back(config, connector)) {
    return std::unexpected(error::MirrorCycle{connector});
  }
  auto target_entry = config.outputs.find(*entry.mirror);
  // Stays empty both when the target has no entry and when its entry names no mode. Either way the
  // target puts no demand on the modes below.
  std::optional<OutputMode> target_mode;
  if (target_entry != config.outputs.end()) {
    target_mode = target_entry->second.mode;
  }
  // Each chosen mode is tested against the opposite output, since check_output tests an entry's
  // mode against its own output. An unset mode demands nothing, so two entries without modes pass.
  const bool both_list = (!entry.mode || lists(*target, *entry.mode)) && (!target_mode || lists(output, *target_mode));
  // Two chosen modes must also be the same. If one side picks 1920 by 1080 and the other 3840 by
  // 2160, the pair is refused even when both outputs list both modes.
  const bool agree = !entry.mode || !target_mode || *entry.mode == *target_mode;
  if (!both_list || !agree) {
    return std::unexpected(error::IncompatibleMirrorModes{connector, *entry.mirror});
  }
  return {};
}

// Reports the first problem found, so the order of the checks decides which error a configuration
// with several faults gives. `entry.enabled` is not consulted: a connected output that is switched
// off must still have a valid entry.
std::expected<void, DisplayConfigError> check_output(const DisplayConfig& config,
                                                     const std::vector<OutputCapabilities>& probed,
                                                     const std::string& connector,
                                                     const OutputConfig& entry,
                                                     const OutputCapabilities& output) {
  if (entry.mode && !lists(output, *entry.mode)) {
    return std::unexpected(error::UnsupportedMode{connector});
  }
  if (auto mirrored = check_mirror(config, probed, connector, entry, output); !mirrored) {
    return mirrored;
  }
  if (!valid_scale(entry.scale)) {
    return std::unexpected(error::InvalidScale{connector});
  }
  if (entry.hdr && !output.hdr_available) {
    return std::unexpected(error::UnsupportedHdr{connector});
  }
  if (entry.vrr && !output.vrr_available) {
    return std::unexpected(error::UnsupportedVrr{connector});
  }
  if (entry.color_profile &&
      std::ranges::find(output.color_profile_ids, *entry.color_profile) == output.color_profile_ids.end()) {
    return std::unexpected(error::UnsupportedColorProfile{connector});
  }
  return {};
}

// Escapes the double quote and the backslash and copies other bytes unchanged, so a"b becomes
// "a\"b" and the end of a name stays clear in the debug text.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out + "\"";
}

} // namespace

std::expected<void, DisplayConfigError>
DisplayConfig::validate_for(const std::vector<OutputCapabilities>& probed) const {
  std::size_t enabled = 0;
  std::size_t primary = 0;
  for (const auto& [connector, entry] : outputs) {
    // Entries for unplugged outputs are left out of both counts. If DP-1 is enabled but not
    // connected and the connected eDP-1 is disabled, `enabled` stays 0 and the configuration is
    // refused.
    if (probed_output(probed, connector) != nullptr) {
      enabled += entry.enabled ? 1 : 0;
      primary += entry.primary ? 1 : 0;
    }
  }
  if (enabled == 0) {
    return std::unexpected(error::NoEnabledOutput{});
  }
  // No primary at all is accepted. A disabled output that is marked primary still counts towards
  // the limit.
  if (primary > 1) {
    return std::unexpected(error::MultiplePrimary{});
  }
  // Runs after the counts, so an error about the whole configuration comes before one about a
  // single output. Entries for unplugged outputs are skipped, which lets their settings stay in
  // the configuration unchecked.
  for (const auto& [connector, entry] : outputs) {
    if (const auto* output = probed_output(probed, connector)) {
      if (auto checked = check_output(*this, probed, connector, entry, *output); !checked) {
        return checked;
      }
    }
  }
  return {};
}

std::string debug_form(const DisplayConfigError& failure) {
  return std::visit(
      [](const auto& variant) {
        using T = std::decay_t<decltype(variant)>;
        std::string form(T::name);
        // `target` is tested before `output` because the errors with a target carry both members.
        // In the opposite order the target would be dropped from the text.
        if constexpr (requires { variant.target; }) {
          form += " { output: " + quoted(variant.output) + ", target: " + quoted(variant.target) + " }";
        } else if constexpr (requires { variant.output; }) {
          form += " { output: " + quoted(variant.output) + " }";
        }
        return form;
      },
      failure);
}

std::string display_text(const DisplayConfigError& failure) {
  return std::visit(
      [](const auto& variant) -> std::string {
        using T = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<T, error::NoEnabledOutput>) {
          return "at least one display must stay in use";
        } else if constexpr (std::is_same_v<T, error::MultiplePrimary>) {
          return "only one display can be the primary display";
        } else if constexpr (std::is_same_v<T, error::UnknownMirrorTarget>) {
          return variant.output + " mirrors " + variant.target + ", which is not connected";
        } else if constexpr (std::is_same_v<T, error::MirrorCycle>) {
          return variant.output + " would end up mirroring itself";
        } else if constexpr (std::is_same_v<T, error::IncompatibleMirrorModes>) {
          return variant.output + " and " + variant.target + " have no common resolution for mirroring";
        } else if constexpr (std::is_same_v<T, error::UnsupportedMode>) {
          return variant.output + " does not support the chosen resolution and refresh rate";
        } else if constexpr (std::is_same_v<T, error::InvalidScale>) {
          return variant.output + " does not support the chosen scale";
        } else if constexpr (std::is_same_v<T, error::UnsupportedHdr>) {
          return "HDR is not available on " + variant.output;
        } else if constexpr (std::is_same_v<T, error::UnsupportedVrr>) {
          return "variable refresh rate is not available on " + variant.output;
        } else {
          return variant.output + " does not offer the chosen colour profile";
        }
      },
      failure);
}

} // namespace settings_store::hardware
