#pragma once
// The Users pane: the device's regular login users with their role and
// automatic login, the signed-in user's signing identities, and the changes
// to them. Presses and the runner's requests go to the back ends on the
// window's thread (their calls only read and write small files); a new
// account is made on a worker, as hashing its password takes a while. After
// every change the users and identities are read again, so the page shows
// the system's state, not the pane's expectation.

#include "cells/settings_cells.hpp"
#include "identity/identity_backend.hpp"
#include "local_users/local_users.hpp"
#include "local_users/users_backend.hpp"
#include "operations/user_operation.hpp"
#include "panes/frame/pane_frame.hpp"
#include "panes/users/user_form.hpp"
#include "rows/secret_field.hpp"

#include <channel/channel.hpp>
#include <runtime_identity/unix.hpp>

#include <kavo_ui/state_document.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// Reads the users again; the production one reads the device's files.
using LocalUsersReader = std::function<std::vector<LocalUser>()>;

// The identity folder found when the page opens: the identities listed there
// and the back end that changes them, or neither when no folder can be used.
struct IdentityStore {
  std::vector<runtime_identity::unix::IdentityEntry> identities;
  std::shared_ptr<const IdentityBackend> backend;
};
IdentityStore open_identity_store();

class UsersPane final : public PaneFrame {
public:
  // The device's users through the production back end.
  UsersPane();
  UsersPane(std::shared_ptr<const UsersBackend> backend, LocalUsersReader reader);
  UsersPane(std::shared_ptr<const UsersBackend> backend, LocalUsersReader reader, IdentityStore identity_store);
  // The typed password is wiped with its buffer.
  ~UsersPane() override;
  UsersPane(UsersPane&&) = default;

  UsersPane&& with_requests(DeviceLocalRequestCell cell) &&;
  UsersPane&& with_status(OperationStatusCell cell) &&;

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "UsersPane"; }

  // What the page reads.
  const std::vector<LocalUser>& listed_users() const { return users; }
  const std::optional<std::string>& error_message() const { return message; }
  const std::optional<std::string>& pending_removal() const { return pending_user_removal; }
  const std::vector<runtime_identity::unix::IdentityEntry>& listed_identities() const { return identities; }
  bool shows_form() const { return form_open; }
  const SecretBuffer& password_buffer() const { return password; }

private:
  std::unique_ptr<kavo_ui::Widget> view() const override;

  void take_request();
  void carry_out(const std::string& operation_text, const UserOperation& operation);
  void take_user_presses(kavo_ui::StateDocument& document);
  void take_form_presses(kavo_ui::StateDocument& document);
  void start_creation(kavo_ui::StateDocument& document);
  void take_created(kavo_ui::StateDocument& document);
  void take_identity_presses(kavo_ui::StateDocument& document);
  void set_pending_identity_removal(std::optional<std::string> id);
  // The identity back end's change, or the store's absence as an error.
  IdentityChange change_identity(IdentityChange (IdentityBackend::*change)(std::string_view) const,
                                 std::string_view id) const;
  void set_pending_removal(std::optional<std::string> login);
  // Ends a change: publishes its outcome for the request it served (none
  // for a press), shows or clears the error and reads the users again.
  void finish_operation(const std::optional<std::string>& served, const UserChange& change);

  std::shared_ptr<const UsersBackend> users_backend;
  LocalUsersReader reader;
  std::vector<LocalUser> users;
  std::optional<std::string> pending_user_removal;
  std::optional<std::string> message;
  std::vector<runtime_identity::unix::IdentityEntry> identities;
  std::shared_ptr<const IdentityBackend> identity_backend;
  std::optional<std::string> pending_identity_removal;
  bool form_open = false;
  // The password field's text; never in a state document.
  SecretBuffer password = std::make_shared<kavo_ui::TextBuffer>();
  // The outcome of the account being created on a worker, and the names it
  // was asked for: a refused account gives them back to the form.
  std::optional<channel::Receiver<UserChange>> creation;
  UserFormNames creation_names;
};

} // namespace settings::panes
