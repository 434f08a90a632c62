#pragma once
// The Keyboard Shortcuts node of the resource tree: the Vim-style navigation
// switch and one set-setting action per desktop shortcut. Its current values
// come from the state document alone.

#include <kavo_actions/resource.hpp>
#include <kavo_ui/state_document.hpp>

namespace settings {

// The section node without "open".
kavo_actions::Resource keyboard_shortcuts_section(const kavo_ui::StateDocument& document);

} // namespace settings
