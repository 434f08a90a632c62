// Saving an account and replacing its password in the window: nothing is
// stored before the server accepted the credential, a check that fails,
// stalls or is abandoned stores nothing, and a failed write leaves the
// stores as they were or to the journal. The checks run on held workers
// the test runs by hand, against a prober that answers from a script.

#include "accounts_window.hpp"

#include "actions/state_values.hpp"

#include <accounts/accounts_store.hpp>
#include <accounts/vault.hpp>
#include <kavo_test/device.hpp>
#include <kavo_ui/widgets/text_input.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>

namespace settings::panes {
namespace {

using kavo_test::find_control;
using kavo_ui::RoadOutcome;
using namespace std::chrono_literals;

// Saves accounts and replaces passwords through the real page, with the server and the worker
// threads replaced. A submitted form becomes a held check; the test runs it, the window's idle
// sync takes the answer, and an accepted one becomes a held write to the vault and the store.
// Between these steps the tests look at the page, the files and the agent's ticket. This password
// is the one ScriptedProber accepts, so the typed password decides how a check ends. Time passes
// only when the driver is advanced, so a ten-second timeout needs no real wait.
constexpr std::string_view right_password = "right-pw";

// Accepts only the right password; remembers what it was asked.
class ScriptedProber final : public AccountProber {
public:
  // The interface makes probe const, so the lock and the list it guards are mutable. The lock is
  // held for the whole call, as a probe is called from worker jobs.
  CheckResult probe(const accounts::Account& account, std::string_view secret) const override {
    const std::lock_guard guard(lock);
    asked.push_back(account.id);
    if (secret == right_password) {
      return std::string("Server accepted the signed-in DAV request");
    }
    // The text is read when the check runs, not when the form is submitted, so a test can change
    // it between two checks.
    return std::unexpected(rejection);
  }

  // The page puts its own prefix before this text, "Could not save: " for the form and "Could not
  // update credential: " for the replacement card.
  std::string rejection = "server rejected the saved credential";
  mutable std::mutex lock;
  mutable std::vector<std::string> asked;
};

// The window is not opened in SetUp: each test opens it itself, after any change to the vault and
// with the kind of workers it needs.
class AccountSaveRoad : public AccountsWindow {
protected:
  void SetUp() override {
    kavo_test::write_file(accounts::account_store_path_in(root()), std::string(mail_and_files_store));
    auto vault = accounts::vault::SecretVault::open();
    // The extra "kind" field is there to be kept: replacing the password of m1 must change the
    // secret and leave the fields beside it.
    vault.put("m1", {secrets::SecretText("old-pw"), {{"kind", "password"}}});
    vault.put("w1", {secrets::SecretText("files-pw"), nlohmann::ordered_json::object()});
    ASSERT_TRUE(vault.try_save());
  }

  // The window, starting on another section, with the pane checking through
  // `prober` on workers from `starter`.
  void open_window(WorkerStarter starter) {
    // The factory outlives this call and can build the pane more than once, for instance when a
    // section is left and opened again. Sharing the starter gives each of these panes the same
    // workers.
    auto shared_starter = std::make_shared<WorkerStarter>(std::move(starter));
    auto factory = replacing_pane(SettingsSection::external_accounts,
                                  [this, shared_starter](SettingsSection, const PaneCells& cells) {
                                    // Writes, commands and held operations come from the window's
                                    // cells as usual; the prober and the workers are what the test
                                    // replaces.
                                    AccountsPane pane = AccountsPane::new_pane(cells.account_writes)
                                                            .with_commands(cells.account_commands)
                                                            .with_prober(prober)
                                                            .with_status(cells.held_operations);
                                    pane.use_workers(*shared_starter);
                                    return kavo_ui::boxed(std::move(pane));
                                  });
    // The base class has to be named: the overloads here hide its open_window, and a plain call
    // would not find the one taking a launch description.
    AccountsWindow::open_window(settings_launch_description(std::move(factory)));
  }
  void open_window() { open_window(WorkerStarter::holding(jobs)); }

  // Parsed from the same text that SetUp writes, so a test can compare the loaded store by value
  // after a rollback, when the file may have been written again.
  static accounts::AccountStore fixture_store() { return *accounts::AccountStore::read(mail_and_files_store); }
  // The raw text, for showing that the file was not touched at all or that a password does not
  // appear in it.
  std::string store_file() const { return kavo_test::read_file(accounts::account_store_path_in(root())); }

  // A missing button counts as not enabled, so a true result also shows that the button is on the
  // page.
  bool button_enabled(std::string_view control) {
    const auto* button = kavo_test::find_control<kavo_ui::Button>(pane(), control);
    return button != nullptr && button->is_enabled();
  }

  // The held checks answer, then the held writes of what they accepted;
  // the window's idle sync takes their results.
  void finish_checks() {
    // The first run answers the checks, but the write of an accepted account is not queued until
    // the window has seen the answer. Hence the advance before the loop, which goes on until a run
    // finds no job waiting.
    jobs->run_all();
    driver->advance(50ms);
    while (jobs->run_all() > 0) {
      driver->advance(50ms);
    }
  }

  // Opens an empty form through the agent, whatever section is shown, and types into it. The
  // server ends in a slash, which the saved config must not have. The password alone decides
  // whether ScriptedProber accepts the form.
  void fill_webdav_form(std::string_view password) {
    ASSERT_NE(agent("settings.section:external_accounts", "add-webdav").kind, RoadOutcome::Kind::rejected);
    ASSERT_TRUE(page_shows("Add Files (WebDAV) account"));
    type_into("accounts.form.name", "Home files");
    type_into("accounts.form.identity", "bob");
    type_into("accounts.form.server", "https://localhost:8443/dav/");
    type_into("accounts.form.password", std::string(password));
  }

  // Shared with the panes the factory builds, so a test can still change the rejection text while
  // a pane holds the prober.
  std::shared_ptr<ScriptedProber> prober = std::make_shared<ScriptedProber>();
  // Shared with the starter, so the jobs the pane hands out are the ones the test counts and runs.
  std::shared_ptr<HeldWorkers> jobs = std::make_shared<HeldWorkers>();
};

TEST_F(AccountSaveRoad, ATypedFormIsCheckedThenSavedAndListed) {
  open_window();
  // The form is reached from another section, so the agent's request also has to bring up the
  // accounts page.
  ASSERT_NE(app().current_section(), SettingsSection::external_accounts);
  fill_webdav_form(right_password);
  click("settings.accounts.form.save");
  EXPECT_TRUE(page_shows("Checking the account before saving…"));
  // Save stays enabled while the check runs, so it is not a disabled button that stops a second
  // submit. The press is taken and dropped, and the count of waiting jobs stays at one.
  EXPECT_TRUE(button_enabled("settings.accounts.form.save"));
  EXPECT_TRUE(button_enabled("settings.accounts.form.cancel"));
  EXPECT_EQ(jobs->waiting(), 1U);
  click("settings.accounts.form.save");
  EXPECT_EQ(jobs->waiting(), 1U) << "a second submit while the check runs is dropped";
  EXPECT_EQ(store_file(), mail_and_files_store) << "nothing is stored before the server accepted it";

  finish_checks();
  EXPECT_FALSE(page_shows("Add Files (WebDAV) account"));
  EXPECT_TRUE(page_shows("WebDAV · localhost:8443/dav"));
  const auto store = accounts::AccountStore::load();
  // The id of a new account is random, so the account is found by its display name, and the id is
  // then used for the expected config, the vault and the tree.
  const auto added = std::ranges::find(store.accounts, "Home files", &accounts::Account::display_name);
  ASSERT_NE(added, store.accounts.end());
  EXPECT_TRUE(added->id.starts_with("webdav-"));
  EXPECT_EQ(added->config.dump(),
            R"({"id":")" + added->id +
                R"(","label":"Home files","base_url":"https://localhost:8443/dav","username":"bob"})");
  EXPECT_EQ(secret_of(added->id), right_password);
  // The journal covers the time in which vault and store can disagree; once both are written it
  // has to be gone.
  EXPECT_FALSE(std::filesystem::exists(journal()));
  EXPECT_TRUE(tree_lists(added->id));
  // The message after << is evaluated only when the expectation fails, that is, when there is a
  // notice to read it from.
  EXPECT_FALSE(road->last_notice()) << road->last_notice()->message;
  EXPECT_NE(store_file().find("Home files"), std::string::npos);
  // The password belongs in the vault alone and must not turn up anywhere in the account store's
  // text.
  EXPECT_EQ(store_file().find(right_password), std::string::npos);
}

// With answer set, the held check runs before the wait. Without it the job is left waiting for 10
// s, so the timeout ends the check, and finish_checks later delivers a success that comes too
// late.
TEST_F(AccountSaveRoad, ACheckThatDoesNotSucceedStoresNothing) {
  struct Case {
    const char* name;
    std::string_view password;
    bool answer;
    std::chrono::milliseconds wait;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"a rejected password", "wrong-pw", true, 50ms, "Could not save: server rejected the saved credential"},
      {"no answer within 10 s, then a late success",
       right_password,
       false,
       10s,
       "Could not save: connection check timed out"},
  };
  open_window();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fill_webdav_form(c.password);
    // A deliberate press: the form reopened where the last case's buttons
    // were, so the page stands still for the double-click time first.
    driver->advance(400ms);
    click("settings.accounts.form.save");
    ASSERT_TRUE(page_shows("Checking the account before saving…"));
    if (c.answer) {
      jobs->run_all();
    }
    driver->advance(c.wait);
    EXPECT_TRUE(page_shows(c.shown));
    EXPECT_TRUE(page_shows("Add Files (WebDAV) account")) << "the form stays open";
    // Once the check has ended, in either way, the pane must stop asking for idle syncs, or the
    // window would keep ticking fast for nothing.
    EXPECT_FALSE(pane().needs_idle_sync()) << "the window goes back to its slow tick";
    // In the timeout case this runs the forgotten job, and the server accepts the password. The
    // late answer must neither replace the message nor store the account.
    finish_checks();
    EXPECT_TRUE(page_shows(c.shown));
    EXPECT_EQ(store_file(), mail_and_files_store);
    EXPECT_FALSE(std::filesystem::exists(journal()));
    // Closing the form lets the next case start with empty fields; otherwise its texts would be
    // typed into the refused ones.
    click("settings.accounts.form.cancel");
  }
}

// An agent's save is answered with how the form's check and save ended, as
// the road answers other operations: never "completed" before the server
// was asked.
TEST_F(AccountSaveRoad, AnAgentsSaveIsAnsweredWithTheChecksEnd) {
  struct Case {
    const char* name;
    std::string_view password;
    bool answer;
    std::chrono::milliseconds wait;
    RoadOutcome::Kind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a rejected password",
       "wrong-pw",
       true,
       50ms,
       RoadOutcome::Kind::failed,
       "Could not save: server rejected the saved credential"},
      {"no answer within 10 s",
       right_password,
       false,
       10s,
       RoadOutcome::Kind::failed,
       "Could not save: connection check timed out"},
      {"an accepted password", right_password, true, 50ms, RoadOutcome::Kind::succeeded, ""},
  };
  open_window();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fill_webdav_form(c.password);
    // invoke only hands in the request and returns a ticket. The frame after it lets the page take
    // the request and start the check.
    auto ticket = road->invoke(driver->loop(), "settings.section:external_accounts", "save-form", {});
    ASSERT_TRUE(ticket) << ticket.error().display();
    driver->run_frame();
    ASSERT_TRUE(page_shows("Checking the account before saving…"));
    // poll can give an error, no answer yet, or an outcome. value_or folds the first two into an
    // empty optional, so a false value here means that no outcome has come.
    EXPECT_FALSE(road->poll(driver->loop(), *ticket, false).value_or(std::nullopt)) << "not answered while it runs";
    if (c.answer) {
      jobs->run_all();
    }
    driver->advance(c.wait);
    // The save of an accepted form is written on a held worker too.
    jobs->run_all();
    auto outcome = kavo_test::poll_frames(
        *driver, [&] { return road->poll(driver->loop(), *ticket, false).value_or(std::nullopt); }, {16});
    // Checked before the outcome is read, since poll_frames comes back empty when no answer
    // arrived.
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, c.kind) << outcome->message;
    EXPECT_EQ(outcome->message, c.message);
    finish_checks();
    // A refused form stays open and has to be closed before the next case fills a new one. The
    // accepted one closed itself, so there is no Cancel button to press then.
    if (page_shows("Add Files (WebDAV) account")) {
      click("settings.accounts.form.cancel");
    }
  }
  EXPECT_NE(store_file().find("Home files"), std::string::npos) << "only the accepted one was saved";
}

// The submitted form is the program's from the moment the page took it:
// its check and save go on after another section is shown, and the agent
// is answered with what was done.
TEST_F(AccountSaveRoad, AnAgentsSaveWithoutAFormIsRefusedAndOneWhosePageGoesIsCheckedAndSaved) {
  open_window();
  // Nothing has been opened yet, so the request is refused at invoke and gives no ticket to poll.
  EXPECT_FALSE(road->invoke(driver->loop(), "settings.section:external_accounts", "save-form", {}))
      << "no form is shown to save";

  fill_webdav_form(right_password);
  auto ticket = road->invoke(driver->loop(), "settings.section:external_accounts", "save-form", {});
  ASSERT_TRUE(ticket);
  driver->run_frame();
  // Showing another section takes the accounts page away while its check is still held, so the
  // rest of the save has to run without the page.
  ASSERT_NE(agent("settings.section:network", "open").kind, RoadOutcome::Kind::rejected);
  EXPECT_FALSE(kavo_test::poll_frames(
      *driver, [&] { return road->poll(driver->loop(), *ticket, false).value_or(std::nullopt); }, {16}))
      << "not answered while the check runs";
  // Leaving the page must not save the form early: the check is still waiting, and the file is
  // untouched.
  EXPECT_EQ(store_file(), mail_and_files_store);
  finish_checks();
  auto outcome = kavo_test::poll_frames(
      *driver, [&] { return road->poll(driver->loop(), *ticket, false).value_or(std::nullopt); }, {16});
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, RoadOutcome::Kind::succeeded) << outcome->message;
  // Store, vault and journal end as they do after a save from an open page, so losing the page
  // costs nothing but the view.
  EXPECT_NE(store_file().find("Home files"), std::string::npos);
  const auto store = accounts::AccountStore::load();
  const auto added = std::ranges::find(store.accounts, "Home files", &accounts::Account::display_name);
  ASSERT_NE(added, store.accounts.end());
  EXPECT_EQ(secret_of(added->id), right_password);
  EXPECT_FALSE(std::filesystem::exists(journal()));
}

// These workers end without delivering anything. The failure shows after 50 ms, well before the 10
// s limit, so the pane notices the lost result itself and does not wait for the timeout.
TEST_F(AccountSaveRoad, AWorkerThatEndsWithoutAResultEndsTheCheck) {
  open_window(WorkerStarter::dropping_results());
  fill_webdav_form(right_password);
  click("settings.accounts.form.save");
  driver->advance(50ms);
  EXPECT_TRUE(page_shows("Could not save: account check stopped unexpectedly"));
  EXPECT_EQ(store_file(), mail_and_files_store);
}

TEST_F(AccountSaveRoad, CancellingDuringTheCheckSavesNothing) {
  open_window();
  fill_webdav_form(right_password);
  click("settings.accounts.form.save");
  click("settings.accounts.form.cancel");
  EXPECT_FALSE(page_shows("Add Files (WebDAV) account"));
  // The cancelled check is still held and now runs with the right password. Its success must find
  // no form to save, so neither the store nor the page changes.
  finish_checks();
  EXPECT_EQ(store_file(), mail_and_files_store);
  EXPECT_FALSE(page_shows("Home files"));
  // Nobody waits for an answer to a form the person cancelled, so no notice is left. The agent's
  // request further down does get its outcome.
  EXPECT_FALSE(road->last_notice());

  // An agent's save the person cancels during its check is answered so.
  fill_webdav_form(right_password);
  auto ticket = road->invoke(driver->loop(), "settings.section:external_accounts", "save-form", {});
  ASSERT_TRUE(ticket);
  driver->run_frame();
  ASSERT_TRUE(page_shows("Checking the account before saving…"));
  // Keeps the press on Cancel apart from the earlier clicks, so it is not taken as the second half
  // of a double click.
  driver->advance(400ms);
  click("settings.accounts.form.cancel");
  EXPECT_FALSE(page_shows("Add Files (WebDAV) account"));
  finish_checks();
  auto outcome = kavo_test::poll_frames(
      *driver, [&] { return road->poll(driver->loop(), *ticket, false).value_or(std::nullopt); }, {16});
  ASSERT_TRUE(outcome);
  // The agent learns that its save was cancelled, which is neither a failure nor a success, even
  // though the held check was run afterwards.
  EXPECT_EQ(outcome->kind, RoadOutcome::Kind::cancelled) << outcome->message;
  EXPECT_EQ(store_file(), mail_and_files_store);
  EXPECT_FALSE(page_shows("Checking the account before saving…"));
}

// The form is checked against the store twice: when it is submitted and again before the write.
// Here the account changes its kind between the two, so the accepted password must not be stored.
TEST_F(AccountSaveRoad, AnAccountWhoseKindChangedDuringTheCheckIsNotSaved) {
  open_window();
  ASSERT_NE(agent("settings.account:w1", "edit").kind, RoadOutcome::Kind::rejected);
  ASSERT_TRUE(page_shows("Edit Files (WebDAV) account"));
  type_into("accounts.form.password", std::string(right_password));
  click("settings.accounts.form.save");
  auto store = accounts::AccountStore::load();
  // Index 1 has to be w1 in the shared fixture, the account being edited.
  store.accounts[1].type_id = "caldav";
  ASSERT_TRUE(store.save());
  // The file to compare with is the one after the outside change. The refused save must leave that
  // change in place, not bring back the fixture.
  const auto changed = store_file();
  finish_checks();
  EXPECT_TRUE(page_shows("Could not save: account type changed; refresh Settings and try again"));
  EXPECT_EQ(store_file(), changed);
  EXPECT_EQ(secret_of("w1"), "files-pw");
}

// The vault is written before the store. If the vault fails, nothing has changed yet. If the store
// fails, the old credential is put back. If that fails too, the journal stays for a later
// rollback, and this is what journal_kept expects.
TEST_F(AccountSaveRoad, AFailedWriteIsShownAndUndoneOrLeftToTheJournal) {
  struct Case {
    const char* name;
    std::string faults;
    std::string shown;
    bool journal_kept;
  };
  const std::vector<Case> cases = {
      {"the vault",
       R"("accounts.vault.save": "vault gone")",
       "Could not save: could not save credential: vault gone",
       false},
      {"the store",
       R"("accounts.store.save": "disk full")",
       "Could not save: could not persist account: disk full",
       false},
      {"the store and the credential's restoration",
       R"("accounts.store.save": "disk full", "accounts.vault.save": {"error": "vault gone", "after": 1})",
       "Could not save: could not persist account: disk full; credential rollback also failed: vault gone",
       true},
  };
  open_window();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The faults are set before the submit and meet the write, not the check, which the right
    // password passes.
    kavo_test::write_device(sandbox, R"({"faults": {)" + c.faults + "}}");
    ASSERT_NE(agent("settings.account:w1", "edit").kind, RoadOutcome::Kind::rejected);
    type_into("accounts.form.name", " renamed");
    type_into("accounts.form.password", std::string(right_password));
    click("settings.accounts.form.save");
    finish_checks();
    EXPECT_TRUE(page_shows(c.shown));
    EXPECT_TRUE(page_shows("Edit Files (WebDAV) account")) << "the form stays open with its fields";
    EXPECT_EQ(std::filesystem::exists(journal()), c.journal_kept);

    // The faults have to be lifted before the page is opened again, or the rollback from the
    // journal would meet the same failing vault.
    kavo_test::write_device(sandbox, "{}");
    if (c.journal_kept) {
      // The next build of the pane rolls the change back.
      app().select_section(SettingsSection::network);
      driver->pump();
      // Opening the section builds a new pane, and that build reads the journal and undoes the
      // half-done change. The form is gone with the old pane, so the Cancel press below is left
      // out for this case.
      ASSERT_NE(agent("settings.section:external_accounts", "open").kind, RoadOutcome::Kind::rejected);
      EXPECT_FALSE(std::filesystem::exists(journal()));
    }
    // Store and credential are checked together: each case must end with both at their old values,
    // whichever of the two writes failed.
    EXPECT_EQ(accounts::AccountStore::load(), fixture_store());
    EXPECT_EQ(secret_of("w1"), "files-pw");
    if (!c.journal_kept) {
      click("settings.accounts.form.cancel");
    }
  }
}

// First a refused password, then an accepted one on the same account. The first must leave the old
// secret and a notice; the second must replace the secret but not its fields, and leave the
// account store's file untouched.
TEST_F(AccountSaveRoad, ANewPasswordAcceptedByTheServerReplacesOnlyTheSecret) {
  open_window();
  ASSERT_NE(agent("settings.account:m1", "reauthenticate").kind, RoadOutcome::Kind::rejected);
  ASSERT_TRUE(page_shows("Replace saved password"));
  EXPECT_TRUE(page_shows("Account"));
  EXPECT_TRUE(page_shows("m1"));
  const auto* entry = find_control<kavo_ui::TextInput>(pane(), "accounts.reauth.password");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->is_secret());
  EXPECT_EQ(entry->placeholder(), "New password or app password");

  prober->rejection = "IMAP server rejected the saved credential";
  type_into("accounts.reauth.password", "wrong-pw");
  click("settings.accounts.reauth.save");
  EXPECT_TRUE(page_shows("Checking the replacement credential…"));
  finish_checks();
  EXPECT_TRUE(page_shows("Could not update credential: IMAP server rejected the saved credential"));
  EXPECT_EQ(secret_of("m1"), "old-pw");
  // The click's request is answered with the check's end.
  ASSERT_TRUE(road->last_notice());
  EXPECT_EQ(road->last_notice()->kind, RoadOutcome::Kind::failed);
  EXPECT_EQ(road->last_notice()->message, "IMAP server rejected the saved credential");
  // A copy, since the end of the test compares it with the notice shown then. If the accepted
  // password had raised a notice, the two would differ.
  const auto refused = *road->last_notice();

  // Opening the card again empties its entry.
  ASSERT_NE(agent("settings.account:m1", "reauthenticate").kind, RoadOutcome::Kind::rejected);
  // The blanks around the password are trimmed, so "  right-pw " is sent and stored as "right-pw".
  // Had the first entry been kept, "wrong-pw" would still stand before it and the check would
  // fail.
  type_into("accounts.reauth.password", "  right-pw ");
  click("settings.accounts.reauth.save");
  finish_checks();
  EXPECT_FALSE(page_shows("Replace saved password"));
  const auto vault = accounts::vault::SecretVault::open();
  ASSERT_NE(vault.get("m1"), nullptr);
  EXPECT_EQ(vault.get("m1")->secret.view(), right_password);
  // The field written by SetUp is still there, so the update goes into the existing vault entry
  // instead of replacing it with a bare one.
  EXPECT_EQ(vault.get("m1")->fields, (nlohmann::ordered_json{{"kind", "password"}}));
  EXPECT_EQ(store_file(), mail_and_files_store);
  EXPECT_FALSE(std::filesystem::exists(journal()));
  ASSERT_TRUE(road->last_notice());
  EXPECT_EQ(*road->last_notice(), refused) << "the accepted one is no notice: " << road->last_notice()->message;
}

// Both refusals come from the submit itself: the first for an empty entry, the second for an
// account that went away while the card was open.
TEST_F(AccountSaveRoad, TheReplacementCardRefusesWhatItCannotCheck) {
  open_window();
  ASSERT_NE(agent("settings.account:m1", "reauthenticate").kind, RoadOutcome::Kind::rejected);
  click("settings.accounts.reauth.save");
  EXPECT_TRUE(page_shows("Could not update credential: enter a password or app password"));
  // No job was queued, so an empty password never reaches the server.
  EXPECT_EQ(jobs->waiting(), 0U);

  type_into("accounts.reauth.password", "new-pw");
  // Saves a store without accounts behind the open card, so the submit has to look at the store
  // anew and not trust what the card was opened with.
  ASSERT_TRUE(accounts::AccountStore{}.save());
  click("settings.accounts.reauth.save");
  EXPECT_TRUE(page_shows("Could not update credential: account no longer exists"));

  // Cancelling needs no worker, so the agent is told "completed" right away, without a wait for a
  // check.
  EXPECT_EQ(agent("settings.section:external_accounts", "cancel-reauthentication").kind, RoadOutcome::Kind::completed);
  EXPECT_FALSE(page_shows("Replace saved password"));
}

// A row's press is served only for an account with a saved password; the
// press of another stays set.
TEST_F(AccountSaveRoad, ASignInAgainPressOpensTheCardOnlyForAnAccountWithASavedPassword) {
  // The vault entry is taken away before the window opens, so the page already sees w1 as an
  // account without a saved password.
  auto vault = accounts::vault::SecretVault::open();
  vault.remove("w1");
  ASSERT_TRUE(vault.try_save());
  open_window();
  ASSERT_NE(agent("settings.section:external_accounts", "open").kind, RoadOutcome::Kind::rejected);
  // The press is put straight into the state document, without a click on the button, so what is
  // tested is how the page serves a set press.
  put_state(driver->document(), "settings.accounts.reauth.w1", true);
  driver->loop().request_frame();
  driver->pump();
  EXPECT_FALSE(page_shows("Replace saved password"));
  // An unserved press is not cleared. The press for m1 below is served and set back to false,
  // which keeps it from opening the card a second time.
  EXPECT_TRUE(state_doc_bool(driver->document(), kavo_ui::ObjId::root(), "settings.accounts.reauth.w1"));

  put_state(driver->document(), "settings.accounts.reauth.m1", true);
  driver->loop().request_frame();
  driver->pump();
  EXPECT_TRUE(page_shows("Replace saved password"));
  EXPECT_FALSE(state_doc_bool(driver->document(), kavo_ui::ObjId::root(), "settings.accounts.reauth.m1"));
  click("settings.accounts.reauth.cancel");
  EXPECT_FALSE(page_shows("Replace saved password"));
  EXPECT_FALSE(road->last_notice());
}

// "Sign in again" also serves an account whose password is missing, as the
// check's refusal asks; once the accepted password is stored, the click's
// press does not open the card again.
TEST_F(AccountSaveRoad, SignInAgainStoresAPasswordForAnAccountWithoutOne) {
  auto vault = accounts::vault::SecretVault::open();
  vault.remove("w1");
  ASSERT_TRUE(vault.try_save());
  open_window();
  ASSERT_NE(agent("settings.section:external_accounts", "open").kind, RoadOutcome::Kind::rejected);
  // A real click opens the card for w1, while the press set in the state alone, in the test above,
  // does not.
  click("settings.accounts.reauth.w1");
  ASSERT_TRUE(page_shows("Replace saved password"));
  type_into("accounts.reauth.password", std::string(right_password));
  click("settings.accounts.reauth.save");
  finish_checks();
  EXPECT_EQ(secret_of("w1"), right_password);
  EXPECT_FALSE(page_shows("Replace saved password"));
  // One more advance after the save: w1 has a saved password by now, so a press left over from the
  // click would be served here and bring the card back.
  driver->advance(50ms);
  EXPECT_FALSE(page_shows("Replace saved password")) << "the click's press opened the card again";
  EXPECT_FALSE(state_doc_bool(driver->document(), kavo_ui::ObjId::root(), "settings.accounts.reauth.w1"));
  // Storing the first password for an account touches the vault alone; the account store's file
  // stays byte for byte the same.
  EXPECT_EQ(store_file(), mail_and_files_store);
}

} // namespace
} // namespace settings::panes
