#include "panes/users/users_pane.hpp"
#include "panes/users/make_users_pane.hpp"

#include "faults/unreadable_file.hpp"

#include <algorithm>
#include <kavo_ui/widgets/support.hpp>
#include <tuple>
#include <utility>

namespace settings::panes {
namespace {

namespace unix_identity = runtime_identity::unix;

constexpr std::string_view change_applied = "User account updated.";
constexpr std::string_view store_unavailable = "identity store is unavailable";

bool same_identities(const std::vector<unix_identity::IdentityEntry>& left,
                     const std::vector<unix_identity::IdentityEntry>& right) {
  auto fields = [](const unix_identity::IdentityEntry& entry) {
    return std::tie(
        entry.id, entry.label, entry.key_bytes, entry.first_count, entry.second_count, entry.active, entry.protection);
  };
  return std::ranges::equal(
      left, right, [&](const auto& one, const auto& other) { return fields(one) == fields(other); });
}

// The identities of the index; none, with a warning naming the index, when
// it cannot be read.
std::vector<unix_identity::IdentityEntry> identities_in(const std::filesystem::path& dir) {
  auto listed = unix_identity::list_identities(dir);
  if (!listed) {
    warn_unreadable_file("settings::panes::users", dir / unix_identity::index_file_name, listed.error());
    return {};
  }
  return std::move(*listed);
}

} // namespace

IdentityStore open_identity_store() {
  auto dir = unix_identity::identity_dir_from_env();
  if (!dir) {
    return {};
  }
  return {identities_in(*dir), std::make_shared<const SystemIdentityBackend>(*dir)};
}

UsersPane::UsersPane() : UsersPane(std::make_shared<const SystemUsersBackend>(), [] { return load_local_users(); }) {
}

UsersPane::UsersPane(std::shared_ptr<const UsersBackend> backend, LocalUsersReader read_users)
    : UsersPane(std::move(backend), std::move(read_users), open_identity_store()) {
}

UsersPane::UsersPane(std::shared_ptr<const UsersBackend> backend,
                     LocalUsersReader read_users,
                     IdentityStore identity_store)
    : users_backend(std::move(backend)), reader(std::move(read_users)), users(reader()),
      identities(std::move(identity_store.identities)), identity_backend(std::move(identity_store.backend)) {
}

UsersPane::~UsersPane() {
  if (password) {
    password->clear();
  }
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

void UsersPane::set_pending_identity_removal(std::optional<std::string> id) {
  if (id != pending_identity_removal) {
    pending_identity_removal = std::move(id);
    request_rebuild();
  }
}

IdentityChange UsersPane::change_identity(IdentityChange (IdentityBackend::*change)(std::string_view) const,
                                          std::string_view id) const {
  if (!identity_backend) {
    return std::unexpected(std::string(store_unavailable));
  }
  return ((*identity_backend).*change)(id);
}

void UsersPane::finish_operation(const std::optional<std::string>& served, const UserChange& change) {
  if (served) {
    PaneFrame::finish_operation(*served,
                                change ? OperationResult(std::string(change_applied))
                                       : OperationResult(std::unexpected(change.error())));
  }
  std::optional<std::string> shown = change ? std::nullopt : std::optional(change.error());
  auto read = reader();
  // A folder that can no longer be found keeps the identities last read.
  auto listed = identities;
  if (auto dir = unix_identity::identity_dir_from_env()) {
    listed = identities_in(*dir);
  }
  if (shown != message || read != users || !same_identities(listed, identities)) {
    message = std::move(shown);
    users = std::move(read);
    identities = std::move(listed);
    request_rebuild();
  }
}

std::unique_ptr<kavo_ui::Widget> make_users_pane(const PaneCells& cells) {
  return kavo_ui::boxed(UsersPane().with_requests(cells.device_local_requests).with_status(cells.operation_status));
}

} // namespace settings::panes
