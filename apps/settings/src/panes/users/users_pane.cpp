#include "panes/users/users_pane.hpp"

#include <utility>

namespace settings::panes {
namespace {

constexpr std::string_view change_applied = "User account updated.";

} // namespace

UsersPane::UsersPane() : UsersPane(std::make_shared<const SystemUsersBackend>(), [] { return load_local_users(); }) {
}

UsersPane::UsersPane(std::shared_ptr<const UsersBackend> backend, LocalUsersReader read_users)
    : users_backend(std::move(backend)), reader(std::move(read_users)), users(reader()) {
}

UsersPane&& UsersPane::with_requests(DeviceLocalRequestCell cell) && {
  attach_requests(std::move(cell));
  return std::move(*this);
}

UsersPane&& UsersPane::with_status(OperationStatusCell cell) && {
  attach_status(std::move(cell));
  return std::move(*this);
}

void UsersPane::set_pending_removal(std::optional<std::string> login) {
  if (login != pending_user_removal) {
    pending_user_removal = std::move(login);
    request_rebuild();
  }
}

void UsersPane::finish_operation(const std::optional<std::string>& served, const UserChange& change) {
  if (served) {
    PaneFrame::finish_operation(*served,
                                change ? OperationResult(std::string(change_applied))
                                       : OperationResult(std::unexpected(change.error())));
  }
  std::optional<std::string> shown = change ? std::nullopt : std::optional(change.error());
  auto read = reader();
  if (shown != message || read != users) {
    message = std::move(shown);
    users = std::move(read);
    request_rebuild();
  }
}

} // namespace settings::panes
