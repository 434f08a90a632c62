/*
 * Describes one pointer, touchpad or keyboard preference change per value. The list of
 * device-local kinds marks this enum applied_at_once, so the runner applies it itself and it is
 * absent from the request cell's operations. It shares the mouse and keyboard section with
 * KeyboardSourceOperation, which edits the list of sources.
 */
#pragma once
// `InputOperation`: pointer, touchpad and keyboard preferences. Speeds are 0.0 to 1.0; the enum does not bound them.

#include "operations/operation_model.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace settings::input_operation {

// The kind text is what separates this enum from others, since the JSON of an operation holds only
// the variant name and its content.
inline constexpr std::string_view kind = "settings.input-operation";

// Touchpad and mouse scrolling are separate variants, so changing one says nothing about the
// other.
struct SetTouchpadNaturalScroll {
  static constexpr auto info = variant_info("SetTouchpadNaturalScroll", "enabled");
  bool enabled = false;
};
struct SetMouseNaturalScroll {
  static constexpr auto info = variant_info("SetMouseNaturalScroll", "enabled");
  bool enabled = false;
};
struct SetTapToClick {
  static constexpr auto info = variant_info("SetTapToClick", "enabled");
  bool enabled = false;
};
struct SetTouchpadPointerSpeed {
  static constexpr auto info = variant_info("SetTouchpadPointerSpeed", "value");
  // Goes to the codec as it is, so a number such as 1.5 is neither clamped nor refused by this
  // struct.
  double value = 0.0;
};
struct SetMousePointerSpeed {
  static constexpr auto info = variant_info("SetMousePointerSpeed", "value");
  double value = 0.0;
};
struct SetKeyRepeat {
  static constexpr auto info = variant_info("SetKeyRepeat", "value");
  // A double like the two speeds, not a switch, so it reads and writes as a JSON number.
  double value = 0.0;
};
struct SetTapDrag {
  static constexpr auto info = variant_info("SetTapDrag", "enabled");
  bool enabled = false;
};
struct SetDisableWhileTyping {
  static constexpr auto info = variant_info("SetDisableWhileTyping", "enabled");
  bool enabled = false;
};
struct SetMiddleEmulation {
  static constexpr auto info = variant_info("SetMiddleEmulation", "enabled");
  bool enabled = false;
};
struct SetLeftHanded {
  static constexpr auto info = variant_info("SetLeftHanded", "enabled");
  bool enabled = false;
};
struct SetTouchpadGestures {
  static constexpr auto info = variant_info("SetTouchpadGestures", "enabled");
  bool enabled = false;
};
struct SetAccelerationProfile {
  static constexpr auto info = variant_info("SetAccelerationProfile", "profile");
  // Free text at this level: an unknown profile name still reads successfully as a string.
  std::string profile;
};
struct SetComposeKey {
  static constexpr auto info = variant_info("SetComposeKey", "key");
  // Required on reading, so an empty string has to be written out; leaving the key out is an
  // error.
  std::string key;
};
struct SetActiveSource {
  static constexpr auto info = variant_info("SetActiveSource", "label");
  // Picks the source by its label, whereas the keyboard source operations that move or remove an
  // entry use its position.
  std::string label;
};

using operation_detail::operator==;

} // namespace settings::input_operation

namespace settings {

using InputOperation = std::variant<input_operation::SetTouchpadNaturalScroll,
                                    input_operation::SetMouseNaturalScroll,
                                    input_operation::SetTapToClick,
                                    input_operation::SetTouchpadPointerSpeed,
                                    input_operation::SetMousePointerSpeed,
                                    input_operation::SetKeyRepeat,
                                    input_operation::SetTapDrag,
                                    input_operation::SetDisableWhileTyping,
                                    input_operation::SetMiddleEmulation,
                                    input_operation::SetLeftHanded,
                                    input_operation::SetTouchpadGestures,
                                    input_operation::SetAccelerationProfile,
                                    input_operation::SetComposeKey,
                                    input_operation::SetActiveSource>;

// Names the enum in read errors, for example "struct variant InputOperation::SetKeyRepeat".
template <> struct EnumInfo<InputOperation> { static constexpr std::string_view name = "InputOperation"; };

} // namespace settings
