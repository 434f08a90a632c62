// The pane's sync: the first read, the change that ended, the request from
// the cell, the form's buttons, the presses of each user's and each
// identity's buttons, then the page. While the first read or a change runs,
// requests and the presses that change something wait in their cell and the
// document for it to end.

#include "panes/users/user_form.hpp"
#include "panes/users/users_keys.hpp"
#include "panes/users/users_pane.hpp"

#include "operations/operation_text.hpp"
#include "state/local_state.hpp"
#include "text/text_bounds.hpp"

#include <algorithm>
#include <utility>
#include <variant>

namespace settings::panes {
namespace {

namespace op = user_operation;
namespace keys = users_keys;

constexpr std::string_view stale_request = "Ignored a stale user-management command.";
constexpr std::string_view user_gone = "User account is no longer available.";
constexpr std::string_view store_unavailable = "identity store is unavailable";
constexpr std::string_view creation_refused = "The account could not be created: ";

template <class... Handlers> struct Overloaded : Handlers... { using Handlers::operator()...; };

} // namespace

void UsersPane::sync(kavo_ui::StateDocument& frame_document, kavo_ui::SyncContext& context) {
  kavo_ui::StateDocument& document = working_document(frame_document);
  // Started with the first sync, through the starter the pane has by then;
  // after a change the page before it left running, so it reads its end.
  if (!opened && !opening && !running) {
    start_opening();
  }
  take_opened();
  take_change_end(document);
  if (opened && !running) {
    take_request();
  }
  take_form_presses(document);
  // Until the first read the lists are empty: no press is taken.
  take_user_presses(document);
  take_identity_presses(document);
  // A press the page records now is taken by the next frame's sync; a
  // changed page is built here, so its buttons read the document before
  // they are first drawn.
  sync_content_and_follow_edits(document, context);
}

void UsersPane::take_opened() {
  if (!opening) {
    return;
  }
  auto received = opening->try_recv();
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  opening.reset();
  opened = true;
  if (received) {
    users = std::move(received->users);
    identities = std::move(received->identity_store.identities);
    identity_backend = std::move(received->identity_store.backend);
    identity_folder = std::move(received->identity_store.folder);
  }
  request_rebuild();
}

void UsersPane::take_request() {
  auto request = take_request_of<UserOperation>();
  if (!request) {
    return;
  }
  std::string text = encode_user_operation(op::kind, *request);
  if (!is_current_operation(text)) {
    if (message != stale_request) {
      message = std::string(stale_request);
      request_rebuild();
    }
    return;
  }
  carry_out(text, *request);
}

void UsersPane::carry_out(const std::string& operation_text, const UserOperation& operation) {
  const auto& username =
      std::visit([](const auto& variant) -> const std::string& { return variant.username; }, operation);
  // The signed-in user is never changed from here, even when listed.
  auto user = std::ranges::find_if(users, [&](const LocalUser& u) { return u.login == username && !u.signed_in; });
  if (user == users.end()) {
    finish_operation(operation_text, std::unexpected(std::string(user_gone)));
    return;
  }
  const LocalUser found = *user;
  auto backend = users_backend;
  std::optional<std::move_only_function<UserChange()>> change = std::visit(
      Overloaded{
          [&](const op::SetAdmin& set) -> std::optional<std::move_only_function<UserChange()>> {
            if (set.admin == found.admin) {
              return std::nullopt;
            }
            return [backend, login = found.login, admin = set.admin] { return backend->set_role(login, admin); };
          },
          [&](const op::SetAutologin& set) -> std::optional<std::move_only_function<UserChange()>> {
            if (set.enabled == found.automatic_login) {
              return std::nullopt;
            }
            return [backend, login = found.login, enabled = set.enabled] {
              return backend->set_automatic_login(login, enabled);
            };
          },
          [&](const op::Remove& remove) -> std::optional<std::move_only_function<UserChange()>> {
            return [backend, found, files = remove.remove_files] { return backend->delete_user(found, files); };
          },
      },
      operation);
  if (!change) {
    // Already as asked: nothing to write.
    finish_operation(operation_text, UserChange{});
    return;
  }
  start_change(std::move(*change), ChangeFor{operation_text, std::nullopt});
}

void UsersPane::take_form_presses(kavo_ui::StateDocument& document) {
  if (take_state_flag(document, keys::add_user)) {
    form_open = true;
    seed_user_form(document);
    request_rebuild();
  }
  if (take_state_flag(document, keys::form_cancel)) {
    form_open = false;
    clear_user_form(document);
    password->clear();
    request_rebuild();
  }
  // The fields are empty while an account is made; a second "Create" then
  // has nothing to send.
  if (opened && !running && take_state_flag(document, keys::form_save)) {
    // Refused before anything is sent: the names stay to be corrected and
    // the password is typed again, as after the device's refusal.
    if (auto refused = longer_than(read_user_form(document).full_name, "the full name", name_max_characters)) {
      password->clear();
      finish_operation(std::nullopt, UserChange(std::unexpected(std::string(creation_refused) + *refused + ".")));
      return;
    }
    start_creation(document);
  }
}

void UsersPane::start_creation(kavo_ui::StateDocument& document) {
  auto names = read_user_form(document);
  auto typed = take_password(*password);
  clear_user_form(document);
  auto job = [backend = users_backend, names, copy = std::move(typed)]() mutable {
    auto created = backend->create_user(names.login, names.full_name, copy.view());
    copy.wipe();
    return created;
  };
  start_change(std::move(job), ChangeFor{std::nullopt, std::move(names)});
}

void UsersPane::take_change_end(kavo_ui::StateDocument& document) {
  if (!running || !running->ended()) {
    return;
  }
  const RunningChange ended = std::move(*running);
  running.reset();
  const ChangeFor& purpose = ended.change();
  const std::string_view lost = purpose.creation ? creation_lost : change_lost;
  UsersChangeEnd end = ended.end() ? *ended.end() : UsersChangeEnd{std::unexpected(std::string(lost)), std::nullopt};
  if (purpose.creation) {
    const auto typed_meanwhile = read_user_form(document);
    if (end.change) {
      form_open = false;
    } else if (form_open && typed_meanwhile.login.empty() && typed_meanwhile.full_name.empty()) {
      // The person corrects what was refused and types the password again;
      // names typed meanwhile are theirs to keep.
      fill_user_form(document, *purpose.creation);
    }
  }
  finish_operation(purpose.served, end.change, std::move(end.read));
}

void UsersPane::change_identity(IdentityChange (IdentityBackend::*change)(std::string_view) const, std::string id) {
  if (!identity_backend) {
    finish_operation(std::nullopt, std::unexpected(std::string(store_unavailable)));
    return;
  }
  auto job = [backend = identity_backend, change, id = std::move(id)] { return ((*backend).*change)(id); };
  start_change(std::move(job), ChangeFor{});
}

// One change at a time: after a press that starts one, the other presses of
// the cycle wait for it to end.
void UsersPane::take_identity_presses(kavo_ui::StateDocument& document) {
  const auto listed = identities;
  for (const auto& identity : listed) {
    if (take_state_flag(document, keys::identity_cancel_remove(identity.id))) {
      set_pending_identity_removal(std::nullopt);
    }
    if (running) {
      return;
    }
    if (take_state_flag(document, keys::identity_activate(identity.id))) {
      change_identity(&IdentityBackend::set_active_identity, identity.id);
      continue;
    }
    if (take_state_flag(document, keys::identity_remove(identity.id))) {
      set_pending_identity_removal(identity.id);
    }
    if (take_state_flag(document, keys::identity_confirm_remove(identity.id))) {
      set_pending_identity_removal(std::nullopt);
      change_identity(&IdentityBackend::remove_identity, identity.id);
      continue;
    }
    if (take_state_flag(document, keys::identity_protect(identity.id))) {
      change_identity(&IdentityBackend::secure_identity, identity.id);
    }
  }
}

void UsersPane::take_user_presses(kavo_ui::StateDocument& document) {
  // The flags are those of the list as it stood before this cycle's changes.
  const std::vector<LocalUser> listed = users;
  auto backend = users_backend;
  for (const auto& user : listed) {
    if (take_state_flag(document, keys::cancel_remove(user.login))) {
      set_pending_removal(std::nullopt);
    }
    if (running) {
      return;
    }
    if (take_state_flag(document, keys::role(user.login))) {
      start_change([backend, login = user.login, admin = !user.admin] { return backend->set_role(login, admin); },
                   ChangeFor{});
      continue;
    }
    if (take_state_flag(document, keys::autologin(user.login))) {
      start_change([backend,
                    login = user.login,
                    enabled = !user.automatic_login] { return backend->set_automatic_login(login, enabled); },
                   ChangeFor{});
      continue;
    }
    if (take_state_flag(document, keys::remove(user.login))) {
      set_pending_removal(user.login);
    }
    for (const bool files : {true, false}) {
      const auto key = files ? keys::confirm_remove(user.login) : keys::confirm_remove_keep(user.login);
      if (!running && take_state_flag(document, key)) {
        set_pending_removal(std::nullopt);
        start_change([backend, user, files] { return backend->delete_user(user, files); }, ChangeFor{});
      }
    }
  }
}

} // namespace settings::panes
