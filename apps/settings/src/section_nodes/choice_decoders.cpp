/*
 * Turns the text argument of four kinds of settings choice into encoded operations, each with its
 * own substitute for a missing argument.
 */
#include "section_nodes/choice_decoders.hpp"

namespace settings {

kavo_actions::EncodedAction InputChoiceDecoder::operator()(const kavo_actions::ActionArgs& args) const {
  // The default replaces an absent argument only; a text that is present but empty goes to the
  // constructor unchanged. The constructor pointer is called without a check, so it must be set.
  return input_encoded_action(make(args.text(param_choice).value_or(default_text)));
}

kavo_actions::EncodedAction AddSourceDecoder::operator()(const kavo_actions::ActionArgs& args) const {
  const KeyboardSourceOperation operation =
      keyboard_source_operation::Add{args.text(param_label).value_or(default_label)};
  return encoded_action_or_empty(keyboard_source_operation::kind, operation);
}

kavo_actions::EncodedAction TimezoneDecoder::operator()(const kavo_actions::ActionArgs& args) const {
  const TimeDateOperation operation =
      time_date_operation::SetTimezone{args.text(param_choice).value_or(std::string(default_timezone))};
  return time_date_encoded_action(operation);
}

kavo_actions::EncodedAction UpdateScheduleDecoder::operator()(const kavo_actions::ActionArgs& args) const {
  const UpdateOperation operation = update_operation::SetSchedule{args.text(param_choice).value_or(std::string())};
  return update_encoded_action(operation);
}

} // namespace settings
