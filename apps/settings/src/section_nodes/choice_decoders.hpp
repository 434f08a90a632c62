#pragma once
// Decoders of the text choices of Mouse & Keyboard, Time & Date and Updates.

#include "section_nodes/field_decoders.hpp"

#include <kavo_actions/action_args.hpp>
#include <kavo_actions/encoded_action.hpp>

#include <string>

namespace settings {

// Makes the input operation of one fixed variant from a chosen text.
using InputChoiceConstructor = InputOperation (*)(std::string);

template <OneFieldVariant<InputOperation, std::string> T> InputOperation input_choice(std::string text) {
  return with_field<T>(std::move(text));
}

// The acceleration profile, the compose key and the active source: the
// constructor applied to "choice", or to the first option when it is absent.
struct InputChoiceDecoder {
  InputChoiceConstructor make;
  std::string default_text;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

// Adding a source: Add of "label", or of the first offered label when it is
// absent.
struct AddSourceDecoder {
  std::string default_label;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

inline constexpr std::string_view default_timezone = "UTC";

// The time zone: SetTimezone of "choice" as given (free text), "UTC" when
// it is absent.
struct TimezoneDecoder {
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

// The download schedule: SetSchedule of "choice" as given, the empty text
// when it is absent.
struct UpdateScheduleDecoder {
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const;
};

} // namespace settings
