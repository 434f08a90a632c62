#pragma once
// The Region & Formats node of the resource tree: one set-setting choice per
// field of the region formats. Its current values come from the state
// document alone, never from the stored record.

#include <kavo_actions/resource.hpp>
#include <kavo_ui/state_document.hpp>

namespace settings {

// The section node without "open".
kavo_actions::Resource region_formats_section(const kavo_ui::StateDocument& document);

} // namespace settings
