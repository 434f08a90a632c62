#pragma once
// The Users pane: the device's regular login users with their role and
// automatic login, and the changes to them. Presses and the runner's
// requests go to the users back end on the window's thread (its calls only
// read and write the device's files); after every change the users are read
// again, so the page shows the system's state, not the pane's expectation.

#include "cells/settings_cells.hpp"
#include "local_users/local_users.hpp"
#include "local_users/users_backend.hpp"
#include "operations/user_operation.hpp"
#include "panes/frame/pane_frame.hpp"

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

class UsersPane final : public PaneFrame {
public:
  // The device's users through the production back end.
  UsersPane();
  UsersPane(std::shared_ptr<const UsersBackend> backend, LocalUsersReader reader);

  UsersPane&& with_requests(DeviceLocalRequestCell cell) &&;
  UsersPane&& with_status(OperationStatusCell cell) &&;

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "UsersPane"; }

  // What the page reads.
  const std::vector<LocalUser>& listed_users() const { return users; }
  const std::optional<std::string>& error_message() const { return message; }
  const std::optional<std::string>& pending_removal() const { return pending_user_removal; }

private:
  std::unique_ptr<kavo_ui::Widget> view() const override;

  void take_request();
  void carry_out(const std::string& operation_text, const UserOperation& operation);
  void take_user_presses(kavo_ui::StateDocument& document);
  bool press_waiting(const kavo_ui::StateDocument& document) const;
  void set_pending_removal(std::optional<std::string> login);
  // Ends a change: publishes its outcome for the request it served (none
  // for a press), shows or clears the error and reads the users again.
  void finish_operation(const std::optional<std::string>& served, const UserChange& change);

  std::shared_ptr<const UsersBackend> users_backend;
  LocalUsersReader reader;
  std::vector<LocalUser> users;
  std::optional<std::string> pending_user_removal;
  std::optional<std::string> message;
};

} // namespace settings::panes
