#pragma once
// Controls the account cards share: the masked password entry, a row of
// buttons, and a button bound to an action of the External Accounts section.

#include "operations/account_operation.hpp"
#include "rows/secret_field.hpp"
#include "rows/setting_rows.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace settings::panes {

// A masked entry of kind "password" over the buffer, keeping what was typed
// across a rebuild.
WidgetBox password_input(const SecretBuffer& buffer, std::string_view id, std::string_view placeholder);

// A button that records its press under `control_id` and is bound to the
// section's `action_id`; actions the tree does not publish carry the label.
WidgetBox section_button(std::string_view control_id,
                         std::string_view label,
                         std::string_view action_id,
                         std::uint8_t mode,
                         AccountOperation operation);

} // namespace settings::panes
