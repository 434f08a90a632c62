// The account files put right as the program starts: an interrupted change
// rolled back and the journal's leftovers removed on the account writes'
// worker, before any account change, while the window and the socket go on.
// Nothing reads the accounts until it has ended: the published tree lists
// none, External Accounts says it is loading, and its operations are
// refused.

#include "app/settings_app.hpp"

#include "accounts/account_change_files.hpp"
#include "accounts/account_startup.hpp"
#include "rows/setting_rows.hpp"
#include "workers/writes_in_progress.hpp"

#include <accounts/config_root.hpp>
#include <logging/log.hpp>

namespace settings {

void SettingsApp::start_account_recovery() {
  if (!accounts::config_root() || !account_recovery_due()) {
    return;
  }
  auto [sender, receiver] = channel::make_channel<bool>();
  account_recovery = std::move(receiver);
  // Closing waits for its writes as for a change's.
  account_writes->push(
      account_change_workers,
      "kavo-account-fix",
      std::move(sender),
      [held = hold_writes(account_change_files())] {
        recover_accounts_at_start();
        return true;
      },
      [](const WorkerFault& fault) {
        logging::warn_target("kavo::settings", "settings::accounts", recovery_failed_warning, {{"error", fault.text}});
        return false;
      });
}

void SettingsApp::settle_account_recovery() {
  if (!account_recovery) {
    return;
  }
  if (auto ended = account_recovery->try_recv(); !ended && ended.error() == channel::TryRecvError::empty) {
    return;
  }
  account_recovery.reset();
  reload_accounts();
  if (section == SettingsSection::external_accounts) {
    structure_changed = true;
    rebuild();
  }
}

std::unique_ptr<kavo_ui::Widget> accounts_loading_page() {
  return caption_text(accounts_loading_text);
}

} // namespace settings
