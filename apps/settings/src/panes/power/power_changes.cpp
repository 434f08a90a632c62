// The changes of the device the Power page asks for, the power profile and
// the charge cap: each runs on a worker that the window holds from its start
// to its answer, so a page that goes changes nothing of how it ends, and the
// next page of the section shows it running, then its end.

#include "panes/power/power_keys.hpp"
#include "panes/power/power_pane.hpp"
#include "panes/power/power_profiles.hpp"

#include "section_list/settings_section.hpp"

#include <logging/log.hpp>

namespace settings::panes {
namespace {

constexpr std::string_view profile_not_changed = "Could not change the power profile: ";
constexpr std::string_view cap_not_applied = "Charge cap was not applied: ";

std::string power_owner() {
  return std::string(SettingsSection(SettingsSection::power).id());
}

// Gives a worker that stopped without an answer the same error arm as a refused change, with the
// fault's text as the error, so the answer functions below need no case of their own for it.
template <class Result> Result stopped_change(WorkerFault fault) {
  return std::unexpected(std::move(fault.text));
}

// What the step said, or why it said nothing.
template <class Result> Result step_said(const StepEnd<Result>& end) {
  // The outer level says whether the step ended with an answer, the inner one whether the change
  // was accepted. Folding the outer reason into the inner error leaves the callers a single test.
  return end ? *end : Result(std::unexpected(end.error().reason));
}

} // namespace

std::string profile_active_text(std::string_view label) {
  return std::string(label) + " is now active.";
}

std::string confirmed_cap_text(std::uint32_t percent) {
  return "hardware confirmed a " + percent_text(percent) + " charge cap";
}

// Works from the change and the step's end alone and touches no pane, so it can give the operation
// its outcome after the page is gone. The pane's own fields are brought up to date separately, in
// take_change_ends.
HeldOutcome profile_change_answer(ProfileChange& change, const StepEnd<ProfileSet>& end) {
  const ProfileSet set = step_said(end);
  if (!set) {
    logging::warn(
        power_keys::log_module, "power pane dispatch failed", {{"op", "set_power_profile"}, {"error", set.error()}});
    return std::unexpected(std::string(profile_not_changed) + set.error());
  }
  return profile_active_text(change.label);
}

HeldOutcome charge_change_answer(ChargeCapChange&, const StepEnd<ChargeCapSet>& end) {
  const ChargeCapSet set = step_said(end);
  if (!set) {
    logging::warn(power_keys::log_module, "battery cap failed", {{"op", "set_charge_limit"}, {"error", set.error()}});
    return std::unexpected(std::string(cap_not_applied) + set.error());
  }
  // What the hardware took, which a control that rounds may make another cap.
  return confirmed_cap_text(set->current);
}

// Expects that no profile change is held, which apply_profile checks first, since the assignment
// below replaces profile_held.
void PowerPane::start_profile_change(os_actions::PowerProfile requested, const std::string& label) {
  const std::string text = power_operation_text(power_operation::SetProfile{label});
  // Captures a copy of the shared dispatcher pointer and not `this`, so the job keeps what it
  // needs if the pane is destroyed while the worker runs.
  auto job = [dispatcher = dispatcher, requested]() -> ProfileSet { return dispatcher->set_power_profile(requested); };
  profile_held = operations->hold(
      answering(text),
      HeldPlan<ProfileChange, ProfileSet>{
          power_owner(),
          ProfileChange{requested, label},
          {},
          step_on_worker<ProfileSet>(workers, "power-profile", std::move(job), stopped_change<ProfileSet>),
          profile_change_answer});
  request_rebuild();
}

void PowerPane::start_charge_change(std::uint32_t percent) {
  const std::string text = power_operation_text(power_operation::SetChargeLimit{percent});
  auto job = [percent]() -> ChargeCapSet { return os_actions::battery::set_charge_limit_checked(percent); };
  charge_held = operations->hold(
      answering(text),
      HeldPlan<ChargeCapChange, ChargeCapSet>{
          power_owner(),
          ChargeCapChange{percent},
          {},
          step_on_worker<ChargeCapSet>(workers, "power-charge-cap", std::move(job), stopped_change<ChargeCapSet>),
          charge_change_answer});
  request_rebuild();
}

// Takes the ended changes into the pane. Each record is moved out and its member reset before
// anything is written, so shown_profile and shown_charge_limit answer with applied values again. A
// failed change leaves those values alone, and write_back then restores the old choice.
void PowerPane::take_change_ends(kavo_ui::StateDocument& document) {
  if (profile_held && profile_held->ended()) {
    const auto ended = std::move(*profile_held);
    profile_held.reset();
    if (ended.outcome()) {
      profile = ended.change().profile;
      applied_profile = profile;
    }
    show_profile_message(ended.outcome() ? *ended.outcome() : ended.outcome().error());
    write_back(document);
  }
  if (charge_held && charge_held->ended()) {
    const auto ended = std::move(*charge_held);
    charge_held.reset();
    // Both levels must hold: the step answered, and the answer is a capability. That capability
    // replaces the old one whole, so a request for 80 that the hardware takes as 75 shows "75%" in
    // the message and in the control.
    if (ended.end() && *ended.end()) {
      const auto& confirmed = **ended.end();
      hardware.battery.confirmed_limit = confirmed.current;
      hardware.charge_capability = confirmed;
      show_charge_message("Hardware confirmed a " + percent_text(confirmed.current) + " charge cap.");
    } else {
      // charge_change_answer returns an error for just the ends that fail the test above, so there
      // is an error to read here.
      show_charge_message(ended.outcome().error());
    }
    write_back(document);
  }
}

// A running change goes before the applied profile, so the page names what was asked for until the
// answer comes.
std::string PowerPane::shown_profile() const {
  if (profile_held) {
    return profile_held->change().label;
  }
  return std::string(power_profile_label(applied_profile));
}

// None when no change is held and the hardware has no readable charge control.
std::optional<std::string> PowerPane::shown_charge_limit() const {
  if (charge_held) {
    return percent_text(charge_held->change().percent);
  }
  if (hardware.charge_capability) {
    return percent_text(hardware.charge_capability->current);
  }
  return std::nullopt;
}

} // namespace settings::panes
