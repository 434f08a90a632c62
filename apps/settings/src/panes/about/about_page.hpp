#pragma once
// The About page: this device's name and system, its identity with the
// backup of it, and its hardware. Read whenever the page is built.

#include "panes/about/this_device.hpp"

#include <widget/widget.hpp>

#include <memory>
#include <string_view>

namespace settings::panes {

inline constexpr std::string_view identity_backup_button = "about.identity-backup.button";

std::unique_ptr<kavo_ui::Widget> about_page_content(const ThisDevice& device);

} // namespace settings::panes
