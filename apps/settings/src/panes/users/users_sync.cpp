// The pane's sync: the account being created, the request from the cell, the
// form's buttons, the presses of each user's and each identity's buttons,
// then the page.

#include "panes/users/user_form.hpp"
#include "panes/users/users_keys.hpp"
#include "panes/users/users_pane.hpp"

#include "operations/operation_text.hpp"
#include "state/local_state.hpp"
#include "text/text_bounds.hpp"

#include <variant>

namespace settings::panes {
namespace {

namespace op = user_operation;
namespace keys = users_keys;

constexpr std::string_view stale_request = "Ignored a stale user-management command.";
constexpr std::string_view user_gone = "User account is no longer available.";
constexpr std::string_view creation_failed = "The account could not be created: ";
constexpr std::string_view creation_lost = "the work ended without an answer";

template <class... Handlers> struct Overloaded : Handlers... { using Handlers::operator()...; };

} // namespace

void UsersPane::sync(kavo_ui::StateDocument& frame_document, kavo_ui::SyncContext& context) {
  kavo_ui::StateDocument& document = working_document(frame_document);
  take_created(document);
  take_request();
  take_form_presses(document);
  take_user_presses(document);
  take_identity_presses(document);
  // A press the page records now is taken by the next frame's sync; a
  // changed page is built here, so its buttons read the document before
  // they are first drawn.
  sync_content_and_follow_edits(document, context);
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
  const UserChange change =
      std::visit(Overloaded{
                     [&](const op::SetAdmin& set) {
                       return set.admin == found.admin ? UserChange{} : users_backend->set_role(found.login, set.admin);
                     },
                     [&](const op::SetAutologin& set) {
                       return set.enabled == found.automatic_login
                                  ? UserChange{}
                                  : users_backend->set_automatic_login(found.login, set.enabled);
                     },
                     [&](const op::Remove& remove) { return users_backend->delete_user(found, remove.remove_files); },
                 },
                 operation);
  finish_operation(operation_text, change);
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
  if (take_state_flag(document, keys::form_save) && !creation) {
    // Refused before anything is sent: the names stay to be corrected and
    // the password is typed again, as after the device's refusal.
    if (auto refused = longer_than(read_user_form(document).full_name, "the full name", name_max_characters)) {
      password->clear();
      finish_operation(std::nullopt, std::unexpected(std::string(creation_failed) + *refused + "."));
      return;
    }
    start_creation(document);
  }
}

void UsersPane::start_creation(kavo_ui::StateDocument& document) {
  auto names = read_user_form(document);
  auto typed = take_password(*password);
  clear_user_form(document);
  request_rebuild();
  auto [sender, receiver] = channel::make_channel<UserChange>();
  creation.emplace(std::move(receiver));
  creation_names = names;
  auto job = [backend = users_backend, names = std::move(names), copy = std::move(typed)]() mutable {
    auto created = backend->create_user(names.login, names.full_name, copy.view());
    copy.wipe();
    return created;
  };
  workers.start("kavo-user-create", std::move(sender), std::move(job), [](const WorkerFault& fault) -> UserChange {
    return std::unexpected(std::string(creation_failed) + fault.text);
  });
}

void UsersPane::take_created(kavo_ui::StateDocument& document) {
  if (!creation) {
    return;
  }
  auto received = creation->try_recv();
  if (!received && received.error() == channel::TryRecvError::empty) {
    return;
  }
  creation.reset();
  const UserChange change =
      received ? std::move(*received)
               : UserChange(std::unexpected(std::string(creation_failed) + std::string(creation_lost)));
  const auto typed_meanwhile = read_user_form(document);
  if (change) {
    form_open = false;
    request_rebuild();
  } else if (form_open && typed_meanwhile.login.empty() && typed_meanwhile.full_name.empty()) {
    // The person corrects what was refused and types the password again;
    // names typed meanwhile are theirs to keep.
    fill_user_form(document, creation_names);
    request_rebuild();
  }
  finish_operation(std::nullopt, change);
}

void UsersPane::take_identity_presses(kavo_ui::StateDocument& document) {
  const auto listed = identities;
  for (const auto& identity : listed) {
    if (take_state_flag(document, keys::identity_activate(identity.id))) {
      finish_operation(std::nullopt, change_identity(&IdentityBackend::set_active_identity, identity.id));
    }
    if (take_state_flag(document, keys::identity_remove(identity.id))) {
      set_pending_identity_removal(identity.id);
    }
    if (take_state_flag(document, keys::identity_confirm_remove(identity.id))) {
      set_pending_identity_removal(std::nullopt);
      finish_operation(std::nullopt, change_identity(&IdentityBackend::remove_identity, identity.id));
    }
    if (take_state_flag(document, keys::identity_protect(identity.id))) {
      finish_operation(std::nullopt, change_identity(&IdentityBackend::secure_identity, identity.id));
    }
  }
}

void UsersPane::take_user_presses(kavo_ui::StateDocument& document) {
  // The flags are those of the list as it stood before this cycle's changes.
  const std::vector<LocalUser> listed = users;
  for (const auto& user : listed) {
    if (take_state_flag(document, keys::role(user.login))) {
      finish_operation(std::nullopt, users_backend->set_role(user.login, !user.admin));
    }
    if (take_state_flag(document, keys::autologin(user.login))) {
      finish_operation(std::nullopt, users_backend->set_automatic_login(user.login, !user.automatic_login));
    }
    if (take_state_flag(document, keys::remove(user.login))) {
      set_pending_removal(user.login);
    }
    if (take_state_flag(document, keys::confirm_remove(user.login))) {
      set_pending_removal(std::nullopt);
      finish_operation(std::nullopt, users_backend->delete_user(user, true));
    }
    if (take_state_flag(document, keys::confirm_remove_keep(user.login))) {
      set_pending_removal(std::nullopt);
      finish_operation(std::nullopt, users_backend->delete_user(user, false));
    }
  }
}

} // namespace settings::panes
