#pragma once
// Buttons that carry out a local deed, published as invokable controls.
//
// A bound button becomes the sole action ("invoke") of a small resource of
// its own, "kavo.control:" + the button's id, so an agent can press it
// through the resource tree; a click travels as an invocation of that very
// action, and carrying it out runs the click handler.

#include <kavo_ui/widgets/button.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view control_resource_prefix = "kavo.control:";
inline constexpr std::string_view control_resource_type = "kavo.control";
inline constexpr std::string_view control_invoke_action = "invoke";
inline constexpr std::string_view control_invoke_kind = "kavo.ui.control.invoke";

// "kavo.control:" + the id, unchanged.
std::string control_resource_id(std::string_view button_id);

// The deed a bound button carries out: done, or why it failed.
using ControlDeed = std::function<kavo_ui::DeedOutcome()>;

// Gives the button its control resource (the label as title, one action
// "invoke" of the mode whose payload is the id as a JSON string), binds the
// button to that action and sets the handler. Binding again replaces the
// resource and the handler.
kavo_ui::Button bind_control_button(kavo_ui::Button button, std::uint8_t mode, ControlDeed handler);

// Every binding of the program: an action with an effect (mode 1).
kavo_ui::Button control_button(kavo_ui::Button button, ControlDeed handler);

} // namespace settings
