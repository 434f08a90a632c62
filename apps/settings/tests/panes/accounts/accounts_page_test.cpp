// What the External Accounts page shows for the accounts of a fixture store
// and the sync statuses other programs reported.

#include "panes/accounts/account_rows.hpp"
#include "panes/accounts/accounts_pane.hpp"
#include "section_nodes/external_accounts_resource.hpp"

#include <accounts/accounts_store.hpp>
#include <accounts/config_root.hpp>
#include <kavo_test/page_builds.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/layout.hpp>
#include <kavo_ui/text.hpp>
#include <kavo_ui/widgets/badge.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/text_input.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using accounts::status::AccountSyncHealth;
using accounts::status::AccountSyncStatus;
using kavo_test::find_control;
using kavo_test::shows;

// The fixed present of these tests: ages are counted back from here, so the lines about past syncs
// do not depend on the machine's clock.
constexpr std::int64_t now = 1'800'000'000;

// The page's texts with the badges' texts added.
void collect_badges(const kavo_ui::Widget& widget, std::vector<std::string>& texts) {
  // The cast gives null for a widget of another type, so the walk adds nothing for it and still
  // goes down into its children.
  if (const auto* badge = dynamic_cast<const kavo_ui::Badge*>(&widget)) {
    texts.push_back(badge->text());
  }
  for (const auto* child : widget.children()) {
    collect_badges(*child, texts);
  }
}

// Badge texts are appended after the others, so the order among the page's own texts stays as
// kavo_test::page_texts gave it. The call has to stay qualified: this function has the same name.
std::vector<std::string> page_texts(const kavo_ui::Widget& page) {
  auto texts = kavo_test::page_texts(page);
  collect_badges(page, texts);
  return texts;
}

constexpr std::string_view fixture_store = R"({"accounts":[
  {"id":"m1","type_id":"email","display_name":"Alice","config":{"display_name":"Alice","email":"alice@example.test",
   "imap_host":"imap.example.test","imap_port":993,"imap_tls":true,"smtp_host":"smtp.example.test","smtp_port":465,
   "smtp_tls":true,"username":"alice"}},
  {"id":"c1","type_id":"caldav","display_name":"Team calendar","enabled":false,
   "config":{"server_url":"https://dav.example.test/cal/","username":"alice"}},
  {"id":"w1","type_id":"webdav","display_name":"Files","config":{"id":"w1","label":"Files",
   "base_url":"https://https://dav.example.test/files/","username":"alice"}},
  {"id":"n1","type_id":"nextcloud","display_name":"Cloud","config":{"id":"n1","label":"Cloud",
   "server_url":"https://cloud.example.test/","username":"alice","use_mail":true,"use_calendar":true,"use_files":true}},
  {"id":"n2","type_id":"nextcloud","display_name":"Bare cloud","config":{"id":"n2","label":"Bare cloud",
   "server_url":"https://bare.example.test","username":"alice","use_mail":false,"use_calendar":false,"use_files":false}}
]})";

// Measured from now, m1 synced 59 seconds ago, c1 3600 and w1 86400: the last second of "just
// now", the first of "1 h ago" and the first of "1 d ago". n1 and n2 are left out, so their rows
// have no report to show.
constexpr std::string_view fixture_statuses = R"({"statuses":{
  "m1":{"health":"healthy","last_success_unix":1799999941,"message":"42 new messages"},
  "c1":{"health":"error","last_success_unix":1799996400},
  "w1":{"health":"needs_authentication","last_success_unix":1799913600}
}})";

// Puts a pane over store and status files written into a sandbox. Tests read it through
// fresh_page, or drive it by putting a button's key into a state document and syncing.
class AccountsPage : public ::testing::Test {
protected:
  // Both files are written before the pane is made, so it finds them from the start. A test that
  // needs time to pass hands in its own clock; otherwise time stands still at now.
  AccountsPane pane_over(
      std::string_view store, std::string_view statuses, std::function<std::int64_t()> clock = [] { return now; }) {
    const auto root = sandbox.config / "kavo";
    kavo_test::write_file(accounts::account_store_path_in(root), std::string(store));
    kavo_test::write_file(accounts::sync_status_path_in(root), std::string(statuses));
    return AccountsPane::new_pane().with_unix_clock(std::move(clock));
  }
  // Presses a button of the page as its click records it, and syncs.
  static void press(AccountsPane& pane, kavo_ui::StateDocument& document, const std::string& key) {
    // A failed assertion here leaves this helper before the sync but does not end the calling
    // test, whose later expectations then run on an unchanged pane.
    ASSERT_TRUE(document.put(kavo_ui::ObjId::root(), key, true));
    kavo_ui::SyncContext context;
    pane.sync(document, context);
  }
  // The text a field of the page starts from; none when the page has no such field.
  static std::optional<std::string> field_text(const AccountsPane& pane, std::string_view id) {
    // The page is held in a local because the field found points into it; the text is taken out
    // before the page goes. An empty string therefore means a field with no text, while no value
    // means no such field.
    const auto page = pane.fresh_page();
    const auto* field = find_control<kavo_ui::TextInput>(*page, id);
    return field != nullptr ? std::optional(field->text()) : std::nullopt;
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(AccountsPage, WithoutAccountsEveryKindSaysSo) {
  auto pane = pane_over(R"({"accounts":[]})", "{}");
  const auto texts = page_texts(*pane.fresh_page());
  for (const auto* text : {"You have no accounts yet. Use “Add” to connect your first account.",
                           "No email accounts yet.",
                           "No calendar (caldav) accounts yet.",
                           "No files (webdav) accounts yet.",
                           "No nextcloud accounts yet."}) {
    EXPECT_TRUE(shows(texts, text)) << text;
  }
  // The titles are filtered out of the page's texts in the order they appear, duplicates kept, so
  // a missing, repeated or misplaced card makes the lists differ.
  const auto card_order =
      std::vector<std::string>{"Accounts on this device", "Email", "Calendar (CalDAV)", "Files (WebDAV)", "Nextcloud"};
  std::vector<std::string> cards;
  std::ranges::copy_if(texts, std::back_inserter(cards), [&](const std::string& text) {
    return std::ranges::find(card_order, text) != card_order.end();
  });
  EXPECT_EQ(cards, card_order);
}

TEST_F(AccountsPage, RowsShowWhereEachAccountLivesItsHealthAndLastSync) {
  auto pane = pane_over(fixture_store, fixture_statuses);
  const auto texts = page_texts(*pane.fresh_page());
  for (const auto* text : {"alice@example.test · imap.example.test:993",
                           "CalDAV · dav.example.test/cal",
                           "WebDAV · dav.example.test/files",
                           "cloud.example.test · Mail, Calendar, Files",
                           "bare.example.test · ",
                           "Up to date",
                           "Disabled",
                           "Sign in again",
                           "Last successful sync: just now · 42 new messages",
                           "Last successful sync: 1 h ago",
                           "Last successful sync: 1 d ago",
                           "No application has reported a sync for this account."}) {
    EXPECT_TRUE(shows(texts, text)) << text;
  }
  // c1 is the account reported with an error, and it is also the disabled one.
  EXPECT_FALSE(shows(texts, "Needs attention")) << "a disabled account shows Disabled whatever its health";
  EXPECT_FALSE(shows(texts, "You have no accounts yet. Use “Add” to connect your first account."));

  const auto page = pane.fresh_page();
  const auto* mail_test = find_control<kavo_ui::Button>(*page, "settings.accounts.test.m1");
  const auto* files_test = find_control<kavo_ui::Button>(*page, "settings.accounts.test.w1");
  // Both are checked before the labels below go through the pointers.
  ASSERT_TRUE(mail_test && files_test);
  // The mail button offers a check of the server, the WebDAV one a check of the sign-in. These are
  // the short words on the buttons; the labels of their bound actions are compared in the next
  // test.
  EXPECT_EQ(mail_test->label(), "Check server");
  EXPECT_EQ(files_test->label(), "Verify sign-in");
}

TEST_F(AccountsPage, EachBoundButtonCarriesTheActionOfThePublishedTree) {
  auto pane = pane_over(fixture_store, "{}");
  const auto page = pane.fresh_page();
  // Built from the store file that pane_over has just written, so the page and the tree describe
  // the same accounts.
  const auto tree = external_accounts_section(accounts::AccountStore::load().accounts);
  // Looks at the section itself first, then at its direct children, and gives null for a node that
  // is neither. The result points into the tree, which has to outlive it.
  auto published = [&tree](std::string_view node_id, std::string_view action_id) -> const kavo_actions::ActionSpec* {
    if (tree.id == node_id) {
      return tree.find_action(action_id);
    }
    for (const auto& child : tree.children) {
      if (child.id == node_id) {
        return child.find_action(action_id);
      }
    }
    return nullptr;
  };
  struct Case {
    std::string control;
    std::string node;
    std::string action;
    std::string label;
  };
  const std::vector<Case> cases = {
      {"settings.accounts.add.mail", "settings.section:external_accounts", "add-mail", "Add email account"},
      {"settings.accounts.edit.m1", "settings.account:m1", "edit", "Edit account details"},
      {"settings.accounts.reauth.m1", "settings.account:m1", "reauthenticate", "Sign in again"},
      {"settings.accounts.test.m1", "settings.account:m1", "test", "Check server reachability"},
      {"settings.accounts.test.w1", "settings.account:w1", "test", "Verify sign-in"},
      {"settings.accounts.test.n2", "settings.account:n2", "test", "Verify sign-in"},
  };
  for (const auto& c : cases) {
    const auto* button = find_control<kavo_ui::Button>(*page, c.control);
    ASSERT_NE(button, nullptr) << c.control;
    ASSERT_NE(button->action(), nullptr) << c.control;
    const auto* spec = published(c.node, c.action);
    ASSERT_NE(spec, nullptr) << c.control;
    const auto& bound = button->action()->spec;
    // The label is held to the literal as well as to the published spec, so a change made to both
    // at once is still noticed. Comparing what the two encode without arguments shows that the
    // button asks for the same thing as the published action.
    EXPECT_EQ(button->action()->resource_id, c.node) << c.control;
    EXPECT_EQ(bound.label, c.label) << c.control;
    EXPECT_EQ(bound.label, spec->label) << c.control;
    EXPECT_EQ(bound.mode, spec->mode) << c.control;
    EXPECT_EQ(bound.encode({}), spec->encode({})) << c.control;
  }
}

TEST(AccountRows, TheBadgeFollowsTheHealthAndDisabledWins) {
  struct Case {
    std::optional<AccountSyncHealth> health;
    bool enabled;
    bool examples;
    StatusBadge badge;
  };
  // No report and a report of "never" read alike. Disabled hides an error, and the last case shows
  // that the examples flag outranks even disabled: it is healthy, disabled and an example, and
  // reads "Example".
  const std::vector<Case> cases = {
      {std::nullopt, true, false, {"Not checked yet", BadgeRole::neutral}},
      {AccountSyncHealth::never, true, false, {"Not checked yet", BadgeRole::neutral}},
      {AccountSyncHealth::syncing, true, false, {"Syncing", BadgeRole::syncing}},
      {AccountSyncHealth::healthy, true, false, {"Up to date", BadgeRole::healthy}},
      {AccountSyncHealth::offline, true, false, {"Offline", BadgeRole::warning}},
      {AccountSyncHealth::needs_authentication, true, false, {"Sign in again", BadgeRole::warning}},
      {AccountSyncHealth::error, true, false, {"Needs attention", BadgeRole::error}},
      {AccountSyncHealth::error, false, false, {"Disabled", BadgeRole::neutral}},
      {AccountSyncHealth::healthy, false, true, {"Example", BadgeRole::neutral}},
  };
  for (const auto& c : cases) {
    AccountRow row{"a", "A", "", c.enabled, true, 0, "A"};
    std::optional<AccountSyncStatus> status;
    if (c.health) {
      status = AccountSyncStatus{*c.health, std::nullopt, std::nullopt, std::nullopt};
    }
    // A missing status is passed as null, which is how an account nobody reported on reaches the
    // function.
    EXPECT_EQ(account_status_badge(row, status ? &*status : nullptr, c.examples), c.badge) << c.badge.text;
  }
}

TEST(AccountRows, TheSyncAgeInWholeUnits) {
  // Ages are cut down to whole units, not rounded: 3599 seconds are 59 minutes and 86399 are 23
  // hours. A sync five seconds in the future counts as just now.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {-5, "just now"},
      {59, "just now"},
      {60, "1 min ago"},
      {3599, "59 min ago"},
      {3600, "1 h ago"},
      {86399, "23 h ago"},
      {86400, "1 d ago"},
  };
  for (const auto& [age, text] : cases) {
    AccountSyncStatus status{AccountSyncHealth::healthy, std::nullopt, now - age, std::nullopt};
    EXPECT_EQ(account_sync_line(&status, now), "Last successful sync: " + text) << age;
  }
  // Without a last success the line says so, and the reported message still follows it.
  AccountSyncStatus never{AccountSyncHealth::error, 5, std::nullopt, "server refused"};
  EXPECT_EQ(account_sync_line(&never, now), "Last successful sync: never completed · server refused");
  // The smallest clock value minus the largest sync time does not fit in 64 bits, so a plain
  // subtraction would overflow. The expected answer is that of any sync lying in the future.
  AccountSyncStatus far_future{AccountSyncHealth::healthy, std::nullopt, std::numeric_limits<std::int64_t>::max(), {}};
  EXPECT_EQ(account_sync_line(&far_future, std::numeric_limits<std::int64_t>::min()), "Last successful sync: just now");
}

TEST_F(AccountsPage, EditingOpensTheFormFilledFromTheStore) {
  auto pane = pane_over(fixture_store, "{}");
  kavo_ui::StateDocument document;
  press(pane, document, "settings.accounts.edit.m1");
  EXPECT_EQ(field_text(pane, "accounts.form.name"), "Alice");
  EXPECT_EQ(field_text(pane, "accounts.form.identity"), "alice@example.test");
  EXPECT_EQ(field_text(pane, "accounts.form.username"), "alice");
  // The password field is there but starts empty.
  EXPECT_EQ(field_text(pane, "accounts.form.password"), "");
  const auto texts = page_texts(*pane.fresh_page());
  EXPECT_TRUE(shows(texts, "Edit Email account"));

  // Pressed while the mail form is open: the WebDAV form takes its place.
  press(pane, document, "settings.accounts.edit.w1");
  // The form shows the address exactly as stored, doubled scheme included, although the row shows
  // it shortened.
  EXPECT_EQ(field_text(pane, "accounts.form.server"), "https://https://dav.example.test/files/");
  const auto files_page = pane.fresh_page();
  EXPECT_TRUE(shows(page_texts(*files_page), "Edit Files (WebDAV) account"));
  EXPECT_NE(find_control<kavo_ui::TextInput>(*files_page, "accounts.form.server"), nullptr);
  EXPECT_EQ(find_control<kavo_ui::TextInput>(*files_page, "accounts.form.username"), nullptr);

  press(pane, document, "settings.accounts.edit.missing");
  EXPECT_TRUE(shows(page_texts(*pane.fresh_page()), "Edit Files (WebDAV) account"))
      << "an id no list holds opens nothing";
}

TEST_F(AccountsPage, ThePageIsBuiltAgainOnlyWhenALastSyncAgeMovesOn) {
  // Starts 30 seconds early, so the syncs read 29 seconds, 59 minutes and 23 hours old. The pane's
  // clock refers to this variable, which is declared first and so outlives the pane.
  std::int64_t clock = now - 30;
  auto pane = pane_over(fixture_store, fixture_statuses, [&clock] { return clock; });
  kavo_ui::StateDocument document;
  kavo_ui::FixedAdvanceTextMeasurer measurer;
  kavo_ui::LayoutContext context(1.0F, measurer);
  // As the frame loop runs a frame: sync, layout, then the structure flag.
  auto frame = [&] {
    kavo_ui::SyncContext sync_context;
    pane.sync(document, sync_context);
    kavo_ui::LayoutTree tree;
    kavo_ui::WidgetRegistry registry;
    pane.build_layout(tree, context, registry);
    (void)pane.take_structure_dirty();
    // The shown page's address stands for its identity: the same pointer on the next frame means
    // the page was not built again.
    return kavo_test::shown_page(pane);
  };
  const auto* page = frame();
  clock += 20;
  // At now - 10 the ages are 49, 3590 and 86390 seconds, which still read "just now", "59 min ago"
  // and "23 h ago".
  EXPECT_EQ(frame(), page) << "every age still reads the same";
  // Now 90 seconds past now: the mail sync is 149 seconds old and reads "2 min ago", and the other
  // two pass into "1 h ago" and "1 d ago".
  clock += 100;
  const auto* moved = frame();
  EXPECT_NE(moved, page);
  EXPECT_TRUE(shows(page_texts(*kavo_test::shown_page(pane)), "Last successful sync: 2 min ago · 42 new messages"));
  // With the clock unmoved, the rebuilt page stays for the next frame, so one change of age does
  // not cause a rebuild on each frame after it.
  EXPECT_EQ(frame(), moved);
}

} // namespace
} // namespace settings::panes
