/*
 * Gives the mouse and keyboard section's rows to the table of operation kinds. They name no device
 * operation to hold and hold the disk's writes instead, so a request must stay unanswered while
 * its page goes and be answered once the writes are let through. Only then is settings.json
 * compared with .stored.
 */
#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {

// The runner stores these at once: each is answered once its write has
// landed, whatever became of the page meanwhile.
std::vector<KindRow> mouse_keyboard_rows() {
  const std::string input = "settings.section:mouse_keyboard";
  // Rows that need a second source list this in .before, which the runner asks and sees answered
  // before it holds any write. It leaves the layouts as us, gb with gb active, so
  // settings.input-source:gb exists to be moved or removed.
  const Asked add_uk = {input, "add-source", {{"label", "English (UK)"}}};
  // After add_uk, choosing English (US) turns the active layout from gb to us, moving gb up gives
  // gb, us, and removing it leaves us alone. Written in braces, {"us"} is still a JSON array of
  // one and not a string.
  return {
      {.name = "tap to click turned off while another section shows",
       .section = SettingsSection::mouse_keyboard,
       .asked = {input, "tap-to-click", {{"value", false}}},
       .held_writes = true,
       .answer = "succeeded: tap to click updated",
       .stored = {{"/input/tap_to_click", false}}},
      {.name = "the mouse speed set while the page is built anew",
       .section = SettingsSection::mouse_keyboard,
       .asked = {input, "mouse-speed", {{"value", 0.75}}},
       .held_writes = true,
       .page = PageGoes::rebuilt,
       .answer = "succeeded: mouse speed updated",
       .stored = {{"/input/mouse_pointer_speed", 0.75}}},
      {.name = "the compose key chosen while the section is opened again",
       .section = SettingsSection::mouse_keyboard,
       .asked = {input, "compose-key", {{"choice", "Right Alt"}}},
       .held_writes = true,
       .page = PageGoes::same_section_again,
       .answer = "succeeded: compose key updated",
       .stored = {{"/input/compose_key", "ralt"}}},
      {.name = "a keyboard source added while another section shows",
       .section = SettingsSection::mouse_keyboard,
       .asked = add_uk,
       .held_writes = true,
       .answer = "succeeded: keyboard input source added",
       .stored = {{"/input/keyboard_layouts", {"us", "gb"}}, {"/input/keyboard_layout", "gb"}}},
      {.name = "the active keyboard source chosen while the page is built anew",
       .section = SettingsSection::mouse_keyboard,
       .asked = {input, "active-source", {{"choice", "English (US)"}}},
       .held_writes = true,
       .page = PageGoes::rebuilt,
       .before = {add_uk},
       .answer = "succeeded: active keyboard source updated",
       .stored = {{"/input/keyboard_layout", "us"}}},
      {.name = "a keyboard source moved up while the section is opened again",
       .section = SettingsSection::mouse_keyboard,
       .asked = {"settings.input-source:gb", "move-up"},
       .held_writes = true,
       .page = PageGoes::same_section_again,
       .before = {add_uk},
       .answer = "succeeded: keyboard input source moved up",
       .stored = {{"/input/keyboard_layouts", {"gb", "us"}}}},
      {.name = "a keyboard source removed while another section shows",
       .section = SettingsSection::mouse_keyboard,
       .asked = {"settings.input-source:gb", "remove"},
       .held_writes = true,
       .before = {add_uk},
       .answer = "succeeded: keyboard input source removed",
       .stored = {{"/input/keyboard_layouts", {"us"}}}},
  };
}

} // namespace settings::operation_kinds
