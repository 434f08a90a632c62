/*
 * Builds the Mouse & Keyboard node from the state document, the stored preferences and the
 * keyboard layouts. Actions come from tables where they are fixed, and from the configured sources
 * where they depend on the user's setup. Each spec couples a parameter with a decoder that turns
 * the arguments of an invocation into an encoded operation, so the two have to agree on the
 * parameter's name. The node is moved through each step and comes back with one more action or
 * child, which makes the order of the steps the order of publication. The configured sources come
 * last, as children with actions of their own.
 */
#include "section_nodes/mouse_keyboard_resource.hpp"

#include "actions/action_params.hpp"
#include "actions/action_specs.hpp"
#include "actions/setting_actions.hpp"
#include "actions/state_values.hpp"
#include "input_sources/input_choices.hpp"
#include "input_sources/xkb_layouts.hpp"
#include "prefs/text_assistance.hpp"
#include "section_nodes/device_local_action.hpp"
#include "section_nodes/field_decoders.hpp"
#include "section_nodes/section_nodes.hpp"

#include <settings_store/input_sources.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace settings {
namespace {

using kavo_actions::ActionParam;
using kavo_actions::ActionSpec;
using kavo_actions::Resource;

constexpr std::string_view preference_switch_description = "Whether this local preference is enabled";
constexpr std::string_view speed_param_description = "New local input value";
constexpr std::string_view speed_input_description = "0.0 – 1.0";
constexpr std::string_view choice_param_description = "Device-local input value";
constexpr std::string_view choice_input_description = "Choose an input preference";
constexpr std::string_view layout_param_description = "Installed layout";
constexpr std::string_view layout_input_description = "Choose an installed keyboard layout";

// Shared by the switches, speeds and choices, so that the operation kind and the contract tags are
// the same for all of them. Only the texts, the parameter and the decoder vary.
template <ActionDecoder Decoder>
ActionSpec input_action(std::string_view id,
                        std::string_view label,
                        std::string_view input_description,
                        ActionParam param,
                        Decoder decoder) {
  return device_local_action(
      id, label, input_description, input_operation::kind, {"device-local", "input"}, std::move(param), decoder);
}

// T fixes the operation at compile time and leaves a plain function of id and label, so the
// address of an instance fits FixedAction::build. The decoder reads the boolean that boolean_param
// declares here; changing one without the other would lose the value.
template <class T> ActionSpec input_switch_action(std::string_view id, std::string_view label) {
  return input_action(id,
                      label,
                      device_switch_input_description,
                      boolean_param(preference_switch_description),
                      InputSwitchDecoder<T>{});
}

// The range stands only in the description: number_param gets no limits here and the decoder
// passes the number on as it is.
template <class T> ActionSpec input_speed_action(std::string_view id, std::string_view label) {
  return input_action(
      id, label, speed_input_description, number_param(speed_param_description), InputSpeedDecoder<T>{});
}

// One row of the table below. The id and label are handed back to build by mouse_keyboard_section,
// so a row is the one place where they are written.
struct FixedAction {
  std::string_view id;
  std::string_view label;
  ActionSpec (*build)(std::string_view id, std::string_view label);
};

// The array length has to equal the number of rows, now eight switches and three speeds. With a
// length of 12 and the same rows, the last entry would be zero-initialised and
// mouse_keyboard_section would call its null build pointer.
constexpr std::array<FixedAction, 11> switches_and_speeds{{
    {"touchpad-natural-scroll",
     "Set touchpad natural scrolling",
     &input_switch_action<input_operation::SetTouchpadNaturalScroll>},
    {"mouse-natural-scroll",
     "Set mouse natural scrolling",
     &input_switch_action<input_operation::SetMouseNaturalScroll>},
    {"tap-to-click", "Set tap to click", &input_switch_action<input_operation::SetTapToClick>},
    {"tap-drag", "Set tap and drag", &input_switch_action<input_operation::SetTapDrag>},
    {"disable-while-typing", "Set disable while typing", &input_switch_action<input_operation::SetDisableWhileTyping>},
    {"middle-emulation", "Set middle-button emulation", &input_switch_action<input_operation::SetMiddleEmulation>},
    {"left-handed", "Set left-handed pointer buttons", &input_switch_action<input_operation::SetLeftHanded>},
    {"touchpad-gestures", "Set touchpad gestures", &input_switch_action<input_operation::SetTouchpadGestures>},
    {"touchpad-speed", "Set touchpad speed", &input_speed_action<input_operation::SetTouchpadPointerSpeed>},
    {"mouse-speed", "Set mouse speed", &input_speed_action<input_operation::SetMousePointerSpeed>},
    {"key-repeat", "Set key-repeat rate", &input_speed_action<input_operation::SetKeyRepeat>},
}};

// Copies the labels in table order. That order matters beyond display, since input_choice_action
// makes the first label the one its decoder falls back to.
template <std::size_t N> std::vector<std::string> choice_labels(const std::array<InputChoice, N>& choices) {
  std::vector<std::string> labels;
  for (const auto& choice : choices) {
    labels.emplace_back(choice.label);
  }
  return labels;
}

// A switch that is stored as a setting under key, not sent as an input operation. The member
// pointer names the stored value to use when the state document has nothing under that key.
struct TextAssistanceSwitch {
  std::string_view id;
  std::string_view key;
  std::string_view label;
  bool TextAssistancePrefs::*stored;
};

constexpr std::array<TextAssistanceSwitch, 2> text_assistance_switches{{
    {"spell-checking", "text.check_spelling", "spell checking while typing", &TextAssistancePrefs::check_spelling},
    {"auto-correct", "text.auto_correct", "automatic spelling correction", &TextAssistancePrefs::auto_correct},
}};

// Lets a caller chain actions that may not exist: without a spec the node passes through
// unchanged, so one missing action does not cost the others.
Resource with_optional_action(Resource node, std::optional<ActionSpec> spec) {
  if (!spec) {
    return node;
  }
  return Resource::with_action(std::move(node), std::move(*spec));
}

// "add-source", while there is room for another source and an installed
// layout that is not configured yet; its labels sorted by their bytes.
std::optional<ActionSpec> add_source_action(const InputPrefs& input, std::span<const KeyboardLayoutOption> layouts) {
  auto labels = addable_source_labels(input, layouts);
  if (labels.empty() || configured_sources(input).size() >= settings_store::max_keyboard_sources) {
    return std::nullopt;
  }
  std::ranges::sort(labels);
  // Taken after the sort and before labels is moved from in the call below; the check above
  // guarantees that there is a front. For example, "German" and "French" sort to "French",
  // "German", and the decoder gets "French".
  std::string first = labels.front();
  return device_local_action("add-source",
                             "Add keyboard input source",
                             layout_input_description,
                             keyboard_source_operation::kind,
                             {"device-local", "input-source"},
                             param_with_options(text_param(param_label, layout_param_description), std::move(labels)),
                             AddSourceDecoder{std::move(first)});
}

// The index is the source's position among all count configured sources, and it is fixed into the
// operations. With three sources, index 0 gets "move-down" and "remove", index 1 all three
// actions, and index 2 "move-up" and "remove". A lone source gets none.
Resource input_source_node(std::string_view code,
                           std::size_t index,
                           std::size_t count,
                           std::span<const KeyboardLayoutOption> layouts) {
  auto node = new_resource_owned(
      input_source_resource_id(code), input_source_resource_type, keyboard_layout_label(layouts, code));
  if (index > 0) {
    node = with_optional_action(
        std::move(node),
        keyboard_source_operation_spec("move-up", "Move input source up", keyboard_source_operation::MoveUp{index}));
  }
  // Written as index + 1 < count because count is unsigned: count - 1 would wrap to a huge number
  // for a count of zero.
  if (index + 1 < count) {
    node = with_optional_action(std::move(node),
                                keyboard_source_operation_spec(
                                    "move-down", "Move input source down", keyboard_source_operation::MoveDown{index}));
  }
  // The last remaining source offers no "remove", so these actions cannot empty the list.
  if (count >= 2) {
    node = with_optional_action(
        std::move(node),
        keyboard_source_operation_spec("remove", "Remove input source", keyboard_source_operation::Remove{index}));
  }
  return node;
}

} // namespace

// Both input_source_node and find_input_source_resource build the id here, which is what makes a
// lookup by code match. The code "us" gives "settings.input-source:us".
std::string input_source_resource_id(std::string_view code) {
  std::string id(input_source_id_prefix);
  id += code;
  return id;
}

ActionSpec input_choice_action(std::string_view id,
                               std::string_view label,
                               std::vector<std::string> options,
                               InputChoiceConstructor make) {
  // Copied before options is moved into the parameter below. The test is needed because front() on
  // an empty vector is undefined.
  std::string first = options.empty() ? std::string() : options.front();
  return input_action(id,
                      label,
                      choice_input_description,
                      param_with_options(text_param(param_choice, choice_param_description), std::move(options)),
                      InputChoiceDecoder{make, std::move(first)});
}

Resource mouse_keyboard_section(const kavo_ui::StateDocument& document,
                                const SettingsPrefs& prefs,
                                std::span<const KeyboardLayoutOption> layouts) {
  auto node = section_node(SettingsSection::mouse_keyboard);
  for (const auto& action : switches_and_speeds) {
    node = Resource::with_action(std::move(node), action.build(action.id, action.label));
  }
  node = Resource::with_action(std::move(node),
                               input_choice_action("acceleration-profile",
                                                   "Set pointer acceleration profile",
                                                   choice_labels(acceleration_profile_choices),
                                                   &input_choice<input_operation::SetAccelerationProfile>));
  node = Resource::with_action(std::move(node),
                               input_choice_action("compose-key",
                                                   "Set compose key",
                                                   choice_labels(compose_key_choices),
                                                   &input_choice<input_operation::SetComposeKey>));
  // What the shown page holds, else what is stored: the document holds no
  // key of a page that is not shown.
  std::optional<TextAssistancePrefs> stored;
  // The document wins over the stored value, so a change on the shown page is reflected before the
  // preferences are consulted.
  for (const auto& toggle : text_assistance_switches) {
    auto on = state_bool_at(document, toggle.key);
    if (!on) {
      // Loaded at the first switch that the document lacks and kept for the next one. When the
      // document holds both keys, nothing is loaded.
      stored = stored ? stored : load_text_assistance();
      on = (*stored).*toggle.stored;
    }
    node = Resource::with_action(std::move(node), setting_toggle_action(toggle.id, toggle.key, *on, toggle.label));
  }
  // Without a label there is nothing to choose from, so "active-source" is left out instead of
  // being published with an empty option list.
  auto active = active_source_labels(prefs.input, layouts, UninstalledSources::leave_out);
  if (!active.empty()) {
    node = Resource::with_action(std::move(node),
                                 input_choice_action("active-source",
                                                     "Set active keyboard input source",
                                                     std::move(active),
                                                     &input_choice<input_operation::SetActiveSource>));
  }
  node = with_optional_action(std::move(node), add_source_action(prefs.input, layouts));

  const auto sources = configured_sources(prefs.input);
  const auto shown = first_entries(sources);
  // The index counts through shown but is used as a position in sources, so shown has to keep the
  // positions of sources from the start. The count is that of the full list: if three of five
  // sources were shown, the third would still offer "move-down", since 2 + 1 < 5.
  for (std::size_t index = 0; index < shown.size(); ++index) {
    node = Resource::with_child(std::move(node), input_source_node(shown[index], index, sources.size(), layouts));
  }
  return node;
}

Resource mouse_keyboard_section(const kavo_ui::StateDocument& document, const SettingsPrefs& prefs) {
  return mouse_keyboard_section(document, prefs, load_xkb_layouts());
}

std::optional<Resource> find_input_source_resource(std::vector<Resource> resources, std::string_view code) {
  const std::string id = input_source_resource_id(code);
  const auto found = std::ranges::find(resources, id, &Resource::id);
  if (found == resources.end()) {
    return std::nullopt;
  }
  // The vector is this function's own copy, so the match can be moved out of it. Without std::move
  // the whole node would be copied, as *found is an lvalue.
  return std::move(*found);
}

} // namespace settings
