#include "panes/users/user_row.hpp"

#include "panes/users/row_parts.hpp"
#include "panes/users/users_keys.hpp"

#include <kavo_ui/theme.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <kavo_ui/widgets/text.hpp>

#include <array>
#include <string>

namespace settings::panes {
namespace {

namespace keys = users_keys;
using kavo_ui::boxed;

using row_parts::button_gap;
using row_parts::detail_size;
using row_parts::name_size;

WidgetBox title_line(const LocalUser& user) {
  kavo_ui::Row row;
  row.push(boxed(kavo_ui::Text(user.display_name).with_size(name_size).with_ellipsis(true)));
  row.push(boxed(kavo_ui::Spacer()));
  row.push(user.admin ? tone_badge("Administrator", kavo_ui::tone::positive)
                      : tone_badge("Standard", kavo_ui::tone::neutral));
  return boxed(std::move(row));
}

WidgetBox detail_line(const LocalUser& user) {
  std::string detail = user.login + " · UID " + std::to_string(user.uid) + (user.signed_in ? " · signed in" : "");
  return boxed(kavo_ui::Text(std::move(detail)).with_size(detail_size).muted());
}

// Standard, administrator: each button keeps one width whatever it says.
constexpr std::array<std::string_view, 2> role_labels = {"Make administrator", "Make standard"};
// Off, on.
constexpr std::array<std::string_view, 2> autologin_labels = {"Enable automatic login", "Disable automatic login"};

WidgetBox action_line(const LocalUser& user, bool removal_pending) {
  std::vector<WidgetBox> buttons;
  if (!user.signed_in) {
    buttons.push_back(press_button(keys::role(user.login), role_labels[user.admin], role_labels));
    buttons.push_back(
        press_button(keys::autologin(user.login), autologin_labels[user.automatic_login], autologin_labels));
    if (removal_pending) {
      // Both remove the account at once; the first takes the place of "Remove…".
      buttons.push_back(confirm_button(keys::confirm_remove_keep(user.login), "Remove, keep files"));
      buttons.push_back(confirm_button(keys::confirm_remove(user.login), "Remove account and files"));
      buttons.push_back(press_button(keys::cancel_remove(user.login), "Cancel"));
    } else {
      buttons.push_back(press_button(keys::remove(user.login), "Remove…"));
    }
  }
  // From the row's start: the choices that take the place of "Remove…"
  // grow into the free room after it and move none of the buttons before it.
  kavo_ui::Row row;
  for (std::size_t at = 0; at < buttons.size(); ++at) {
    if (at > 0) {
      row.push(horizontal_gap(button_gap));
    }
    row.push(std::move(buttons[at]));
  }
  row.push(boxed(kavo_ui::Spacer()));
  return boxed(std::move(row));
}

} // namespace

WidgetBox user_row(const LocalUser& user, bool removal_pending) {
  kavo_ui::Column column;
  column.push(title_line(user));
  column.push(detail_line(user));
  column.push(action_line(user, removal_pending));
  return boxed(std::move(column));
}

} // namespace settings::panes
