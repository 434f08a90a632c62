// The account files are put right as the program starts, off the window's
// thread: while an interrupted change is rolled back (its writes held as on
// a busy disk), frames are drawn and the agent's "state" is answered, and
// nothing reads the accounts; once it has ended, they are read as recovered.

#include "accounts/account_mutation_journal.hpp"
#include "accounts/account_records.hpp"
#include "app/launch_description.hpp"
#include "app/settings_app.hpp"

#include <accounts/accounts_store.hpp>
#include <accounts/config_root.hpp>
#include <agent_bridge/protocol.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/watched_writes.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/agent_server.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace settings {
namespace {

constexpr std::string_view ada = "ada@example.org";

class AccountRecovery : public kavo_test::SectionWindow {
protected:
  std::filesystem::path root() const { return sandbox.config / "kavo"; }
  std::filesystem::path store_file() const { return accounts::account_store_path_in(root()); }
  std::filesystem::path journal() const { return accounts::accounts_dir_in(root()) / account_mutation_journal_name; }

  static accounts::Account calendar() {
    return {std::string(ada), std::string(account_kind_type_id(AccountKind::caldav)), "Ada", nullptr, true, 0, {}};
  }

  // Ada's account, then a change that removed it cut before its journal
  // was cleared.
  void interrupt_a_removal() const {
    accounts::AccountStore store;
    store.accounts.push_back(calendar());
    ASSERT_TRUE(store.save());
    ASSERT_TRUE(begin_account_mutation(store, {}));
    ASSERT_TRUE(accounts::AccountStore{}.save());
  }

  std::vector<std::string> account_ids() {
    std::vector<std::string> ids;
    for (const auto& account : app().accounts()) {
      ids.push_back(account.id);
    }
    return ids;
  }

  std::vector<std::string> texts() { return kavo_test::page_texts(*app().shell()->content()); }

  // The agent's "state", answered on the window's thread.
  std::optional<nlohmann::ordered_json> state() {
    std::optional<nlohmann::ordered_json> answer;
    kavo_ui::answer_request(driver->loop(), *road, agent_bridge::StateRequest{}, [&](nlohmann::ordered_json json) {
      answer = std::move(json);
    });
    return answer;
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(AccountRecovery, TheWindowAnswersWhileAnInterruptedChangeIsRolledBackAndReadsTheAccountsAfter) {
  interrupt_a_removal();
  kavo_test::WatchedWrites watched({store_file()});
  open_on_road();
  ASSERT_TRUE(watched.reached()) << "the rollback is writing the account store";

  run_frames(4);
  EXPECT_TRUE(state()) << "the state is answered while the rollback waits on the disk";
  EXPECT_TRUE(app().recovering_accounts());
  EXPECT_TRUE(account_ids().empty()) << "nothing reads the accounts before the rollback ended";
  app().select_section(SettingsSection::external_accounts);
  run_frames(2);
  EXPECT_TRUE(kavo_test::shows(texts(), accounts_loading_text));
  auto removal = driver->start(kavo_ui::testing::Driver::ticket(7),
                               kavo_ui::OperationClass::Effect,
                               "settings.account-operation",
                               R"({"Remove":{"id":"ada@example.org"}})");
  const auto* refused = std::get_if<kavo_ui::OperationRejected>(&removal.value);
  ASSERT_NE(refused, nullptr) << "an account operation does not read the accounts meanwhile";
  EXPECT_EQ(refused->message, accounts_recovering_message);

  watched.release();
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return !app().recovering_accounts(); }));
  driver->pump();
  EXPECT_EQ(account_ids(), std::vector<std::string>{std::string(ada)}) << "read as the rollback left them";
  EXPECT_FALSE(kavo_test::shows(texts(), accounts_loading_text));
  EXPECT_TRUE(kavo_test::shows(texts(), "Ada")) << "the page lists the account put back";
  EXPECT_FALSE(std::filesystem::exists(journal()));
  EXPECT_TRUE(watched.flushed_on_window_thread().empty()) << "the window's thread flushed nothing";
}

// What the start finds beside the account files: a temporary file a killed
// write of the journal left is removed; a journal that does not decode is
// named in the log and kept; with neither, nothing waits and the accounts
// are read at once.
TEST_F(AccountRecovery, TheStartPutsRightWhatItFindsBesideTheAccountFiles) {
  struct Case {
    std::string name;
    std::optional<std::string> journal;
    bool leftover_temporary;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"nothing to put right", std::nullopt, false, false},
      {"a leftover temporary of the journal", std::nullopt, true, false},
      {"a journal that does not decode", "{}", false, true},
  };
  const auto temporary = journal().parent_path() / ("." + std::string(account_mutation_journal_name) + ".tmp-k1ll3d");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    accounts::AccountStore store;
    store.accounts.push_back(calendar());
    ASSERT_TRUE(store.save());
    std::filesystem::remove(journal());
    if (c.journal) {
      kavo_test::write_file(journal(), *c.journal);
    }
    if (c.leftover_temporary) {
      kavo_test::write_file(temporary, "{\"previous_store\":");
    }
    logging::Capture capture;
    open_on_road();
    if (!c.journal && !c.leftover_temporary) {
      EXPECT_FALSE(app().recovering_accounts()) << "nothing waits";
    }
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return !app().recovering_accounts(); }));
    EXPECT_EQ(account_ids(), std::vector<std::string>{std::string(ada)});
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(std::filesystem::exists(journal()), c.journal.has_value()) << "a journal that does not decode stays";
    EXPECT_EQ(capture.with_message("could not recover interrupted account mutation").size(), c.warned ? 1U : 0U);
    driver.reset();
  }
}

} // namespace
} // namespace settings
