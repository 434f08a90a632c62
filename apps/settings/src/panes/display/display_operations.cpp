// A display operation written into the Displays controls as they would record
// it, and the per-output values of a configuration written into them.

#include "panes/display/display_keys.hpp"

#include "actions/state_values.hpp"
#include "panes/display/display_labels.hpp"
#include "panes/display/display_pane.hpp"

#include "model/display/display_choices.hpp"
#include "pane_lists/list_steps.hpp"

namespace settings::panes {
namespace {

namespace keys = display_keys;
namespace field = display_keys::field;
using kavo_ui::ObjId;
using kavo_ui::ScalarValue;
using kavo_ui::StateDocument;

// Null when no output has this connector. The pointer leads into the caller's vector, so it holds
// only while that vector is neither changed nor destroyed.
const DisplayOutput* output_named(const std::vector<DisplayOutput>& outputs, std::string_view connector) {
  auto found = std::ranges::find(outputs, connector, &DisplayOutput::connector);
  return found == outputs.end() ? nullptr : &*found;
}

// The colour-profile text of an id: the offered option when the output's map
// names it, else the id itself.
std::string profile_text(const std::vector<DisplayOutput>& outputs,
                         std::string_view connector,
                         const std::optional<std::string>& profile) {
  if (!profile) {
    return std::string(system_default_color_profile);
  }
  if (const auto* output = output_named(outputs, connector)) {
    if (auto text = color_profile_option_text(output->color_profiles, *profile)) {
      return *text;
    }
  }
  // Reached when the connector is unknown or its output has no text for the id. The raw id keeps
  // the request visible, whereas color_profile_label falls back to the system default in that
  // case.
  return *profile;
}

// The key and the value the operation's control records.
std::pair<std::string, ScalarValue> control_entry(const DisplayOperation& operation,
                                                  const std::vector<DisplayOutput>& outputs) {
  using namespace display_operation;
  // The type of the operation picks the branch at compile time. Operations on one output build
  // their key from the connector and a field name; the others use a fixed key. Two operation types
  // may share a key: SetMode and SetModeLabel both write the mode field, one from a mode's label
  // and the other from a ready text.
  return std::visit(
      [&](const auto& op) -> std::pair<std::string, ScalarValue> {
        using T = std::decay_t<decltype(op)>;
        if constexpr (std::is_same_v<T, SetBrightness>) {
          return {std::string(keys::brightness), ScalarValue::f64(op.value)};
        } else if constexpr (std::is_same_v<T, SetAutoBrightness>) {
          return {std::string(keys::auto_brightness), op.enabled};
        } else if constexpr (std::is_same_v<T, SetNightLight>) {
          return {std::string(keys::night_light), op.enabled};
        } else if constexpr (std::is_same_v<T, SetNightLightTemperature>) {
          return {std::string(keys::night_light_temperature), op.label};
        } else if constexpr (std::is_same_v<T, SetScale>) {
          return {std::string(keys::scale), op.label};
        } else if constexpr (std::is_same_v<T, SetPrimary>) {
          return {display_output_key(op.connector, field::primary), op.primary};
        } else if constexpr (std::is_same_v<T, SetOutputScale>) {
          return {display_output_key(op.connector, field::scale), op.label};
        } else if constexpr (std::is_same_v<T, SetPosition>) {
          return {display_output_key(op.connector, field::position), op.label};
        } else if constexpr (std::is_same_v<T, SetMirror>) {
          return {display_output_key(op.connector, field::mirror), op.label};
        } else if constexpr (std::is_same_v<T, SetModeLabel>) {
          return {display_output_key(op.connector, field::mode), op.label};
        } else if constexpr (std::is_same_v<T, SetTransformLabel>) {
          return {display_output_key(op.connector, field::transform), op.label};
        } else if constexpr (std::is_same_v<T, SetColorProfileLabel>) {
          return {display_output_key(op.connector, field::color_profile), op.label};
        } else if constexpr (std::is_same_v<T, SetEnabled>) {
          return {display_output_key(op.connector, field::enabled), op.enabled};
        } else if constexpr (std::is_same_v<T, SetMode>) {
          return {display_output_key(op.connector, field::mode), op.mode.label()};
        } else if constexpr (std::is_same_v<T, SetTransform>) {
          // The control records text, so the enum value goes through the same label function that
          // fills the dropdown's placeholder.
          return {display_output_key(op.connector, field::transform), transform_label(op.transform)};
        } else if constexpr (std::is_same_v<T, SetHdr>) {
          return {display_output_key(op.connector, field::hdr), op.enabled};
        } else if constexpr (std::is_same_v<T, SetVrr>) {
          return {display_output_key(op.connector, field::vrr), op.enabled};
        } else if constexpr (std::is_same_v<T, SetColorProfile>) {
          return {display_output_key(op.connector, field::color_profile),
                  profile_text(outputs, op.connector, op.profile)};
        } else if constexpr (std::is_same_v<T, Apply>) {
          return {std::string(keys::apply), true};
        } else if constexpr (std::is_same_v<T, Confirm>) {
          return {std::string(keys::keep), true};
        } else {
          // Whatever type is not named above lands here, so a new operation type needs its own
          // branch or it would press revert.
          return {std::string(keys::revert), true};
        }
      },
      operation);
}

} // namespace

// Puts controls back to the values the pane holds, so that a later difference in the document
// stands for a request. Night light and its temperature are not written here.
void DisplayPane::restore_gated_controls(StateDocument& document) const {
  // While a change is held this is the requested level, not the last confirmed one. With 0.4 shown
  // and 0.7 on its way, the slider stays at 0.7.
  put_state(document, keys::brightness, ScalarValue::f64(brightness_on_slider()));
  put_state(document, keys::auto_brightness, applied_prefs.auto_brightness);
  put_state(document, keys::scale, scale_label(applied_prefs.scale));
  // The three buttons record true when pressed; false takes back an earlier press so that it does
  // not count again beside the next operation.
  put_state(document, keys::apply, false);
  put_state(document, keys::keep, false);
  put_state(document, keys::revert, false);
  output_config_values(document, shown_config());
}

void DisplayPane::apply_operation(StateDocument& document, const DisplayOperation& operation) const {
  // The reset must come first: after the operation's value it would overwrite it, for instance
  // putting the applied scale over the scale just asked for. Done this way, the gated controls
  // differ from the pane's values only where the operation sets them.
  restore_gated_controls(document);
  auto [key, value] = control_entry(operation, outputs);
  put_state(document, key, std::move(value));
}

// Tells whether the operation now running is the one that writes this key. The whole entry is
// built the way apply_operation builds it, but only its key is compared, so the value plays no
// part. False when no display operation is running.
bool DisplayPane::running_operation_sets(std::string_view key) const {
  auto running = running_operation();
  return running && control_entry(*running, outputs).first == key;
}

// Writes one configuration into the controls of each known output. Entries for connectors that are
// not among the outputs are passed over, and the position and mirror fields are left as they are.
void DisplayPane::output_config_values(StateDocument& document,
                                       const settings_store::hardware::DisplayConfig& configuration) const {
  for (std::size_t index = 0; index < outputs.size(); ++index) {
    const DisplayOutput& output = outputs[index];
    auto found = configuration.outputs.find(output.connector);
    // An output without an entry gets the default for its place in the list, so the order of the
    // outputs matters: only the first one becomes primary by default.
    const auto entry = found == configuration.outputs.end() ? display_output_entry_or_default(index) : found->second;
    auto key = [&](std::string_view name) { return display_output_key(output.connector, name); };
    put_state(document, key(field::enabled), entry.enabled);
    put_state(document, key(field::primary), entry.primary);
    put_state(document, key(field::scale), scale_label(entry.scale));
    put_state(document, key(field::transform), transform_label(entry.transform));
    put_state(document, key(field::hdr), entry.hdr);
    put_state(document, key(field::vrr), entry.vrr);
    put_state(document, key(field::color_profile), color_profile_label(output, entry));
    // The configured mode wins over the one the output reports. With neither, the key is not
    // written and the dropdown's placeholder has to speak for it.
    if (const auto& mode = entry.mode ? entry.mode : output.current_mode) {
      put_state(document, key(field::mode), mode->label());
    }
  }
}

} // namespace settings::panes
