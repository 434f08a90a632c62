#include "live_checks/check_steps.hpp"
#include "live_checks/live_output.hpp"
#include "model/display/display_choices.hpp"
#include "pane_lists/list_steps.hpp"

namespace settings {
// Its own namespace: the check overloads of the other areas have the same names.
namespace display_checks {
namespace {

using namespace display_operation;
using live_checks::reject;
using live_checks::require_choice;
using live_checks::require_unit_interval;
using settings_store::hardware::DisplayHardwareSnapshot;
using settings_store::hardware::OutputDescriptor;
using settings_store::hardware::OutputMode;

constexpr std::string_view brightness_range = "display brightness must be between 0 and 1";
constexpr std::string_view unsupported_scale = "unsupported display scale";
constexpr std::string_view unsupported_warmth = "unsupported Night Light warmth";
constexpr std::string_view unsupported_output_scale = "unsupported output scale";
constexpr std::string_view position_too_long = "display position label is too long";
constexpr std::string_view mirror_too_long = "display mirror label is too long";
constexpr std::string_view mode_gone = "display mode is no longer supported by that output";
constexpr std::string_view unsupported_orientation = "unsupported display orientation";
constexpr std::string_view profile_gone = "colour profile is no longer available for that output";
constexpr std::string_view no_hdr = "HDR is not available for that output";
constexpr std::string_view no_vrr = "variable refresh rate is not available for that output";

// The longest position or mirror label, in bytes.
constexpr std::size_t arrangement_label_limit = 160;

// Checks of a variant against the output it names; primary, enabled and
// rotation by value only need the output.
template <typename Variant> CheckOutcome check_output(const Variant&, const OutputDescriptor&) {
  return {};
}

CheckOutcome check_output(const SetOutputScale& operation, const OutputDescriptor&) {
  return require_choice(scale_choices, operation.label, unsupported_output_scale, &ScaleChoice::label);
}

CheckOutcome check_output(const SetPosition& operation, const OutputDescriptor&) {
  return operation.label.size() <= arrangement_label_limit ? CheckOutcome() : reject(position_too_long);
}

CheckOutcome check_output(const SetMirror& operation, const OutputDescriptor&) {
  return operation.label.size() <= arrangement_label_limit ? CheckOutcome() : reject(mirror_too_long);
}

CheckOutcome check_output(const SetModeLabel& operation, const OutputDescriptor& output) {
  auto labelled = [&](const OutputMode& mode) { return mode.label() == operation.label; };
  return std::ranges::any_of(output.modes, labelled) ? CheckOutcome() : reject(mode_gone);
}

CheckOutcome check_output(const SetMode& operation, const OutputDescriptor& output) {
  return std::ranges::find(output.modes, operation.mode) != output.modes.end() ? CheckOutcome() : reject(mode_gone);
}

CheckOutcome check_output(const SetTransformLabel& operation, const OutputDescriptor&) {
  return require_choice(transform_labels, operation.label, unsupported_orientation);
}

// The option texts that the section publishes and the pane offers, so that
// every choice shown is accepted.
CheckOutcome check_output(const SetColorProfileLabel& operation, const OutputDescriptor& output) {
  if (operation.label == system_default_color_profile) {
    return {};
  }
  auto offered = [&](const std::string& id) {
    return color_profile_option_text(output.color_profiles, id) == operation.label;
  };
  return std::ranges::any_of(output.color_profile_ids, offered) ? CheckOutcome() : reject(profile_gone);
}

CheckOutcome check_output(const SetColorProfile& operation, const OutputDescriptor& output) {
  if (!operation.profile) {
    return {};
  }
  const auto& ids = output.color_profile_ids;
  return std::ranges::find(ids, *operation.profile) != ids.end() ? CheckOutcome() : reject(profile_gone);
}

// Turning HDR off is refused as well: the output offers no HDR switch at all.
CheckOutcome check_output(const SetHdr&, const OutputDescriptor& output) {
  return output.hdr_available ? CheckOutcome() : reject(no_hdr);
}

CheckOutcome check_output(const SetVrr&, const OutputDescriptor& output) {
  return output.vrr_available ? CheckOutcome() : reject(no_vrr);
}

// Automatic brightness, Night Light on or off, and the transaction steps pass.
template <typename Variant> CheckOutcome check(const Variant&) {
  return {};
}

// Every variant with a connector first needs that output in the live snapshot.
template <typename Variant>
requires requires(const Variant& operation) {
  operation.connector;
}
CheckOutcome check(const Variant& operation) {
  const auto snapshot = DisplayHardwareSnapshot::load();
  auto output = find_live_output(snapshot, operation.connector);
  if (!output) {
    return reject(output.error());
  }
  return check_output(operation, **output);
}

CheckOutcome check(const SetBrightness& operation) {
  return require_unit_interval(operation.value, brightness_range);
}

CheckOutcome check(const SetScale& operation) {
  return require_choice(scale_choices, operation.label, unsupported_scale, &ScaleChoice::label);
}

CheckOutcome check(const SetNightLightTemperature& operation) {
  return require_choice(night_light_warmth_choices, operation.label, unsupported_warmth, &WarmthChoice::label);
}

} // namespace
} // namespace display_checks

CheckOutcome check_operation(const DisplayOperation& operation) {
  return std::visit([](const auto& variant) { return display_checks::check(variant); }, operation);
}

} // namespace settings
