/*
 * Applies input operations to the stored input preferences, and provides the store step that
 * keyboard source operations share. An operation is visited on a copy of the input section; an
 * accepted change is normalised and replaces the section, while a refused one ends the save with
 * an error. The caller gets the message together with the write that is still to land, or a
 * failure with no write.
 */
#include "input_sources/input_choices.hpp"
#include "prefs/settings_document.hpp"
#include "runner/applied_operations.hpp"

#include <kavo_ui/setting_failure.hpp>

#include <algorithm>
#include <cmath>

namespace settings {
namespace {

namespace input_op = input_operation;

constexpr std::string_view not_installed_message = "keyboard input source is no longer installed";
constexpr std::string_view not_active_message = "keyboard input source is not active on this device";

std::unexpected<std::string> failure(std::string_view message) {
  return std::unexpected(std::string(message));
}

// Stores a value from 0.0 to 1.0; any other leaves the field alone.
template <class Field> AppliedOutcome set_checked(Field& field, double value, std::string_view message) {
  auto checked = check_unit_interval(value);
  if (!checked) {
    return std::unexpected(checked.error());
  }
  field = *checked;
  return std::string(message);
}

// The change to the input record, with its success message.
struct InputChange {
  // Both references are borrowed for one std::visit call. The record is the copy made by
  // apply_to_input_section, so a handler may leave it half changed when it refuses.
  InputPrefs& input;
  const InstalledLayouts& installed;

  AppliedOutcome operator()(const input_op::SetTouchpadNaturalScroll& o) {
    input.touchpad_natural_scroll = o.enabled;
    return "touchpad natural scrolling updated";
  }
  AppliedOutcome operator()(const input_op::SetMouseNaturalScroll& o) {
    input.mouse_natural_scroll = o.enabled;
    return "mouse natural scrolling updated";
  }
  AppliedOutcome operator()(const input_op::SetTapToClick& o) {
    input.tap_to_click = o.enabled;
    return "tap to click updated";
  }
  AppliedOutcome operator()(const input_op::SetTouchpadPointerSpeed& o) {
    return set_checked(input.touchpad_pointer_speed, o.value, "touchpad speed updated");
  }
  AppliedOutcome operator()(const input_op::SetMousePointerSpeed& o) {
    return set_checked(input.mouse_pointer_speed, o.value, "mouse speed updated");
  }
  AppliedOutcome operator()(const input_op::SetKeyRepeat& o) {
    // The separate delay and rate are cleared so that they don't stay stored beside the new single
    // value. They are cleared before the value is checked, yet a refused value loses nothing: the
    // edits are on a copy that is then dropped.
    input.key_repeat_delay_ms.reset();
    input.key_repeat_rate_hz.reset();
    return set_checked(input.key_repeat, o.value, "key repeat updated");
  }
  AppliedOutcome operator()(const input_op::SetTapDrag& o) {
    input.tap_drag = o.enabled;
    return "tap and drag updated";
  }
  AppliedOutcome operator()(const input_op::SetDisableWhileTyping& o) {
    input.disable_while_typing = o.enabled;
    return "disable while typing updated";
  }
  AppliedOutcome operator()(const input_op::SetMiddleEmulation& o) {
    input.middle_emulation = o.enabled;
    return "middle-button emulation updated";
  }
  AppliedOutcome operator()(const input_op::SetLeftHanded& o) {
    input.left_handed = o.enabled;
    return "pointer handedness updated";
  }
  AppliedOutcome operator()(const input_op::SetTouchpadGestures& o) {
    input.touchpad_gestures = o.enabled;
    return "touchpad gestures updated";
  }
  AppliedOutcome operator()(const input_op::SetAccelerationProfile& o) {
    // The operation carries the choice's label, while the preference keeps the choice's stored
    // form, so the table translates one into the other.
    const auto* choice = std::ranges::find(acceleration_profile_choices, o.profile, &InputChoice::label);
    if (choice == acceleration_profile_choices.end()) {
      return failure("unsupported acceleration profile");
    }
    // The stored form is read without a check, so each entry of this table must have one.
    input.accel_profile = std::string(*choice->stored);
    return "pointer acceleration updated";
  }
  AppliedOutcome operator()(const input_op::SetComposeKey& o) {
    const auto* choice = std::ranges::find(compose_key_choices, o.key, &InputChoice::label);
    if (choice == compose_key_choices.end()) {
      return failure("unsupported compose key");
    }
    // A choice with no stored form clears the preference. That differs from an unknown label,
    // which is refused above and changes nothing.
    input.compose_key = choice->stored ? std::optional<std::string>(*choice->stored) : std::nullopt;
    return "compose key updated";
  }
  AppliedOutcome operator()(const input_op::SetActiveSource& o) {
    // The label is looked up among the layouts installed now, since one may have gone after the
    // page was drawn. If two share a label, the first is taken.
    const auto layouts = installed();
    const auto layout = std::ranges::find(layouts, o.label, &KeyboardLayoutOption::label);
    if (layout == layouts.end()) {
      return failure(not_installed_message);
    }
    // Being installed isn't enough: the code must already be in the list of active sources, so
    // that the current source is one of them.
    if (std::ranges::find(input.keyboard_layouts, layout->code) == input.keyboard_layouts.end()) {
      return failure(not_active_message);
    }
    input.keyboard_layout = layout->code;
    return "active keyboard source updated";
  }
};

} // namespace

std::expected<double, std::string> check_unit_interval(double value) {
  // The finite test is needed for NaN, which compares false with both bounds and would pass
  // otherwise. 0.0 and 1.0 are accepted; 1.01 and infinity are not.
  if (!std::isfinite(value) || value < 0.0 || value > 1.0) {
    return std::unexpected(std::string(unit_interval_message));
  }
  return value;
}

Applied apply_to_input_section(const std::function<AppliedOutcome(InputPrefs&)>& change) {
  // Stays empty until the callback runs, which lets the code below tell a refused change from a
  // store that failed before or after it.
  std::optional<AppliedOutcome> outcome;
  auto saved = save_prefs_section(&SettingsPrefs::input, [&](InputPrefs& input) -> std::expected<void, std::string> {
    // The change works on a copy, so a handler that fails midway leaves the section as it was.
    InputPrefs changed = input;
    outcome = change(changed);
    if (!*outcome) {
      return std::unexpected(outcome->error());
    }
    // Normalised after the change and before the section is replaced, so what is stored has its
    // sources in order whichever operation ran.
    changed.normalise_sources();
    input = std::move(changed);
    return {};
  });
  // Tested before the save result, because a refusal makes the save fail too. The refusal's own
  // message is returned, without the not-saved prefix.
  if (outcome && !*outcome) {
    return {std::move(*outcome), {}};
  }
  if (!saved) {
    return {std::unexpected(std::string(kavo_ui::setting_not_saved_prefix) + saved.error()), {}};
  }
  return {std::move(*outcome), {std::move(saved->write)}};
}

Applied apply_input_operation(const InputOperation& operation, const InstalledLayouts& installed) {
  return apply_to_input_section([&](InputPrefs& input) {
    return std::visit(InputChange{input, installed}, operation);
  });
}

} // namespace settings
