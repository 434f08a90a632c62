// The Users pane's workers: the page's first read and each change, one at a
// time, with the files they may write held as writes in progress from the
// moment the window asks for them.

#include "panes/users/users_pane.hpp"

#include "section_list/settings_section.hpp"

#include <os_actions/users.hpp>

namespace settings::panes {
namespace {

constexpr std::string_view change_failed = "The change could not be applied: ";
constexpr std::string_view creation_failed = "The account could not be created: ";

} // namespace

WritesInProgress UsersPane::hold_files() const {
  // Reading the users writes the device's user files when they are missing,
  // and finding the identity folder writes the default identities into an
  // empty one.
  const auto user_files = os_actions::users::user_file_paths();
  std::vector<std::filesystem::path> files = {user_files.passwd, user_files.group};
  for (auto& file : runtime_identity::unix::default_identity_files()) {
    files.push_back(std::move(file));
  }
  if (!identity_folder.empty()) {
    files.push_back(identity_folder / runtime_identity::unix::index_file_name);
  }
  return hold_writes(files);
}

void UsersPane::start_opening() {
  auto [sender, receiver] = channel::make_channel<UsersOpened>();
  opening.emplace(std::move(receiver));
  auto job = [read_users = reader, open = open_identities, held = hold_files()] {
    return UsersOpened{read_users(), open()};
  };
  // Without a worker the page lists nothing, as with files it cannot read.
  workers.start("kavo-users-read", std::move(sender), std::move(job), [](const WorkerFault&) { return UsersOpened{}; });
}

void UsersPane::start_change(std::move_only_function<UserChange()> change, ChangeFor purpose) {
  const std::string_view failed = purpose.creation ? creation_failed : change_failed;
  request_rebuild();
  auto job = [change = std::move(change), read_users = reader, held_files = hold_files()]() mutable {
    auto changed = change();
    return UsersChangeEnd{std::move(changed), read_users_again(read_users)};
  };
  const OperationId record = purpose.served ? answering(*purpose.served) : no_operation;
  running = operations->hold(
      record,
      HeldPlan<ChangeFor, UsersChangeEnd>{
          std::string(SettingsSection(SettingsSection::users).id()),
          std::move(purpose),
          {},
          step_on_worker<UsersChangeEnd>(
              workers,
              "kavo-user-change",
              std::move(job),
              [failed](const WorkerFault& fault) {
                return UsersChangeEnd{std::unexpected(std::string(failed) + fault.text), std::nullopt};
              }),
          [](const ChangeFor& purpose, const StepEnd<UsersChangeEnd>& end) {
            if (!end) {
              return HeldOutcome(std::unexpected(std::string(purpose.creation ? creation_lost : change_lost)));
            }
            return user_change_outcome(end->change);
          }});
}

} // namespace settings::panes
