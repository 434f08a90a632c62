/*
 * Sets up the Users pane and brings the end of a change onto the page. The constructors hand down
 * to one that only stores the back end, the reader and the opener, so building a pane reads no
 * users or identities. Attaching the held operations lets a new page take over a change that is
 * still running. When a change ends, its outcome is published if a request asked for it, the error
 * is set or cleared, and the lists read afterwards replace the old ones.
 */
#include "panes/users/users_pane.hpp"

#include "panes/users/make_users_pane.hpp"
#include "section_list/settings_section.hpp"

#include "faults/unreadable_file.hpp"

#include <kavo_ui/widgets/support.hpp>

#include <utility>

namespace settings::panes {
namespace {

namespace unix_identity = runtime_identity::unix;

constexpr std::string_view change_applied = "User account updated.";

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
    // An empty store has a null back end, so callers must test it before changing an identity.
    return {};
  }
  return {identities_in(*dir), std::make_shared<const SystemIdentityBackend>(*dir), *dir};
}

UsersRead read_users_again(const LocalUsersReader& reader) {
  UsersRead read{reader(), std::nullopt};
  // A folder that can no longer be found keeps the identities last read.
  if (auto dir = unix_identity::identity_dir_from_env()) {
    // A folder that is found but whose index cannot be read gives an empty list here, not an
    // absent one, so the page's identities are then cleared.
    read.identities = identities_in(*dir);
  }
  return read;
}

UsersPane::UsersPane() : UsersPane(std::make_shared<const SystemUsersBackend>(), [] { return load_local_users(); }) {
}

UsersPane::UsersPane(std::shared_ptr<const UsersBackend> backend, LocalUsersReader read_users)
    : UsersPane(std::move(backend), std::move(read_users), open_identity_store) {
}

UsersPane::UsersPane(std::shared_ptr<const UsersBackend> backend, LocalUsersReader read_users, IdentityOpener opener)
    : users_backend(std::move(backend)), reader(std::move(read_users)), open_identities(std::move(opener)) {
}

UsersPane::~UsersPane() {
  // The pointer is null in a pane that has been moved from, such as the temporary in
  // make_users_pane. Clearing the shared buffer empties it for whoever else still holds it.
  if (password) {
    password->clear();
  }
}

UsersPane&& UsersPane::with_requests(DeviceLocalRequestCell cell) && {
  attach_requests(std::move(cell));
  return std::move(*this);
}

UsersPane&& UsersPane::with_status(std::shared_ptr<HeldOperations> records) && {
  // Comes first because the lookup below goes through the held operations.
  attach_status(std::move(records));
  // One change at a time: the page before this one ran at most one.
  auto left = operations->running_of<ChangeFor, UsersChangeEnd>(SettingsSection(SettingsSection::users).id());
  if (!left.empty()) {
    // From here changing() is true and the page says that a change is being applied, although this
    // pane did not start it.
    running = std::move(left.front());
  }
  return std::move(*this);
}

HeldOutcome user_change_outcome(const UserChange& change) {
  if (!change) {
    return std::unexpected(change.error());
  }
  return std::string(change_applied);
}

void UsersPane::set_pending_removal(std::optional<std::string> login) {
  // Setting the value it already has asks for no rebuild.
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

void UsersPane::finish_operation(const std::optional<std::string>& served,
                                 const UserChange& change,
                                 std::optional<UsersRead> read) {
  // A press on the page serves no request, so it has no outcome to publish.
  if (served) {
    PaneFrame::finish_operation(*served, user_change_outcome(change));
  }
  // A change that succeeded also clears the error left by an earlier one.
  message = change ? std::nullopt : std::optional(change.error());
  if (read) {
    users = std::move(read->users);
    // The users are replaced even when the identities are absent, so the two lists can come from
    // different reads.
    if (read->identities) {
      identities = std::move(*read->identities);
    }
  }
  request_rebuild();
}

std::unique_ptr<kavo_ui::Widget> make_users_pane(const PaneCells& cells) {
  return kavo_ui::boxed(UsersPane().with_requests(cells.device_local_requests).with_status(cells.held_operations));
}

} // namespace settings::panes
