/*
 * Builds the Time & Date node from three device-local actions and finds bindings in it for the
 * pane. Both switches and the zone choice pass through time_date_action, which fixes their
 * operation kind and tags, while the decoder handed in determines the operation that a parameter
 * becomes. The lookups build a new node on each call and pair it with an encoder, which has to
 * match the action's parameter: a boolean for the switches, a choice for the zone.
 */
#include "section_nodes/time_date_resource.hpp"

#include "actions/action_params.hpp"
#include "section_nodes/binding_lookup.hpp"
#include "section_nodes/choice_decoders.hpp"
#include "section_nodes/device_local_action.hpp"
#include "section_nodes/field_decoders.hpp"
#include "section_nodes/section_nodes.hpp"

#include <utility>
#include <vector>

namespace settings {
namespace {

using kavo_actions::ActionParam;
using kavo_actions::ActionSpec;
using kavo_actions::Resource;

constexpr std::string_view time_switch_description = "Whether this local time control is enabled";
constexpr std::string_view timezone_param_description = "Time zone";
constexpr std::string_view timezone_input_description = "IANA time-zone identifier";

template <ActionDecoder Decoder>
ActionSpec time_date_action(std::string_view id,
                            std::string_view label,
                            std::string_view input_description,
                            ActionParam param,
                            Decoder decoder) {
  return device_local_action(id,
                             label,
                             input_description,
                             time_date_operation::kind,
                             {"device-local", "time-date"},
                             std::move(param),
                             decoder);
}

// T enters through TimeSwitchDecoder<T> alone. Both switches share one parameter and input
// description, so a caller tells them apart by id and label.
template <class T> ActionSpec time_switch_action(std::string_view id, std::string_view label) {
  return time_date_action(
      id, label, device_switch_input_description, boolean_param(time_switch_description), TimeSwitchDecoder<T>{});
}

} // namespace

Resource time_date_section() {
  auto node = section_node(SettingsSection::time_date);
  node = Resource::with_action(
      std::move(node),
      time_switch_action<time_date_operation::SetAutomaticTime>("automatic-time", "Set automatic time"));
  node = Resource::with_action(std::move(node),
                               time_switch_action<time_date_operation::SetHourCycle>("24-hour", "Set 24-hour time"));
  // The parameter carries no option list, so the text reaches TimezoneDecoder without a set of
  // zones here to compare it with.
  return Resource::with_action(std::move(node),
                               time_date_action("timezone",
                                                "Set time zone",
                                                timezone_input_description,
                                                text_param(param_choice, timezone_param_description),
                                                TimezoneDecoder{}));
}

// Meant for "automatic-time" and "24-hour"; "timezone" takes a choice and belongs to
// time_date_choice_binding.
std::optional<kavo_actions::ActionBinding<bool>> time_date_toggle_binding(std::string_view action_id) {
  return optional_binding<bool>(time_date_section(), action_id, encode_bool_value);
}

std::optional<kavo_actions::ActionBinding<std::string>> time_date_choice_binding(std::string_view action_id) {
  return optional_binding<std::string>(time_date_section(), action_id, encode_choice);
}

} // namespace settings
