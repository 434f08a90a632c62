/*
 * Turns the stored accounts of each kind into one common row shape, and a row with its sync status
 * into the badge and line shown beside it. Each kind has its own builder, chosen in
 * account_rows_for_kind, and find_account_row searches the rows built that way, so listing and
 * lookup agree. The rows are made afresh on each call and hold no link back to the lists. Button
 * bindings for account actions are also attached here.
 */
#include "panes/accounts/account_rows.hpp"

#include "pane_lists/list_steps.hpp"
#include "section_nodes/external_accounts_resource.hpp"

#include <limits>
#include <utility>

namespace settings::panes {
namespace {

using accounts::status::AccountSyncHealth;

constexpr std::string_view separator = " · ";

AccountRow mail_row(const MailAccountView& view) {
  const auto& config = view.config;
  return {view.id,
          mail_account_title(config),
          config.email + std::string(separator) + config.imap_host + ":" + std::to_string(config.imap_port),
          true,
          false,
          view.tint,
          external_account_title(view.id, view.display_name)};
}

AccountRow dav_row(const DavAccount& entry, std::string_view prefix) {
  return {entry.id,
          entry.label,
          std::string(prefix) + std::string(separator) + strip_url_scheme(entry.base_url),
          entry.enabled,
          true,
          entry.tint,
          external_account_title(entry.id, entry.label)};
}

AccountRow nextcloud_row(const NextcloudAccount& entry) {
  std::string services;
  for (const auto& [used, name] : {std::pair{entry.use_mail, "Mail"},
                                   std::pair{entry.use_calendar, "Calendar"},
                                   std::pair{entry.use_files, "Files"}}) {
    if (used) {
      // The comma goes in only once a name is present: mail and files without calendar give "Mail,
      // Files".
      services += services.empty() ? "" : ", ";
      services += name;
    }
  }
  return {entry.id,
          entry.label,
          strip_url_scheme(entry.server_url) + std::string(separator) + services,
          entry.enabled,
          true,
          entry.tint,
          external_account_title(entry.id, entry.label)};
}

template <class List, class Build> std::vector<AccountRow> rows_of(const List& entries, Build build) {
  std::vector<AccountRow> rows;
  rows.reserve(entries.size());
  for (const auto& entry : entries) {
    rows.push_back(build(entry));
  }
  return rows;
}

} // namespace

std::string mail_account_title(const AccountConfig& config) {
  if (!config.display_name.empty()) {
    return config.display_name;
  }
  return config.email.empty() ? std::string("New account") : config.email;
}

std::vector<AccountRow> account_rows_for_kind(const AccountLists& lists, AccountKind kind) {
  switch (kind) {
  case AccountKind::mail:
    return rows_of(lists.mail, mail_row);
  case AccountKind::caldav:
    return rows_of(lists.caldav, [](const DavAccount& entry) { return dav_row(entry, "CalDAV"); });
  case AccountKind::webdav:
    return rows_of(lists.webdav, [](const DavAccount& entry) { return dav_row(entry, "WebDAV"); });
  case AccountKind::nextcloud:
    return rows_of(lists.nextcloud, nextcloud_row);
  }
  // Reached only for a value outside the four enumerators; it yields no rows.
  return {};
}

std::optional<FoundAccountRow> find_account_row(const AccountLists& lists, std::string_view id) {
  for (const auto kind : account_kinds) {
    for (auto& row : account_rows_for_kind(lists, kind)) {
      if (account_row_id_matches(row, id)) {
        // The row can be moved out because the vector belongs to this loop alone; the account
        // lists are untouched.
        return FoundAccountRow{std::move(row), kind};
      }
    }
  }
  return std::nullopt;
}

StatusBadge
account_status_badge(const AccountRow& row, const accounts::status::AccountSyncStatus* status, bool examples) {
  // The order sets which state wins: example rows ignore any status, and a disabled account shows
  // "Disabled" even when its last sync failed. A missing status reads the same as one whose health
  // is `never`.
  if (examples) {
    return {"Example", BadgeRole::neutral};
  }
  if (!row.enabled) {
    return {"Disabled", BadgeRole::neutral};
  }
  if (status == nullptr) {
    return {"Not checked yet", BadgeRole::neutral};
  }
  switch (status->health) {
  case AccountSyncHealth::never:
    return {"Not checked yet", BadgeRole::neutral};
  case AccountSyncHealth::syncing:
    return {"Syncing", BadgeRole::syncing};
  case AccountSyncHealth::healthy:
    return {"Up to date", BadgeRole::healthy};
  case AccountSyncHealth::offline:
    return {"Offline", BadgeRole::warning};
  case AccountSyncHealth::needs_authentication:
    return {"Sign in again", BadgeRole::warning};
  case AccountSyncHealth::error:
    return {"Needs attention", BadgeRole::error};
  }
  return {"Not checked yet", BadgeRole::neutral};
}

// Division drops the remainder, so ages are rounded down: 59 gives "just now", 3599 "59 min ago",
// 86399 "23 h ago" and 90000 "1 d ago". A negative age, from a success time later than the clock,
// also gives "just now".
std::string sync_age_text(std::int64_t age_seconds) {
  if (age_seconds < 60) {
    return "just now";
  }
  if (age_seconds < 3600) {
    return std::to_string(age_seconds / 60) + " min ago";
  }
  if (age_seconds < 86400) {
    return std::to_string(age_seconds / 3600) + " h ago";
  }
  return std::to_string(age_seconds / 86400) + " d ago";
}

std::string account_sync_line(const accounts::status::AccountSyncStatus* status, std::int64_t now_unix) {
  if (status == nullptr) {
    return "No application has reported a sync for this account.";
  }
  std::string when = "never completed";
  if (status->last_success_unix) {
    // Saturating: a far-off stored time must not overflow.
    const std::int64_t success = *status->last_success_unix;
    std::int64_t age = 0;
    if (__builtin_sub_overflow(now_unix, success, &age)) {
      // The sign of the stored time tells which way the subtraction overflowed. A positive time
      // lies too far ahead, so the age becomes the minimum and reads "just now"; a negative one
      // lies too far back, so it becomes the maximum and reads as days.
      age = success > 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    when = sync_age_text(age);
  }
  // The message follows the age after a separator, as in "Last successful sync: 5 min ago · timed
  // out", and is shown even when no sync has ever completed.
  if (status->message) {
    return "Last successful sync: " + when + std::string(separator) + *status->message;
  }
  return "Last successful sync: " + when;
}

kavo_ui::Button account_action_button(std::string_view control_id,
                                      std::string_view label,
                                      std::string_view node_id,
                                      std::string_view title,
                                      std::string_view action_id,
                                      std::string_view action_label,
                                      std::uint8_t mode,
                                      const AccountOperation& operation,
                                      bool destructive) {
  // The optional is constructed explicitly because a string_view does not convert to std::string
  // implicitly.
  kavo_ui::Button button{std::string(control_id), std::string(label), std::optional<std::string>(control_id)};
  auto binding =
      external_account_binding(node_id, title, action_id, std::string(action_label), mode, operation, destructive);
  if (binding) {
    button.on_action(std::move(*binding));
  }
  return button;
}

} // namespace settings::panes
