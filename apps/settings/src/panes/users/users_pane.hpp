#pragma once
// The Users pane: the device's regular login users with their role and
// automatic login, the signed-in user's signing identities, and the changes
// to them. The window's thread never waits on their files: the first read
// (which may write the device's user files and the default identities) and
// every change run on a worker, one change at a time, while the page says so;
// a press or request that comes meanwhile waits for the change before it. A
// change's worker reads the users and identities again after it, so the page
// shows the system's state, not the pane's expectation.

#include "cells/settings_cells.hpp"
#include "identity/identity_backend.hpp"
#include "local_users/local_users.hpp"
#include "local_users/users_backend.hpp"
#include "operations/user_operation.hpp"
#include "panes/frame/pane_frame.hpp"
#include "panes/users/user_form.hpp"
#include "rows/secret_field.hpp"
#include "workers/held_operations.hpp"
#include "workers/writes_in_progress.hpp"

#include <channel/channel.hpp>
#include <runtime_identity/unix.hpp>

#include <kavo_ui/state_document.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// Reads the users again; the production one reads the device's files. It
// runs on the pane's workers.
using LocalUsersReader = std::function<std::vector<LocalUser>()>;

// The identity folder found when the page opens: the identities listed there
// and the back end that changes them, or neither when no folder can be used.
struct IdentityStore {
  std::vector<runtime_identity::unix::IdentityEntry> identities;
  std::shared_ptr<const IdentityBackend> backend;
  // The folder; empty when none can be used.
  std::filesystem::path folder;
};
IdentityStore open_identity_store();
// Finds the identity folder when the page opens; runs on the pane's worker.
using IdentityOpener = std::function<IdentityStore()>;

// What the page's first read found.
struct UsersOpened {
  std::vector<LocalUser> users;
  IdentityStore identity_store;
};

// The users and, when the identity folder can still be found, its
// identities, as read after a change.
struct UsersRead {
  std::vector<LocalUser> users;
  std::optional<std::vector<runtime_identity::unix::IdentityEntry>> identities;
};

// Reads both again after a change; runs on the pane's worker.
UsersRead read_users_again(const LocalUsersReader& reader);

// How a change ended on its worker, and what was read after it; nothing read
// when the worker never ran.
struct UsersChangeEnd {
  UserChange change;
  std::optional<UsersRead> read;
};

// How a change is answered: the page's message, or the change's error.
HeldOutcome user_change_outcome(const UserChange& change);

inline constexpr std::string_view users_loading_text = "Loading login accounts…";
inline constexpr std::string_view identities_loading_text = "Loading identities…";
inline constexpr std::string_view change_running_text = "Applying the change…";
inline constexpr std::string_view change_lost = "The change could not be applied: the work ended without an answer";
inline constexpr std::string_view creation_lost = "The account could not be created: the work ended without an answer";

class UsersPane final : public PaneFrame {
public:
  // The device's users through the production back end.
  UsersPane();
  UsersPane(std::shared_ptr<const UsersBackend> backend, LocalUsersReader reader);
  UsersPane(std::shared_ptr<const UsersBackend> backend, LocalUsersReader reader, IdentityOpener open_identities);
  // The typed password is wiped with its buffer.
  ~UsersPane() override;
  UsersPane(UsersPane&&) = default;

  UsersPane&& with_requests(DeviceLocalRequestCell cell) &&;
  UsersPane&& with_status(std::shared_ptr<HeldOperations> records) &&;

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "UsersPane"; }
  // A running change speaks of the whole page.
  std::optional<std::string> page_line() const override {
    return running ? std::optional<std::string>(change_running_text) : std::nullopt;
  }

  // What the page reads.
  const std::vector<LocalUser>& listed_users() const { return users; }
  const std::optional<std::string>& error_message() const { return message; }
  const std::optional<std::string>& pending_removal() const { return pending_user_removal; }
  const std::vector<runtime_identity::unix::IdentityEntry>& listed_identities() const { return identities; }
  bool shows_form() const { return form_open; }
  const SecretBuffer& password_buffer() const { return password; }
  // The first read has answered.
  bool loaded() const { return opened; }
  // A change runs on a worker.
  bool changing() const { return running.has_value(); }

private:
  std::unique_ptr<kavo_ui::Widget> view() const override;

public:
  // What a change is for: the request it serves, if any, and for a new
  // account the names the form gives back when it is refused.
  struct ChangeFor {
    std::optional<std::string> served;
    std::optional<UserFormNames> creation;
  };

private:
  // A change the window holds, so it ends and is answered whether or not
  // this page is still there.
  using RunningChange = HeldHandle<ChangeFor, UsersChangeEnd>;

  void start_opening();
  void take_opened();
  void take_request();
  void carry_out(const std::string& operation_text, const UserOperation& operation);
  void take_user_presses(kavo_ui::StateDocument& document);
  void take_form_presses(kavo_ui::StateDocument& document);
  void start_creation(kavo_ui::StateDocument& document);
  void take_change_end(kavo_ui::StateDocument& document);
  void take_identity_presses(kavo_ui::StateDocument& document);
  void set_pending_identity_removal(std::optional<std::string> id);
  // Runs the identity back end's change on a worker, or ends at once with
  // the store's absence as an error.
  void change_identity(IdentityChange (IdentityBackend::*change)(std::string_view) const, std::string id);
  void set_pending_removal(std::optional<std::string> login);
  // The removal choices shown, by their control ids; none when none is.
  // Escape or a click elsewhere closes them.
  std::vector<std::string> confirmation_choices() const override;
  void close_confirmation() override;
  // Runs `change` on a worker, then reads the users and identities again;
  // its end comes to `take_change_end`.
  void start_change(std::move_only_function<UserChange()> change, ChangeFor purpose);
  // The files a worker of the pane may write, each held as a write in
  // progress until it has ended.
  WritesInProgress hold_files() const;
  // Ends a change: publishes its outcome for the request it served (none
  // for a press), shows or clears the error and shows what was read after
  // it (nothing read: the lists stay).
  void finish_operation(const std::optional<std::string>& served,
                        const UserChange& change,
                        std::optional<UsersRead> read = std::nullopt);

  std::shared_ptr<const UsersBackend> users_backend;
  LocalUsersReader reader;
  IdentityOpener open_identities;
  std::vector<LocalUser> users;
  std::optional<std::string> pending_user_removal;
  std::optional<std::string> message;
  std::vector<runtime_identity::unix::IdentityEntry> identities;
  std::shared_ptr<const IdentityBackend> identity_backend;
  std::filesystem::path identity_folder;
  std::optional<std::string> pending_identity_removal;
  bool form_open = false;
  // The page's first read runs from the first sync until it answers.
  std::optional<channel::Receiver<UsersOpened>> opening;
  bool opened = false;
  // The password field's text; never in a state document.
  SecretBuffer password = std::make_shared<kavo_ui::TextBuffer>();
  std::optional<RunningChange> running;
};

} // namespace settings::panes
