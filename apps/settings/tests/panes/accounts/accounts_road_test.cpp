// The External Accounts page driven as an agent drives it: the published
// actions open the form, and the root refuses what it cannot hand the pane,
// after selecting the section.

#include "panes/accounts/accounts_pane.hpp"

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"

#include <accounts/config_root.hpp>
#include <kavo_test/operation_road.hpp>
#include <kavo_test/page_builds.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/event.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/text_input.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

namespace settings::panes {
namespace {

using kavo_test::find_control;
using kavo_test::find_widget;
using kavo_ui::ActionRoad;
using kavo_ui::OperationClass;
using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;
using namespace std::chrono_literals;

// Only the account is stored. No test here writes a secret for m1 to the vault, and the refusal
// "this account has no saved credential" further down depends on that.
constexpr std::string_view road_fixture_store = R"({"accounts":[
  {"id":"m1","type_id":"email","display_name":"Work mail","config":{"display_name":"Work mail",
   "email":"alice@example.test","imap_host":"imap.example.test","imap_port":993,"imap_tls":true,
   "smtp_host":"smtp.example.test","smtp_port":465,"smtp_tls":true,"username":"alice"}}
]})";

class AccountsRoad : public kavo_test::SectionWindow {
protected:
  void SetUp() override {
    // Written before the window opens, so m1 is in the store whenever the page first reads it.
    kavo_test::write_file(accounts::account_store_path_in(sandbox.config / "kavo"), std::string(road_fixture_store));
    open_on_road();
    driver->pump();
  }

  // The person acts on the page an agent showed once they took it in.
  RoadOutcome agent(std::string_view resource, std::string_view action) {
    // A failed invocation is recorded without stopping the test, since a method that returns a
    // value cannot use ASSERT. The caller then gets a default RoadOutcome, so a later mismatch in
    // its kind may only follow from the failure reported here.
    auto outcome = kavo_test::invoke_on_road(*driver, *road, resource, action);
    EXPECT_TRUE(outcome) << outcome.error();
    kavo_test::look_at_agents_page(*driver);
    return outcome.value_or(RoadOutcome{});
  }

  // Looks the pane up afresh on each call, so no test holds a pointer from before a section
  // switch. Call it only while the tree holds an AccountsPane, as the result is dereferenced even
  // after the expectation fails.
  AccountsPane& pane() {
    auto* found = find_widget<AccountsPane>(driver->root());
    EXPECT_NE(found, nullptr);
    return *found;
  }

  bool page_shows(std::string_view text) { return kavo_test::shows(kavo_test::page_texts(pane()), text); }
  // The text of a field on the page; none when the page has no such field.
  std::optional<std::string> field_text(std::string_view id) {
    // A missing field and an empty one stay apart: nullopt does not equal "", so a test that
    // expects "" also proves that the field is on the page.
    const auto* field = find_control<kavo_ui::TextInput>(pane(), id);
    return field != nullptr ? std::optional(field->text()) : std::nullopt;
  }

  void click(const kavo_ui::Widget& widget) {
    // Aims at the middle of the widget: x0 = 10 and x1 = 50 give x = 30. The widget is read only
    // before the pump, because the frame that follows may replace the page it belongs to; look
    // controls up again after a click that changes the page.
    const auto at = widget.get_rect();
    driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
    driver->pump();
  }

  // Searches the drawn text commands instead of the pane's widgets. A run must equal the text as a
  // whole, so a longer run that contains it does not count.
  bool scene_draws(std::string_view text) {
    for (const auto* run : driver->scene().all<kavo_ui::TextCommand>()) {
      if (run->text == text) {
        return true;
      }
    }
    return false;
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(AccountsRoad, AddWebdavOpensTheEmptyFormOnTheSection) {
  // Starting on another section gives the later check its meaning: if External Accounts were
  // already selected, it would pass without the action having selected anything.
  ASSERT_NE(app().current_section(), SettingsSection::external_accounts);
  const auto outcome = agent("settings.section:external_accounts", "add-webdav");
  EXPECT_NE(outcome.kind, RoadOutcome::Kind::failed) << outcome.message;
  EXPECT_NE(outcome.kind, RoadOutcome::Kind::rejected) << outcome.message;
  EXPECT_EQ(app().current_section(), SettingsSection::external_accounts);
  for (const auto* text :
       {"Add Files (WebDAV) account", "Display name", "Username", "Server", "Password or app password"}) {
    EXPECT_TRUE(page_shows(text)) << text;
  }
  // The loop proves only that the expected texts are present; this rules out a label that does not
  // belong on the WebDAV form.
  EXPECT_FALSE(page_shows("Login name"));
}

TEST_F(AccountsRoad, OpenOnAMailAccountFillsTheFormWithoutThePassword) {
  const auto outcome = agent("settings.account:m1", "open");
  EXPECT_NE(outcome.kind, RoadOutcome::Kind::rejected) << outcome.message;
  EXPECT_TRUE(page_shows("Edit Email account"));
  EXPECT_EQ(field_text("accounts.form.name"), "Work mail");
  EXPECT_EQ(field_text("accounts.form.identity"), "alice@example.test");
  // The field has to exist and hold nothing; a page without it would give nullopt and fail.
  EXPECT_EQ(field_text("accounts.form.password"), "");

  // The form has to be gone before "edit" runs, or the title left by "open" would satisfy the
  // check that follows.
  EXPECT_EQ(agent("settings.section:external_accounts", "cancel-form").kind, RoadOutcome::Kind::completed);
  driver->pump();
  ASSERT_FALSE(page_shows("Edit Email account"));
  EXPECT_NE(agent("settings.account:m1", "edit").kind, RoadOutcome::Kind::rejected);
  driver->pump();
  EXPECT_TRUE(page_shows("Edit Email account")) << "edit publishes the same command as open";
  EXPECT_EQ(field_text("accounts.form.name"), "Work mail");
}

TEST_F(AccountsRoad, RefusalsComeAfterTheSectionIsSelected) {
  struct Case {
    OperationClass operation_class;
    std::string payload;
    std::string message;
  };
  // The rows also pin which check comes first. The last one is refused for its operation class
  // although m1 lacks a credential too, so the class is judged before the credential. The two
  // Effect tests differ only in the id: m1 is stored without a secret, while "gone" is not in the
  // store.
  const std::vector<Case> cases = {
      {OperationClass::Update, R"({"Add":{"kind":"imap"}})", "unknown account kind"},
      {OperationClass::Update, R"("SubmitForm")", "operation kind does not match account operation"},
      {OperationClass::Effect, R"({"Open":{"id":"m1"}})", "operation kind does not match account operation"},
      {OperationClass::None, R"({"Add":{"kind":"mail"}})", "operation kind does not match account operation"},
      {OperationClass::Effect, R"({"Test":{"id":"m1"}})", "this account has no saved credential; sign in again first"},
      {OperationClass::Effect, R"({"Test":{"id":"gone"}})", "account no longer exists"},
      {OperationClass::Update, R"({"Test":{"id":"m1"}})", "operation kind does not match account operation"},
  };
  // Each start gets a number of its own: the seven cases use 1 to 7, and the garbled payload after
  // the loop gets 8.
  std::uint64_t number = 1;
  for (const auto& c : cases) {
    // Moves away before each case. Otherwise the section selected by the previous refusal would
    // still be current, and the last check of the loop would prove nothing from the second case
    // on.
    app().select_section(SettingsSection::network);
    driver->pump();
    auto outcome = driver->start(Driver::ticket(number++), c.operation_class, "settings.account-operation", c.payload);
    const auto* rejected = std::get_if<kavo_ui::OperationRejected>(&outcome.value);
    ASSERT_NE(rejected, nullptr) << c.payload;
    EXPECT_EQ(rejected->message, c.message) << c.payload;
    EXPECT_EQ(app().current_section(), SettingsSection::external_accounts) << c.payload;
  }
  // An unclosed brace is not valid JSON. Only the rejection is asserted here, neither its message
  // nor the section.
  auto garbled = driver->start(Driver::ticket(number), OperationClass::Update, "settings.account-operation", "{");
  EXPECT_TRUE(std::holds_alternative<kavo_ui::OperationRejected>(garbled.value));
}

TEST_F(AccountsRoad, AFieldOfTheOpenedFormKeepsItsFocusAndTextAcrossFrames) {
  ASSERT_NE(agent("settings.section:external_accounts", "add-mail").kind, RoadOutcome::Kind::rejected);
  const auto* page = kavo_test::shown_page(pane());
  const auto* field = find_control<kavo_ui::TextInput>(pane(), "accounts.form.name");
  ASSERT_NE(field, nullptr);
  const auto at = field->get_rect();
  driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
  driver->type_text("Home");
  // Zero would mean that nothing ran in those ten seconds, and the checks below would then say
  // nothing about focus or text surviving frames.
  EXPECT_GT(driver->advance(std::chrono::seconds(10)), 0U);

  // Compares addresses: the same page object must still be shown, and the field found before the
  // typing is the one that must hold the focus and the text.
  EXPECT_EQ(kavo_test::shown_page(pane()), page) << "frames without a change keep the page";
  EXPECT_TRUE(field->is_focused());
  EXPECT_EQ(field->text(), "Home");
}

// A save the form refused says why beside its buttons; once the person types
// what was missing, the refusal no longer speaks of the form and goes, while
// the field keeps its focus and every character typed.
TEST_F(AccountsRoad, ARefusalOfTheFormGoesOnceTheFormChanges) {
  ASSERT_NE(agent("settings.section:external_accounts", "add-mail").kind, RoadOutcome::Kind::rejected);
  // The two constants are joined with nothing between them, so any separator has to be part of one
  // of them.
  const std::string refused = std::string(save_failure_prefix) + std::string(account_form_text::enter_display_name);
  click(*find_control<kavo_ui::Button>(pane(), "settings.accounts.form.save"));
  ASSERT_TRUE(page_shows(refused));
  driver->advance(1s);
  ASSERT_TRUE(page_shows(refused)) << "frames alone keep it";

  click(*find_control<kavo_ui::TextInput>(pane(), "accounts.form.name"));
  // A single character must be enough to drop the refusal. The rest is typed without another
  // click, so it reaches the field only if the focus survived that change.
  driver->type_text("H");
  driver->pump();
  EXPECT_FALSE(page_shows(refused));
  driver->type_text("ome");
  driver->pump();
  // Found again rather than kept from before the typing, since the page may have been rebuilt when
  // the refusal went.
  const auto* field = find_control<kavo_ui::TextInput>(pane(), "accounts.form.name");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->is_focused());
  EXPECT_EQ(field->text(), "Home");

  // The next refusal names what is missing now.
  click(*find_control<kavo_ui::Button>(pane(), "settings.accounts.form.save"));
  // The display name is now filled in, so the form's check gets as far as the email address.
  EXPECT_TRUE(page_shows(std::string(save_failure_prefix) + std::string(account_form_text::enter_email)));
}

TEST_F(AccountsRoad, ThePasswordFieldOfAnOpenedFormKeepsItsTextAndCancelClosesTheForm) {
  // This only shows the section; the form itself is opened by the person's click on the add button
  // below.
  ASSERT_NE(agent("settings.section:external_accounts", "open").kind, RoadOutcome::Kind::rejected);
  const auto* add = find_control<kavo_ui::Button>(pane(), "settings.accounts.add.mail");
  ASSERT_NE(add, nullptr);
  click(*add);
  ASSERT_TRUE(page_shows("Add Email account"));

  const auto* password = find_control<kavo_ui::TextInput>(pane(), "accounts.form.password");
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->placeholder(), "Password");
  EXPECT_TRUE(password->is_secret());
  // Has to come before the typing, while the field is still empty.
  EXPECT_TRUE(scene_draws("Password")) << "the empty field shows its placeholder";
  click(*password);
  driver->type_text("s3cret");
  driver->pump();
  const auto* page = kavo_test::shown_page(pane());
  // Forces a new page with the form open, to show that the typed password does not live only in
  // the widget that is replaced.
  pane().request_rebuild();
  driver->loop().request_frame();
  driver->pump();
  ASSERT_NE(kavo_test::shown_page(pane()), page) << "the page was built again";
  // The earlier pointer belongs to the page that was replaced, so the field has to be looked up in
  // the new one.
  password = find_control<kavo_ui::TextInput>(pane(), "accounts.form.password");
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->text(), "s3cret");

  const auto* save = find_control<kavo_ui::Button>(pane(), "settings.accounts.form.save");
  const auto* cancel = find_control<kavo_ui::Button>(pane(), "settings.accounts.form.cancel");
  ASSERT_NE(save, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_TRUE(save->is_enabled());
  EXPECT_TRUE(cancel->is_enabled());
  // Taken right before the click, so that the comparison covers the cancel alone and not the
  // notices of earlier steps.
  const auto notice_before = road->last_notice();
  click(*cancel);
  EXPECT_FALSE(page_shows("Add Email account"));
  EXPECT_EQ(road->last_notice(), notice_before) << "cancelling says nothing";
  // Opens the same kind of form again: a password kept from the cancelled one would show up in
  // this field.
  click(*find_control<kavo_ui::Button>(pane(), "settings.accounts.add.mail"));
  ASSERT_TRUE(page_shows("Add Email account"));
  EXPECT_EQ(field_text("accounts.form.password"), "") << "closing the form wiped the typed password";
}

TEST_F(AccountsRoad, AnAgentSavesAnOpenedFormAndClosesIt) {
  ASSERT_NE(agent("settings.section:external_accounts", "add-caldav").kind, RoadOutcome::Kind::rejected);
  // Nothing was typed, so the save stops at the missing display name. The agent gets that reason
  // as the outcome's message, and the page shows the same sentence.
  const auto save = agent("settings.section:external_accounts", "save-form");
  EXPECT_EQ(save.kind, RoadOutcome::Kind::failed) << "answered with the form's check, not at once";
  EXPECT_EQ(save.message, "Could not save: enter a display name");
  driver->pump();
  EXPECT_TRUE(page_shows("Could not save: enter a display name")) << "the empty form is checked and stays open";
  // The failed save left the form open, so there is still one to cancel.
  const auto cancel = agent("settings.section:external_accounts", "cancel-form");
  EXPECT_EQ(cancel.kind, RoadOutcome::Kind::completed) << cancel.message;
  driver->pump();
  EXPECT_FALSE(page_shows("Add Calendar (CalDAV) account"));
}

} // namespace
} // namespace settings::panes
