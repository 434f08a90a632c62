// The External Accounts pane writes its changes on one worker, in order,
// while the window goes on: a checked form's save, a removal and a
// replacement credential each show what is being written, are answered once
// the write has ended, and one that fails late shows the stored account and
// why. The window holds each of them, so a page replaced meanwhile changes
// nothing of how it ends. An agent's removal is written on the same worker,
// after the changes queued before it, never on the window's thread.

#include "accounts_window.hpp"

#include "accounts/account_mutation_journal.hpp"

#include "state/local_state.hpp"

#include <accounts/accounts_store.hpp>
#include <accounts/vault.hpp>
#include <file_writer/file_writer.hpp>
#include <kavo_test/device.hpp>
#include <kavo_test/window_goes_on.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::RoadOutcome;
using namespace std::chrono_literals;

constexpr std::string_view new_password = "new-pw";

class AcceptingProber final : public AccountProber {
public:
  CheckResult probe(const accounts::Account&, std::string_view) const override {
    return std::string("Server accepted the signed-in DAV request");
  }
};

class AccountWrites : public AccountsWindow {
protected:
  void SetUp() override { open_page(); }

  // The stores as the fixture has them, and the page on them.
  void open_page() {
    kavo_test::write_file(accounts::account_store_path_in(root()), std::string(mail_and_files_store));
    auto vault = accounts::vault::SecretVault::open();
    vault.put("m1", {secrets::SecretText("old-pw"), nlohmann::ordered_json::object()});
    vault.put("w1", {secrets::SecretText("files-pw"), nlohmann::ordered_json::object()});
    ASSERT_TRUE(vault.try_save());
    auto held = jobs;
    auto factory = replacing_pane(SettingsSection::external_accounts, [held](SettingsSection, const PaneCells& cells) {
      AccountsPane pane = AccountsPane::new_pane(cells.account_writes)
                              .with_commands(cells.account_commands)
                              .with_prober(std::make_shared<AcceptingProber>())
                              .with_account_writes(cells.account_writes)
                              .with_status(cells.held_operations);
      pane.use_workers(WorkerStarter::holding(held));
      return kavo_ui::boxed(std::move(pane));
    });
    open_window(settings_launch_description(std::move(factory)));
    ASSERT_NE(agent("settings.section:external_accounts", "open").kind, RoadOutcome::Kind::rejected);
  }

  // The held checks answer; the writes they start wait on the held worker.
  void finish_checks() {
    jobs->run_all();
    driver->advance(50ms);
  }
  // The held worker writes; the page takes the outcomes.
  void let_writes() {
    ASSERT_GT(jobs->run_all(), 0U);
    driver->advance(50ms);
  }

public:
  // Each starts a change whose write then waits on the held worker.
  void start_save() {
    ASSERT_NE(agent("settings.account:w1", "edit").kind, RoadOutcome::Kind::rejected);
    type_into("accounts.form.name", " renamed");
    type_into("accounts.form.password", std::string(new_password));
    click("settings.accounts.form.save");
    finish_checks();
  }
  void start_removal() {
    click("settings.accounts.remove.m1");
    // The confirmation is read before it is pressed.
    driver->advance(1100ms);
    click("settings.accounts.remove.confirm");
  }
  void start_credential() {
    ASSERT_NE(agent("settings.account:m1", "reauthenticate").kind, RoadOutcome::Kind::rejected);
    type_into("accounts.reauth.password", std::string(new_password));
    click("settings.accounts.reauth.save");
    finish_checks();
  }

protected:
  std::string store_file() const { return kavo_test::read_file(accounts::account_store_path_in(root())); }

  std::shared_ptr<HeldWorkers> jobs = std::make_shared<HeldWorkers>();
};

TEST_F(AccountWrites, EachChangeIsAnsweredAfterItsWriteAndOneThatFailsLateShowsTheStoredAccount) {
  struct Case {
    std::string name;
    std::function<void(AccountWrites&)> start;
    std::string running;
    // The device's fault that fails the write once it runs, and the line
    // the page then shows.
    std::string fault;
    std::string failure;
    // What the page shows only while the change is not stored, and (when
    // given) only once it is.
    std::string unstored;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"a checked form's save",
       &AccountWrites::start_save,
       "Saving the account…",
       R"({"accounts.store.save": "disk full"})",
       "Could not save: could not persist account: disk full",
       "Edit Files (WebDAV) account",
       "Team files renamed"},
      {"a removal",
       &AccountWrites::start_removal,
       "Removing the account…",
       R"({"accounts.store.save": "disk full"})",
       "Could not remove account: could not remove account metadata: disk full",
       "Work mail",
       "No email accounts yet."},
      {"a replacement credential",
       &AccountWrites::start_credential,
       "Saving the new credential…",
       R"({"accounts.vault.save": "vault gone"})",
       "Could not update credential: vault gone",
       "Replace saved password",
       ""},
  };
  for (const auto& c : cases) {
    for (const bool fails : {false, true}) {
      SCOPED_TRACE(c.name + (fails ? ", failing late" : ""));
      if (!driver) {
        open_page();
      }
      const auto store_before = store_file();
      c.start(*this);
      EXPECT_TRUE(page_shows(c.running));
      EXPECT_TRUE(pane().writing());
      EXPECT_EQ(jobs->waiting(), 1U) << "the write waits on the held worker";
      EXPECT_TRUE(file_writer::busy()) << "its files count as writes in progress";
      EXPECT_TRUE(kavo_test::window_goes_on(*driver, *road));
      EXPECT_EQ(store_file(), store_before) << "nothing written on the window's thread";
      EXPECT_EQ(secret_of("m1"), "old-pw");

      if (fails) {
        kavo_test::write_device(sandbox, R"({"faults": )" + c.fault + "}");
      }
      let_writes();
      EXPECT_FALSE(pane().writing());
      EXPECT_FALSE(file_writer::busy());
      EXPECT_FALSE(page_shows(c.running));
      EXPECT_EQ(page_shows(c.failure), fails);
      EXPECT_EQ(page_shows(c.unstored), fails) << "the page shows what is stored";
      if (!c.stored.empty()) {
        EXPECT_EQ(page_shows(c.stored), !fails);
      }
      if (fails) {
        EXPECT_EQ(store_file(), store_before);
        EXPECT_EQ(secret_of("m1"), "old-pw");
      }
      EXPECT_FALSE(std::filesystem::exists(journal()));
      driver.reset();
      kavo_test::write_device(sandbox, "{}");
    }
  }
}

TEST_F(AccountWrites, AnAgentsSaveIsAnsweredOnlyOnceTheSaveIsWritten) {
  ASSERT_NE(agent("settings.account:w1", "edit").kind, RoadOutcome::Kind::rejected);
  type_into("accounts.form.password", std::string(new_password));
  auto ticket = road->invoke(driver->loop(), "settings.section:external_accounts", "save-form", {});
  ASSERT_TRUE(ticket) << ticket.error().display();
  driver->run_frame();
  finish_checks();
  ASSERT_TRUE(page_shows("Saving the account…"));
  EXPECT_FALSE(road->poll(driver->loop(), *ticket, false).value_or(std::nullopt)) << "not answered before the write";
  let_writes();
  auto outcome = kavo_test::poll_frames(
      *driver, [&] { return road->poll(driver->loop(), *ticket, false).value_or(std::nullopt); }, {16});
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, RoadOutcome::Kind::succeeded) << outcome->message;
  EXPECT_EQ(secret_of("w1"), new_password);
}

TEST_F(AccountWrites, ChangesAskedForTogetherAreWrittenInOrderOnOneWorker) {
  start_save();
  // The rows lie below the open form: pressed as their buttons record it.
  for (const std::string key : {"settings.accounts.remove.m1", "settings.accounts.remove.confirm"}) {
    put_state(driver->document(), key, true);
    driver->loop().request_frame();
    driver->pump();
  }
  EXPECT_TRUE(page_shows("Saving the account…"));
  EXPECT_TRUE(page_shows("Removing the account…"));
  EXPECT_EQ(jobs->waiting(), 1U) << "one worker writes both";
  let_writes();
  EXPECT_FALSE(pane().writing());
  const auto store = accounts::AccountStore::load();
  ASSERT_EQ(store.accounts.size(), 1U);
  EXPECT_EQ(store.accounts[0].display_name, "Team files renamed");
  EXPECT_EQ(secret_of("w1"), new_password);
  EXPECT_EQ(secret_of("m1"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(journal()));
}

// A change written on the worker keeps its journal until it has ended: a page
// built meanwhile does not take it for an interrupted change and roll the
// stores back under it.
TEST_F(AccountWrites, APageBuiltWhileAChangeIsWrittenLeavesItsJournalAlone) {
  start_save();
  // The worker has begun: its journal is written and the store changed.
  ASSERT_TRUE(begin_account_mutation(accounts::AccountStore::load(), accounts::status::AccountSyncStatusStore::load()));
  auto midway = accounts::AccountStore::load();
  midway.accounts[0].display_name = "Work mail midway";
  ASSERT_TRUE(midway.save());
  const std::string store_midway = store_file();

  ASSERT_NO_FATAL_FAILURE(agent_reopens_the_page());
  EXPECT_TRUE(std::filesystem::exists(journal())) << "the running change's journal is left to it";
  EXPECT_EQ(store_file(), store_midway) << "nothing rolled back under the running change";

  let_writes();
  EXPECT_EQ(accounts::AccountStore::load().get("w1")->display_name, "Team files renamed");
  EXPECT_FALSE(std::filesystem::exists(journal()));
}

TEST_F(AccountWrites, AnAgentsRemovalWaitsBehindAChangeBeingWrittenAndRunsAfter) {
  start_removal();
  auto ticket = road->invoke(driver->loop(), "settings.account:w1", "remove", {});
  ASSERT_TRUE(ticket) << ticket.error().display();
  driver->run_frame();
  EXPECT_EQ(jobs->waiting(), 1U) << "queued behind the page's removal, on its worker";
  EXPECT_FALSE(road->poll(driver->loop(), *ticket, false).value_or(std::nullopt)) << "not answered before its write";
  EXPECT_NE(accounts::AccountStore::load().get("w1"), nullptr);

  let_writes();
  auto removed = kavo_test::poll_frames(
      *driver, [&] { return road->poll(driver->loop(), *ticket, false).value_or(std::nullopt); }, {16});
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->kind, RoadOutcome::Kind::succeeded) << removed->message;
  EXPECT_TRUE(accounts::AccountStore::load().accounts.empty());
  EXPECT_FALSE(std::filesystem::exists(journal()));
}

// An agent's removal writes its journal, the store and the sync statuses:
// with those writes held, the window's thread goes on, the page says what is
// being written, and the agent is answered once they have ended.
TEST_F(AccountWrites, AnAgentsRemovalLeavesTheWindowsThreadFree) {
  struct Case {
    std::string name;
    std::string fault;
    RoadOutcome::Kind kind;
    std::string answer;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"written", "{}", RoadOutcome::Kind::succeeded, "", true},
      {"failing late",
       R"({"accounts.store.save": "disk full"})",
       RoadOutcome::Kind::failed,
       "could not remove account metadata: disk full",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!driver) {
      open_page();
    }
    app().set_account_change_workers(WorkerStarter::holding(jobs));
    const auto store_before = store_file();
    auto ticket = road->invoke(driver->loop(), "settings.account:m1", "remove", {});
    ASSERT_TRUE(ticket) << ticket.error().display();
    driver->run_frame();
    EXPECT_EQ(jobs->waiting(), 1U) << "the removal waits on its worker";
    EXPECT_TRUE(file_writer::busy()) << "its files count as writes in progress";
    EXPECT_TRUE(kavo_test::window_goes_on(*driver, *road));
    EXPECT_EQ(store_file(), store_before) << "nothing written on the window's thread";
    EXPECT_EQ(secret_of("m1"), "old-pw");
    EXPECT_TRUE(page_shows("Removing the account…"));
    EXPECT_FALSE(road->poll(driver->loop(), *ticket, false).value_or(std::nullopt)) << "not answered before";

    kavo_test::write_device(sandbox, R"({"faults": )" + c.fault + "}");
    let_writes();
    auto outcome = kavo_test::poll_frames(
        *driver, [&] { return road->poll(driver->loop(), *ticket, false).value_or(std::nullopt); }, {16});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, c.kind);
    EXPECT_EQ(outcome->message, c.answer);
    EXPECT_FALSE(file_writer::busy());
    EXPECT_EQ(accounts::AccountStore::load().get("m1") == nullptr, c.removed);
    EXPECT_EQ(page_shows("Work mail"), !c.removed) << "the page shows what is stored";
    EXPECT_FALSE(page_shows("Removing the account…"));
    EXPECT_FALSE(std::filesystem::exists(journal()));
    driver.reset();
    kavo_test::write_device(sandbox, "{}");
  }
}

// A page replaced while its change is written: the change is written all
// the same, the new page shows it being written and then what is stored, and
// the form's command is answered with how the save ended.
TEST_F(AccountWrites, AChangeWhosePageIsReplacedIsWrittenAndShownByTheNextPage) {
  struct Case {
    std::string name;
    std::function<void(AccountWrites&)> start;
    std::string running;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"a checked form's save", &AccountWrites::start_save, "Saving the account…", "Team files renamed"},
      {"a removal", &AccountWrites::start_removal, "Removing the account…", "No email accounts yet."},
      {"a replacement credential", &AccountWrites::start_credential, "Saving the new credential…", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!driver) {
      open_page();
    }
    c.start(*this);
    ASSERT_EQ(jobs->waiting(), 1U);
    ASSERT_NO_FATAL_FAILURE(agent_reopens_the_page());
    EXPECT_TRUE(page_shows(c.running)) << "the new page shows the change it took over";
    EXPECT_TRUE(pane().writing());

    let_writes();
    EXPECT_FALSE(pane().writing());
    EXPECT_FALSE(page_shows(c.running));
    if (!c.stored.empty()) {
      EXPECT_TRUE(page_shows(c.stored));
    }
    if (c.name == "a replacement credential") {
      EXPECT_EQ(secret_of("m1"), new_password);
    }
    EXPECT_FALSE(std::filesystem::exists(journal()));
    driver.reset();
  }
}

TEST_F(AccountWrites, AnAgentsSaveWhosePageIsReplacedIsAnsweredOnceWritten) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing late" : "written");
    if (!driver) {
      open_page();
    }
    ASSERT_NE(agent("settings.account:w1", "edit").kind, RoadOutcome::Kind::rejected);
    type_into("accounts.form.password", std::string(new_password));
    auto ticket = road->invoke(driver->loop(), "settings.section:external_accounts", "save-form", {});
    ASSERT_TRUE(ticket) << ticket.error().display();
    driver->run_frame();
    finish_checks();
    ASSERT_TRUE(page_shows("Saving the account…"));
    app().section_request_cell().publish(SettingsSection::about);
    run_frames(2);
    ASSERT_EQ(app().current_section(), SettingsSection::about);
    EXPECT_FALSE(road->poll(driver->loop(), *ticket, false).value_or(std::nullopt)) << "the page went, the save runs";

    if (fails) {
      kavo_test::write_device(sandbox, R"({"faults": {"accounts.vault.save": "vault gone"}})");
    }
    let_writes();
    auto outcome = kavo_test::poll_frames(
        *driver, [&] { return road->poll(driver->loop(), *ticket, false).value_or(std::nullopt); }, {16});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, fails ? RoadOutcome::Kind::failed : RoadOutcome::Kind::succeeded) << outcome->message;
    EXPECT_EQ(outcome->message, fails ? "Could not save: could not save credential: vault gone" : "");
    EXPECT_EQ(secret_of("w1"), fails ? "files-pw" : new_password);
    driver.reset();
    kavo_test::write_device(sandbox, "{}");
  }
}

} // namespace
} // namespace settings::panes
