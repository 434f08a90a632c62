/*
 * Gives the external accounts section's rows to the table that the parameterized test runs case by
 * case. Rows that only open a form or an account hold no service and expect an empty message;
 * removals hold the account store's save, so the page goes while that save waits; connection
 * checks get a scripted result in place of a server's. Rows about an existing account first write
 * one shared account list and name an id from it.
 */
#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {
namespace {

// The runner writes this text as it stands, line breaks included, so its first line is exactly
// {"accounts":[ and two of the form rows look for that whole line afterwards. The ids m1 and w1
// also appear in settings.account:m1, settings.account:w1 and the vault secrets, so they must
// change together. The table test writes the files of all rows into one folder, where the last
// text for a path wins; sharing one list keeps both accounts there.
constexpr std::string_view stored_accounts = R"({"accounts":[
  {"id":"m1","type_id":"email","display_name":"Work mail","config":{"display_name":"Work mail",
   "email":"alice@example.test","imap_host":"imap.example.test","imap_port":993,"imap_tls":true,
   "smtp_host":"smtp.example.test","smtp_port":465,"smtp_tls":true,"username":"alice"}},
  {"id":"w1","type_id":"webdav","display_name":"Files","config":{"id":"w1","label":"Files",
   "base_url":"https://dav.example.test/files/","username":"alice"}}
]})";

} // namespace

// Answers are compared whole, so "completed: " with its trailing space demands an empty message.
// Where .page is left out, another section shows, that being the default. The refused removal
// names the same operation in .held and in its faults: the save waits, then fails, and the reason
// ends the answer. A leading ! in .probed is cut off and the rest returned as an error, so
// "!server rejected the saved credential" is answered as "failed: server rejected the saved
// credential".
std::vector<KindRow> accounts_rows() {
  const std::string accounts = "settings.section:external_accounts";
  // Adding opens the account form on the page; nothing is checked or stored
  // until the form is saved, so it is answered at once, holding nothing.
  return {
      {.name = "the mail account form opened while another section shows",
       .section = SettingsSection::external_accounts,
       .asked = {accounts, "add-mail"},
       .answer = "completed: ",
       .written = {{"kavo/accounts/accounts.json", std::string(stored_accounts)}},
       .files = {{"kavo/accounts/accounts.json", R"({"accounts":[)"}}},
      {.name = "the calendar account form opened while the section is opened again",
       .section = SettingsSection::external_accounts,
       .asked = {accounts, "add-caldav"},
       .page = PageGoes::same_section_again,
       .answer = "completed: ",
       .written = {{"kavo/accounts/accounts.json", std::string(stored_accounts)}},
       .files = {{"kavo/accounts/accounts.json", R"({"accounts":[)"}}},
      {.name = "the WebDAV account form opened while the page is built anew",
       .section = SettingsSection::external_accounts,
       .asked = {accounts, "add-webdav"},
       .page = PageGoes::rebuilt,
       .answer = "completed: "},
      {.name = "the Nextcloud account form opened while another section shows",
       .section = SettingsSection::external_accounts,
       .asked = {accounts, "add-nextcloud"},
       .answer = "completed: "},
      // Opening an account, its details or its sign-in form changes nothing
      // stored; the form is the page's and goes with it.
      {.name = "an account opened while the section is opened again",
       .section = SettingsSection::external_accounts,
       .asked = {"settings.account:m1", "open"},
       .page = PageGoes::same_section_again,
       .answer = "completed: ",
       .written = {{"kavo/accounts/accounts.json", std::string(stored_accounts)}}},
      {.name = "an account's details form opened while the page is built anew",
       .section = SettingsSection::external_accounts,
       .asked = {"settings.account:w1", "edit"},
       .page = PageGoes::rebuilt,
       .answer = "completed: ",
       .written = {{"kavo/accounts/accounts.json", std::string(stored_accounts)}}},
      {.name = "an account's sign-in form opened while the section is opened again",
       .section = SettingsSection::external_accounts,
       .asked = {"settings.account:w1", "reauthenticate"},
       .page = PageGoes::same_section_again,
       .answer = "completed: ",
       .written = {{"kavo/accounts/accounts.json", std::string(stored_accounts)}}},
      {.name = "an account removed by an agent while another section shows",
       .section = SettingsSection::external_accounts,
       .asked = {"settings.account:m1", "remove"},
       .held = {"accounts.store.save"},
       .answer = "succeeded: ",
       .written = {{"kavo/accounts/accounts.json", std::string(stored_accounts)}}},
      {.name = "an account removal the store refuses while the section is opened again",
       .section = SettingsSection::external_accounts,
       .asked = {"settings.account:w1", "remove"},
       .held = {"accounts.store.save"},
       .page = PageGoes::same_section_again,
       .device = {{"faults", {{"accounts.store.save", "the disk is full"}}}},
       .answer = "failed: could not remove account metadata: the disk is full",
       .written = {{"kavo/accounts/accounts.json", std::string(stored_accounts)}}},
      {.name = "an account's connection check while another section shows",
       .section = SettingsSection::external_accounts,
       .asked = {"settings.account:m1", "test"},
       .answer = "succeeded: IMAP sign-in succeeded",
       .written = {{"kavo/accounts/accounts.json", std::string(stored_accounts)}},
       .secrets = {{"m1", "secret"}},
       .probed = "IMAP sign-in succeeded"},
      {.name = "an account's connection check the server refuses while another section shows",
       .section = SettingsSection::external_accounts,
       .asked = {"settings.account:w1", "test"},
       .answer = "failed: server rejected the saved credential",
       .written = {{"kavo/accounts/accounts.json", std::string(stored_accounts)}},
       .secrets = {{"w1", "secret"}},
       .probed = "!server rejected the saved credential"},
  };
}

} // namespace settings::operation_kinds
