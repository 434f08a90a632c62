#pragma once
// The rows of the External Accounts page: what each listed account shows
// (title, detail, status badge, sync line) and the buttons bound to the
// account's published actions.

#include "accounts/account_records.hpp"
#include "model/accounts/account_row.hpp"
#include "operations/account_operation.hpp"

#include <accounts/sync_status.hpp>
#include <kavo_ui/widgets/button.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

std::vector<AccountRow> account_rows_for_kind(const AccountLists& lists, AccountKind kind);

struct FoundAccountRow {
  AccountRow row;
  AccountKind kind = AccountKind::mail;
};
// The first row with the id, searching the kinds in order.
std::optional<FoundAccountRow> find_account_row(const AccountLists& lists, std::string_view id);

// The config's display name, else its address, else "New account".
std::string mail_account_title(const AccountConfig& config);

enum class BadgeRole : std::uint8_t { neutral, syncing, healthy, warning, error };
struct StatusBadge {
  std::string_view text;
  BadgeRole role = BadgeRole::neutral;
  friend bool operator==(const StatusBadge&, const StatusBadge&) = default;
};
StatusBadge
account_status_badge(const AccountRow& row, const accounts::status::AccountSyncStatus* status, bool examples);

// "just now", "{} min ago", "{} h ago", "{} d ago".
std::string sync_age_text(std::int64_t age_seconds);
// The row's sync line at the given Unix time.
std::string account_sync_line(const accounts::status::AccountSyncStatus* status, std::int64_t now_unix);

// A button showing `label`, bound to the account action (labelled
// `action_label` on the node with the id and title) when the action can be
// built (a press also records true under the control id), else a plain
// button.
kavo_ui::Button account_action_button(std::string_view control_id,
                                      std::string_view label,
                                      std::string_view node_id,
                                      std::string_view title,
                                      std::string_view action_id,
                                      std::string_view action_label,
                                      std::uint8_t mode,
                                      const AccountOperation& operation,
                                      bool destructive = false);

} // namespace settings::panes
