/*
 * Builds the sound node and the lookups that bind controls to its actions. Five value actions (two
 * switches and three levels) each have a builder, used both by sound_section and by the lookup
 * tables; four parameterless actions are encoded inside sound_section itself. The toggle and level
 * lookups therefore build only the one spec they need, on a node of its own, while
 * sound_action_binding has to build the whole section and search it.
 */
#include "section_resources/sound_resource.hpp"

#include "actions/action_params.hpp"
#include "actions/action_specs.hpp"
#include "actions/section_open.hpp"
#include "section_resources/binding_lookup.hpp"
#include "section_resources/device_local_action.hpp"
#include "section_resources/field_decoders.hpp"

#include <array>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace settings {
namespace {

using kavo_actions::ActionSpec;
using kavo_actions::Resource;
using namespace audio_operation;

// Shared by the output volume, the input volume and the balance, so a change of wording shows on
// all three.
constexpr std::string_view sound_level_description = "A value from 0 to 1";
// At namespace scope the array behind an initializer_list lives as long as the list itself, so the
// copies passed by value to the builders below stay valid.
const std::initializer_list<std::string_view> sound_hardware_tags = {"device-local", "audio", "hardware"};
const std::initializer_list<std::string_view> sound_session_tags = {"device-local", "audio", "session"};

ActionSpec sound_switch_action(std::string_view id, std::string_view label, auto tags, auto decoder) {
  return device_local_action(id,
                             label,
                             device_switch_input_description,
                             audio_operation::kind,
                             tags,
                             boolean_param(enabled_description),
                             decoder);
}

ActionSpec sound_level_action(std::string_view id, std::string_view label, auto tags, auto decoder) {
  return device_local_action(id, label, sound_level_description, audio_operation::kind, tags, number_param(), decoder);
}

ActionSpec muted_action() {
  return sound_switch_action("muted", "Set output mute", sound_hardware_tags, AudioSwitchDecoder<SetOutputMuted>{});
}
ActionSpec volume_action() {
  return sound_level_action("volume", "Set output volume", sound_hardware_tags, AudioLevelDecoder<SetOutputVolume>{});
}
ActionSpec balance_action() {
  return sound_level_action("balance", "Set output balance", sound_session_tags, AudioLevelDecoder<SetBalance>{});
}
ActionSpec mono_action() {
  return sound_switch_action("mono", "Set mono output", sound_session_tags, AudioSwitchDecoder<SetMono>{});
}
ActionSpec input_volume_action() {
  return sound_level_action(
      "input-volume", "Set input volume", sound_hardware_tags, AudioLevelDecoder<SetInputVolume>{});
}

struct NamedSoundAction {
  std::string_view id;
  // A function pointer rather than a finished spec, so the tables can be constexpr and a spec is
  // built only for the id that was asked for.
  ActionSpec (*build)();
};

// The tables are split by value type: this one serves the bool bindings, the next the double ones.
// Asking sound_toggle_binding for "volume" therefore gives none, although the section publishes
// that action.
constexpr std::array<NamedSoundAction, 2> sound_toggles = {{{"muted", muted_action}, {"mono", mono_action}}};
constexpr std::array<NamedSoundAction, 3> sound_levels = {
    {{"volume", volume_action}, {"input-volume", input_volume_action}, {"balance", balance_action}}};

// Returns a pointer into the given table, or null when no id matches. The table must outlive the
// pointer, which holds for the two namespace-scope tables passed here.
template <std::size_t N>
const NamedSoundAction* named_sound_action(const std::array<NamedSoundAction, N>& actions, std::string_view id) {
  for (const auto& action : actions) {
    if (action.id == id) {
      return &action;
    }
  }
  return nullptr;
}

Resource sound_node() {
  const SettingsSection section = SettingsSection::sound;
  return new_resource_owned_id(section_resource_id(section), section_resource_type, section.title());
}

} // namespace

Resource sound_section() {
  Resource node = sound_node();
  // The builders are listed here separately from the lookup tables. A new value action must be
  // added in both places to be published and also bindable by id.
  for (auto build : {muted_action, volume_action, balance_action, mono_action, input_volume_action}) {
    node = Resource::with_action(std::move(node), build());
  }
  const std::vector<std::string_view> diagnostic_tags = {"device-local", "audio", "diagnostic"};
  // These actions carry a complete operation instead of a parameter and a decoder, so nothing is
  // left to fill in when one is invoked. Both channel tests use TestChannel, with true for the
  // left speaker and false for the right.
  const struct {
    std::string_view id;
    std::string_view label;
    AudioOperation operation;
  } tests[] = {
      {"diagnostics", "Show or hide speaker diagnostics", ToggleDiagnostics{}},
      {"test-left", "Test left speaker", TestChannel{true}},
      {"test-right", "Test right speaker", TestChannel{false}},
      {"microphone-meter", "Start or stop microphone meter", ToggleMicrophoneMeter{}},
  };
  for (const auto& test : tests) {
    // A test whose operation yields no spec is skipped, and the rest are still published.
    if (auto spec = audio_operation_spec(test.id, std::string(test.label), test.operation, diagnostic_tags)) {
      node = Resource::with_action(std::move(node), std::move(*spec));
    }
  }
  return node;
}

Resource sound_section_with_action(ActionSpec action) {
  return Resource::with_action(sound_node(), std::move(action));
}

std::optional<kavo_actions::ActionBinding<bool>> sound_toggle_binding(std::string_view action_id) {
  const NamedSoundAction* action = named_sound_action(sound_toggles, action_id);
  if (action == nullptr) {
    // Returning here keeps the null pointer from being dereferenced and avoids building a node for
    // an unknown id.
    return std::nullopt;
  }
  return optional_binding<bool>(sound_section_with_action(action->build()), action_id, encode_bool_value);
}

std::optional<kavo_actions::ActionBinding<double>> sound_level_binding(std::string_view action_id) {
  const NamedSoundAction* action = named_sound_action(sound_levels, action_id);
  if (action == nullptr) {
    return std::nullopt;
  }
  return optional_binding<double>(sound_section_with_action(action->build()), action_id, encode_number_value);
}

std::optional<kavo_actions::ActionBinding<void>> sound_action_binding(std::string_view action_id) {
  // The full section is needed because the parameterless actions have no builder of their own.
  return kavo_actions::ActionBinding<void>::unit_for(sound_section(), action_id);
}

} // namespace settings
