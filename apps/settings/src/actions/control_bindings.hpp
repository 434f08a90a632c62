#pragma once
// Binding a control to a published action, and the encoders that turn a
// control's value into that action's arguments.
//
// A binding holds the resource id, the action id, a copy of the action's
// spec and a shared encoder. ActionBinding::invocation encodes a value,
// checks the arguments against the action spec and gives the invocation a bound
// control queues.

#include <kavo_actions/action_args.hpp>
#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/action_error.hpp>
#include <kavo_actions/resource.hpp>

#include <nlohmann/json.hpp>

#include <concepts>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace settings {

// Arguments holding exactly the one entry.
kavo_actions::ActionArgs single_argument(std::string name, nlohmann::ordered_json value);

// {"value": true or false}
kavo_actions::ActionArgs encode_bool_value(bool value);
// {"value": the number}; a number that is not finite is null.
kavo_actions::ActionArgs encode_number_value(double value);
// {"choice": the text}
kavo_actions::ActionArgs encode_choice(std::string value);
// {"percent": the text}
kavo_actions::ActionArgs encode_percent(std::string value);

// {the held argument name: the text}
struct NamedTextEncoder {
  std::string name;
  kavo_actions::ActionArgs operator()(std::string value) const;
};
NamedTextEncoder encode_named_text(std::string_view name);

// The binding of the first action with the id on the resource's own action
// list (children are not searched), or the not-found error naming both ids.
template <class T, class Encoder>
requires std::invocable<const Encoder&, T> std::expected<kavo_actions::ActionBinding<T>, kavo_actions::ActionError>
find_typed_binding(const kavo_actions::Resource& resource, std::string_view action_id, Encoder encoder) {
  const kavo_actions::ActionSpec* spec = resource.find_action(action_id);
  if (spec == nullptr) {
    return std::unexpected(kavo_actions::ActionError::not_found(resource.id, std::string(action_id)));
  }
  using ValueEncoder = typename kavo_actions::ActionBinding<T>::ValueEncoder;
  return kavo_actions::ActionBinding<T>{
      resource.id, std::string(action_id), *spec, std::make_shared<const ValueEncoder>(std::move(encoder))};
}

// The same with one of the plain encoders, whose value type is deduced:
// find_typed_binding(resource, "wifi", encode_bool_value).
template <class T>
std::expected<kavo_actions::ActionBinding<T>, kavo_actions::ActionError> find_typed_binding(
    const kavo_actions::Resource& resource, std::string_view action_id, kavo_actions::ActionArgs (*encoder)(T)) {
  return find_typed_binding<T, kavo_actions::ActionArgs (*)(T)>(resource, action_id, encoder);
}

} // namespace settings
