#pragma once
// Decoders that fill the single field of one fixed operation variant.
//
// The variant is a template argument, and the concepts admit only variants
// of the right enum whose one field has the argument's type, so a switch can
// never be built over a speed or a text: there is no wrong template to meet
// at run time.

#include "actions/action_params.hpp"
#include "operations/operation_model.hpp"
#include "operations/operation_text.hpp"
#include "operations/operations.hpp"

#include <kavo_actions/action_args.hpp>
#include <kavo_actions/encoded_action.hpp>

#include <algorithm>
#include <concepts>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace settings {

template <class T, class Enum> struct is_variant_of : std::false_type {};
template <class T, class... Variants>
struct is_variant_of<T, std::variant<Variants...>> : std::bool_constant<(std::same_as<T, Variants> || ...)> {};

// A variant of the enum with exactly one field, of type Field.
template <class T, class Enum, class Field>
concept OneFieldVariant =
    DescribedVariant<T> && is_variant_of<T, Enum>::value && T::info.fields.size() == 1 &&
    std::same_as<std::remove_cvref_t<decltype(std::get<0>(tie_fields(std::declval<T&>())))>, Field>;

// The variant with its field set.
template <class T, class Field> T with_field(Field value) {
  T operation{};
  std::get<0>(tie_fields(operation)) = std::move(value);
  return operation;
}

// The eight pointer and touchpad switches: the boolean "value" (absent:
// false) into the variant's `enabled`.
template <OneFieldVariant<InputOperation, bool> T> struct InputSwitchDecoder {
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return input_encoded_action(with_field<T>(args.boolean(param_value).value_or(false)));
  }
};

// The speeds and the key-repeat rate: the number "value" (absent: 0.0), as
// given: the runner refuses one outside 0 to 1 rather than store another.
template <OneFieldVariant<InputOperation, double> T> struct InputSpeedDecoder {
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return input_encoded_action(with_field<T>(args.number(param_value).value_or(0.0)));
  }
};

// Automatic time and the 24-hour clock: the boolean "value" (absent: false).
template <OneFieldVariant<TimeDateOperation, bool> T> struct TimeSwitchDecoder {
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return time_date_encoded_action(with_field<T>(args.boolean(param_value).value_or(false)));
  }
};

// Automatic updates and metered downloads: the boolean "value" (absent:
// false) into the variant's one field.
template <OneFieldVariant<UpdateOperation, bool> T> struct UpdateSwitchDecoder {
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return update_encoded_action(with_field<T>(args.boolean(param_value).value_or(false)));
  }
};

// The Wi-Fi switch: the boolean "value" (absent: false) into `enabled`.
template <OneFieldVariant<NetworkOperation, bool> T> struct NetworkSwitchDecoder {
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return network_encoded_action(with_field<T>(args.boolean(param_value).value_or(false)));
  }
};

// The Bluetooth power switch: the boolean "value" (absent: false) into
// `enabled`.
template <OneFieldVariant<BluetoothOperation, bool> T> struct BluetoothSwitchDecoder {
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return bluetooth_encoded_action(with_field<T>(args.boolean(param_value).value_or(false)));
  }
};

// Automatic brightness and Night Light: the boolean "value" (absent: false)
// into `enabled`.
template <OneFieldVariant<DisplayOperation, bool> T> struct DisplaySwitchDecoder {
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return display_encoded_action(with_field<T>(args.boolean(param_value).value_or(false)));
  }
};

// The brightness: the number "value" (absent: 0.0) as given; the runner
// refuses a value outside 0 to 1.
template <OneFieldVariant<DisplayOperation, double> T> struct DisplayNumberDecoder {
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return display_encoded_action(with_field<T>(args.number(param_value).value_or(0.0)));
  }
};

// The warmth and the desktop scale: the text "choice" (absent: empty) as
// given.
template <OneFieldVariant<DisplayOperation, std::string> T> struct DisplayChoiceDecoder {
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return display_encoded_action(with_field<T>(args.text(param_choice).value_or(std::string())));
  }
};

// Output mute and mono: the boolean "value" (absent: false) into the
// variant's one field.
template <OneFieldVariant<AudioOperation, bool> T> struct AudioSwitchDecoder {
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return audio_encoded_action(with_field<T>(args.boolean(param_value).value_or(false)));
  }
};

// Output volume, input volume and balance: the number "value" (absent: 0.0),
// passed on unclamped; the runner refuses what lies outside 0..1.
template <OneFieldVariant<AudioOperation, double> T> struct AudioLevelDecoder {
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return audio_encoded_action(with_field<T>(args.number(param_value).value_or(0.0)));
  }
};

} // namespace settings
