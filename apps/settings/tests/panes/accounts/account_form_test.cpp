// The account form's checks, in the order a user meets their messages, and
// the account and credential a valid form gives.

#include "panes/accounts/account_form.hpp"

#include <accounts/accounts_store.hpp>
#include <accounts/vault.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace settings::panes {
namespace {

namespace text = account_form_text;

// Checks validate_account_form and mail_server_preset by direct calls, without a window. A
// sandboxed store and vault stand for what the user already saved; each form test passes a kind,
// an optional edited id, an optional proposed id and the typed texts. It then reads back either
// one message or an account with its credential. Refusals sit in one table, while accepted forms
// are compared with the exact JSON they produce. The preset tests need no stored accounts, so they
// run without the fixture.
constexpr std::string_view form_fixture_store = R"({"accounts":[
  {"id":"alice@example.test","type_id":"email","display_name":"Alice","config":{"display_name":"Alice",
   "email":"alice@example.test","imap_host":"mail.example.test","imap_port":143,"imap_tls":false,
   "smtp_host":"out.example.test","smtp_port":587,"smtp_tls":false,"username":"alice","signature":"A."}},
  {"id":"bare@example.test","type_id":"email","display_name":"Bare","config":{"display_name":"Bare",
   "email":"bare@example.test","imap_host":"imap.example.test","imap_port":993,"imap_tls":true,
   "smtp_host":"smtp.example.test","smtp_port":465,"smtp_tls":true,"username":"bare"}},
  {"id":"files-1","type_id":"webdav","display_name":"Files","tint":3,"config":{"id":"files-1","label":"Files",
   "base_url":"https://dav.example.test/files","username":"alice"}}
]})";

class AccountFormCheck : public ::testing::Test {
protected:
  // The store path is derived from the sandbox, but SecretVault::open takes no path. The sandbox
  // member is constructed before SetUp runs, so it is already in place when the vault is opened.
  void SetUp() override {
    const auto root = sandbox.config / "kavo";
    kavo_test::write_file(accounts::account_store_path_in(root), std::string(form_fixture_store));
    auto vault = accounts::vault::SecretVault::open();
    vault.put("alice@example.test", {secrets::SecretText("stored-pw"), nlohmann::ordered_json::object()});
    vault.put("files-1", {secrets::SecretText("files-pw"), nlohmann::ordered_json::object()});
    // A fatal failure here keeps the test body from running, so no test goes on with a vault that
    // was not written.
    ASSERT_TRUE(vault.try_save());
  }

  kavo_test::XdgSandbox sandbox;
};

// The identity is the email address for mail accounts and the user name for the DAV kinds; the
// username argument is the separate mail login. Fields a kind does not use are passed empty.
AccountFormTexts
form(std::string name, std::string identity, std::string username, std::string server, std::string_view password) {
  return {std::move(name), std::move(identity), std::move(username), std::move(server), secrets::SecretText(password)};
}

// Some rows break more than one rule on purpose, since the expected message then also fixes the
// order of the checks. Moving a check in validate_account_form can therefore fail a row whose own
// rule did not change.
TEST_F(AccountFormCheck, RefusesWithTheFirstFailingChecksMessage) {
  struct Case {
    std::string_view name;
    AccountKind kind;
    std::optional<std::string> editing;
    AccountFormTexts texts;
    std::string_view message;
  };
  // Pushing the rows lets their optionals and texts be moved into the table; a braced list of rows
  // would have to copy each one.
  const std::vector<Case> cases = [] {
    std::vector<Case> table;
    auto add = [&](std::string_view name,
                   AccountKind kind,
                   std::optional<std::string> editing,
                   AccountFormTexts texts,
                   std::string_view message) {
      table.push_back({name, kind, std::move(editing), std::move(texts), message});
    };
    // This form also lacks a user and a password and has a plain HTTP server, yet the name is
    // reported: blanks alone count as no name, and the name is checked first.
    add("a blank name before anything else",
        AccountKind::caldav,
        std::nullopt,
        form("   ", "", "", "http://x", ""),
        text::enter_display_name);
    // 257 characters is one more than the limit of 256, so the row sits right at the boundary.
    add("a display name longer than a person would type",
        AccountKind::caldav,
        std::nullopt,
        form(std::string(257, 'n'), "u", "", "http://x", "pw"),
        "the display name is longer than 256 characters");
    // 250 letters and the 13 characters of "@example.test" make 263, over the limit of 256, though
    // the part before the at sign alone would fit.
    add("an address longer than a person would type",
        AccountKind::mail,
        std::nullopt,
        form("A", std::string(250, 'a') + "@example.test", "", "", "pw"),
        "the email address is longer than 256 characters");
    add("a login name longer than a person would type",
        AccountKind::mail,
        std::nullopt,
        form("A", "a@example.test", std::string(257, 'l'), "", "pw"),
        "the login name is longer than 256 characters");
    // The prefix has 25 characters, so the URL is 2073 long against a limit of 2048. It is
    // otherwise well formed, which leaves its length as the reason for the refusal.
    add("a server URL longer than an address",
        AccountKind::webdav,
        std::nullopt,
        form("A", "u", "", "https://dav.example.test/" + std::string(2048, 'p'), "pw"),
        "the server URL is longer than 2048 characters");
    // The identity is a space and a no-break space (U+00A0). Getting the "enter" message rather
    // than the "invalid" one needs a blank test that knows more than ASCII white space.
    add("a blank address", AccountKind::mail, std::nullopt, form("A", " \u00a0", "", "", "pw"), text::enter_email);
    // The server is empty as well, so this row also shows that a missing user is reported before a
    // bad URL.
    add("a blank user", AccountKind::webdav, std::nullopt, form("A", "", "", "", "pw"), text::enter_username);
    // Trimming takes care of the outer blanks; the one between "a" and "b" remains and makes the
    // address invalid.
    add("a blank inside the address",
        AccountKind::mail,
        std::nullopt,
        form("A", " a b@example.test ", "", "", "pw"),
        text::invalid_email);
    add("an address without an at sign",
        AccountKind::mail,
        std::nullopt,
        form("A", "alice", "", "", "pw"),
        text::invalid_email);
    add("a URL without a scheme",
        AccountKind::caldav,
        std::nullopt,
        form("A", "u", "", "dav.example.test", "pw"),
        text::invalid_url);
    add("a web URL without a host",
        AccountKind::caldav,
        std::nullopt,
        form("A", "u", "", "https://", "pw"),
        text::invalid_url);
    // 70000 does not fit a 16-bit port number, whose largest value is 65535, so the whole URL is
    // refused instead of the port being cut down.
    add("a port beyond 65535",
        AccountKind::webdav,
        std::nullopt,
        form("A", "u", "", "https://dav.example.test:70000/", "pw"),
        text::invalid_url);
    // This URL has a scheme and a host, so it gets past the invalid_url cases above and is refused
    // for its missing encryption alone.
    add("a plain HTTP calendar",
        AccountKind::caldav,
        std::nullopt,
        form("A", "u", "", "http://dav.example.test", "pw"),
        text::https_only);
    // The local host gets no exception from the HTTPS rule, and the rule holds for Nextcloud as it
    // does for CalDAV.
    add("plain HTTP on the local host",
        AccountKind::nextcloud,
        std::nullopt,
        form("A", "u", "", "http://localhost:8080", "pw"),
        text::https_only);
    add("credentials in the URL",
        AccountKind::caldav,
        std::nullopt,
        form("A", "u", "", "https://u:p@dav.example.test", "pw"),
        text::credentials_in_url);
    // A user name without a password before the host is enough for the refusal; the row above has
    // both parts.
    add("a user name alone in the URL",
        AccountKind::webdav,
        std::nullopt,
        form("A", "u", "", "https://u@dav.example.test", "pw"),
        text::credentials_in_url);
    // A space and a tab count as no password. With no edited account there is no stored credential
    // to fall back on either.
    add("a new account without a password",
        AccountKind::mail,
        std::nullopt,
        form("A", "new@example.test", "", "", " \t"),
        text::enter_password);
    add("an address already configured in another case",
        AccountKind::mail,
        std::nullopt,
        form("A", "ALICE@example.test", "", "", "pw"),
        text::already_configured);
    // The edited id is not in the store. The password is empty too, but the missing account is
    // reported before the missing credential.
    add("an edited account that is gone",
        AccountKind::mail,
        "gone@example.test",
        form("A", "gone@example.test", "", "", ""),
        text::account_gone);
    // files-1 is stored as webdav while the form is checked as caldav. Its vault entry exists, so
    // the empty password is not what stops this edit.
    add("an edited account of another kind now",
        AccountKind::caldav,
        "files-1",
        form("A", "u", "", "https://dav.example.test", ""),
        text::kind_changed);
    // An empty password in an edit means "keep the stored one". This account is in the store but
    // has no vault entry, so there is nothing to keep.
    add("an edit without password or saved credential",
        AccountKind::mail,
        "bare@example.test",
        form("Bare", "bare@example.test", "", "", ""),
        text::no_saved_credential);
    return table;
  }();
  for (const auto& c : cases) {
    auto result = validate_account_form(c.kind, c.editing, std::nullopt, c.texts);
    // The error may be read only from a result without a value, so an accepted form ends the test
    // here, with the row's name. A wrong message is only noted, and the next rows still run.
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.message) << c.name;
  }
}

// The address check asks for an at sign and no blanks, not for full mail syntax. An address with
// two at signs is accepted and becomes the id unchanged.
TEST_F(AccountFormCheck, AnAddressWithTwoAtSignsPassesTheAddressCheck) {
  auto result =
      validate_account_form(AccountKind::mail, std::nullopt, std::nullopt, form("A", "a@b@example.test", "", "", "pw"));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->account.id, "a@b@example.test");
}

TEST_F(AccountFormCheck, ANewMailAccountIsLowerCasedAndFollowsItsDomain) {
  auto result = validate_account_form(
      AccountKind::mail, std::nullopt, std::nullopt, form(" Work ", "Alice@Example.ORG", "", "", "  secret  "));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->account.id, "alice@example.org");
  EXPECT_EQ(result->account.type_id, "email");
  EXPECT_EQ(result->account.display_name, "Work");
  // Comparing the dumped text fixes the order of the keys and shows that no further key, such as a
  // signature, is written for a new account.
  EXPECT_EQ(result->account.config.dump(),
            R"({"display_name":"Work","email":"Alice@Example.ORG","imap_host":"imap.example.org","imap_port":993,)"
            R"("imap_tls":true,"smtp_host":"smtp.example.org","smtp_port":465,"smtp_tls":true,)"
            R"("username":"Alice@Example.ORG"})");
  EXPECT_EQ(result->credential.view(), "secret");
}

// The id stays the old address although the email changes, so the account keeps its place in the
// store and its vault entry. The empty login takes the new address. Port 143, TLS off and the
// signature come from the stored account; the preset for new accounts would have given port 993
// with TLS.
TEST_F(AccountFormCheck, EditingMailChangesOnlyNameAddressAndLogin) {
  auto result = validate_account_form(
      AccountKind::mail, "alice@example.test", std::nullopt, form("Alice W", "alice.w@example.test", "", "", ""));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->account.id, "alice@example.test");
  EXPECT_EQ(result->account.config.dump(),
            R"({"display_name":"Alice W","email":"alice.w@example.test","imap_host":"mail.example.test",)"
            R"("imap_port":143,"imap_tls":false,"smtp_host":"out.example.test","smtp_port":587,"smtp_tls":false,)"
            R"("username":"alice.w@example.test","signature":"A."})");
  EXPECT_EQ(result->credential.view(), "stored-pw") << "an edit without a password keeps the stored one";
}

// The typed password wins over "files-pw" from the vault. The tint, which the form has no field
// for, is carried over from the stored account, and both slashes after "team" are cut.
TEST_F(AccountFormCheck, AnEditWithAPasswordTakesItAndKeepsTheRestOfTheAccount) {
  auto result = validate_account_form(AccountKind::webdav,
                                      "files-1",
                                      std::nullopt,
                                      form("Team", "bob", "", "https://dav.example.test/team//", "new-pw"));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->account.tint, 3);
  EXPECT_EQ(result->account.config.dump(),
            R"({"id":"files-1","label":"Team","base_url":"https://dav.example.test/team","username":"bob"})");
  EXPECT_EQ(result->credential.view(), "new-pw");
}

TEST_F(AccountFormCheck, NewDavAccountsGetDistinctIdsAndTrimmedUrls) {
  // The fixed 4 and the [89ab] are the version and variant digits of a random (version 4) UUID,
  // written in lower case after the kind's prefix.
  const std::regex uuid_id("caldav-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const auto texts = form("Cal", "bob", "", " https://dav.example.test/files/// ", "pw");
  auto first = validate_account_form(AccountKind::caldav, std::nullopt, std::nullopt, texts);
  auto second = validate_account_form(AccountKind::caldav, std::nullopt, std::nullopt, texts);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(std::regex_match(first->account.id, uuid_id)) << first->account.id;
  EXPECT_TRUE(std::regex_match(second->account.id, uuid_id)) << second->account.id;
  EXPECT_NE(first->account.id, second->account.id);
  EXPECT_EQ(first->account.config.dump(),
            R"({"display_name":"Cal","server_url":"https://dav.example.test/files","username":"bob"})");

  // Passing an id as the third argument keeps it instead of making a new one. The id is not taken
  // as a duplicate, because the earlier validations stored nothing.
  auto again = validate_account_form(AccountKind::caldav, std::nullopt, first->account.id, texts);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->account.id, first->account.id) << "a proposed id is kept";

  auto nextcloud = validate_account_form(
      AccountKind::nextcloud, std::nullopt, std::nullopt, form("Cloud", "bob", "", "HTTPS://cloud.example.test", "pw"));
  ASSERT_TRUE(nextcloud) << nextcloud.error();
  EXPECT_TRUE(nextcloud->account.id.starts_with("nextcloud-"));
  // A Nextcloud config repeats the account's id, unlike the CalDAV config above, so the two places
  // have to agree.
  EXPECT_EQ(nextcloud->account.config["id"], nextcloud->account.id);
}

// The form is valid and gets through all checks, so even an accepted account leaves both files
// byte for byte as SetUp wrote them. Storing the result is the caller's step.
TEST_F(AccountFormCheck, ValidatingWritesNothing) {
  const auto root = sandbox.config / "kavo";
  const auto before = kavo_test::read_file(accounts::account_store_path_in(root));
  const auto vault_before = kavo_test::read_file(accounts::vault::vault_path_in(root));
  ASSERT_TRUE(validate_account_form(
      AccountKind::mail, std::nullopt, std::nullopt, form("N", "new@example.test", "", "", "pw")));
  EXPECT_EQ(kavo_test::read_file(accounts::account_store_path_in(root)), before);
  EXPECT_EQ(kavo_test::read_file(accounts::vault::vault_path_in(root)), vault_before);
}

// Domains are matched without regard to case, so "GoogleMail.com" joins the Gmail group. A domain
// outside the groups gets "imap." and "smtp." put before its lower-cased form, as with
// "Example.Org".
TEST(MailServerPreset, EachProviderGroupHasItsHostsAndOtherDomainsTheirOwn) {
  struct Case {
    std::string_view email;
    std::string_view imap;
    std::string_view smtp;
  };
  const Case cases[] = {
      {"a@gmail.com", "imap.gmail.com", "smtp.gmail.com"},
      {"a@GoogleMail.com", "imap.gmail.com", "smtp.gmail.com"},
      {"a@outlook.com", "outlook.office365.com", "smtp-mail.outlook.com"},
      {"a@hotmail.com", "outlook.office365.com", "smtp-mail.outlook.com"},
      {"a@live.com", "outlook.office365.com", "smtp-mail.outlook.com"},
      {"a@yahoo.com", "imap.mail.yahoo.com", "smtp.mail.yahoo.com"},
      {"a@icloud.com", "imap.mail.me.com", "smtp.mail.me.com"},
      {"a@me.com", "imap.mail.me.com", "smtp.mail.me.com"},
      {"bob@Example.Org", "imap.example.org", "smtp.example.org"},
  };
  for (const auto& c : cases) {
    auto config = default_mail_settings("", std::string(c.email), "");
    // The host is set to a wrong value first, so a match below can only come from
    // mail_server_preset replacing it.
    config.imap_host = "old";
    mail_server_preset(config);
    EXPECT_EQ(config.imap_host, c.imap) << c.email;
    EXPECT_EQ(config.smtp_host, c.smtp) << c.email;
    EXPECT_EQ(config.imap_port, 993);
    EXPECT_EQ(config.smtp_port, 465);
    EXPECT_TRUE(config.imap_tls && config.smtp_tls);
  }
}

// An empty login takes the whole address in its typed case, and an empty name takes the part
// before the at sign.
TEST(MailServerPreset, FillsEmptyNamesAndLeavesAnAddressWithoutAtSign) {
  auto config = default_mail_settings("", "bob@Example.Org", "");
  mail_server_preset(config);
  EXPECT_EQ(config.username, "bob@Example.Org");
  EXPECT_EQ(config.display_name, "bob");

  // Names already given are left alone: "bobby" is not replaced by the address, nor "Bob" by
  // "bob".
  auto named = default_mail_settings("Bob", "bob@example.org", "bobby");
  mail_server_preset(named);
  EXPECT_EQ(named.username, "bobby");
  EXPECT_EQ(named.display_name, "Bob");

  // Without an at sign there is no domain to derive hosts from. Comparing the whole config shows
  // that the empty names are not filled in either.
  auto no_at = default_mail_settings("", "bob", "");
  mail_server_preset(no_at);
  EXPECT_EQ(no_at, default_mail_settings("", "bob", ""));
}

} // namespace
} // namespace settings::panes
