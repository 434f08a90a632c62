#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {
namespace {

constexpr std::string_view stored_accounts = R"({"accounts":[
  {"id":"m1","type_id":"email","display_name":"Work mail","config":{"display_name":"Work mail",
   "email":"alice@example.test","imap_host":"imap.example.test","imap_port":993,"imap_tls":true,
   "smtp_host":"smtp.example.test","smtp_port":465,"smtp_tls":true,"username":"alice"}},
  {"id":"w1","type_id":"webdav","display_name":"Files","config":{"id":"w1","label":"Files",
   "base_url":"https://dav.example.test/files/","username":"alice"}}
]})";

} // namespace

std::vector<KindRow> accounts_rows() {
  return {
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
  };
}

} // namespace settings::operation_kinds
