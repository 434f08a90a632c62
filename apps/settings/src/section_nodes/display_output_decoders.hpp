#pragma once
// Decoders of one display output's actions: the connector the action was
// built for, then the switch or the chosen text. They sit beside the
// one-field decoders because these variants carry the connector first.

#include "section_nodes/field_decoders.hpp"

#include <string>

namespace settings {

// A display variant whose fields are the connector and one of type Field.
template <class T, class Field>
concept ConnectorVariant =
    DescribedVariant<T> && is_variant_of<T, DisplayOperation>::value && T::info.fields.size() == 2 &&
    std::same_as<std::remove_cvref_t<decltype(std::get<0>(tie_fields(std::declval<T&>())))>, std::string>&& std::
        same_as<std::remove_cvref_t<decltype(std::get<1>(tie_fields(std::declval<T&>())))>, Field>;

template <class T, class Field> T for_connector(const std::string& connector, Field value) {
  T operation{};
  auto fields = tie_fields(operation);
  std::get<0>(fields) = connector;
  std::get<1>(fields) = std::move(value);
  return operation;
}

// Enabled, primary, HDR and variable refresh: the boolean "value" (absent:
// false).
template <ConnectorVariant<bool> T> struct DisplayOutputSwitchDecoder {
  std::string connector;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return display_encoded_action(for_connector<T>(connector, args.boolean(param_value).value_or(false)));
  }
};

// Scale, position, mirroring, mode, orientation and colour profile: the
// text "choice" (absent: empty) as given.
template <ConnectorVariant<std::string> T> struct DisplayOutputChoiceDecoder {
  std::string connector;
  kavo_actions::EncodedAction operator()(const kavo_actions::ActionArgs& args) const {
    return display_encoded_action(for_connector<T>(connector, args.text(param_choice).value_or(std::string())));
  }
};

} // namespace settings
