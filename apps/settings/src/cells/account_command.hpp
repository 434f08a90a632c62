#pragma once
// `AccountCommand`: the value of the account-command cell, read and emptied
// by the External Accounts pane. The cell holds an optional command; none is
// the tag byte 0xff.

#include <cstdint>
#include <string>
#include <variant>

namespace settings::account_command {

// Open the add form for an account kind: 0 mail, 1 CalDAV, 2 WebDAV, 3 Nextcloud.
struct Add {
  std::uint8_t kind = 0;
  friend bool operator==(const Add&, const Add&) = default;
};
struct Edit {
  std::string id;
  friend bool operator==(const Edit&, const Edit&) = default;
};
struct Reauthenticate {
  std::string id;
  friend bool operator==(const Reauthenticate&, const Reauthenticate&) = default;
};
// The submits carry the number of the record they answer; 0 for none.
struct SubmitForm {
  std::uint64_t record = 0;
  friend bool operator==(const SubmitForm&, const SubmitForm&) = default;
};
struct CancelForm {
  friend bool operator==(const CancelForm&, const CancelForm&) = default;
};
struct SubmitReauthentication {
  std::uint64_t record = 0;
  friend bool operator==(const SubmitReauthentication&, const SubmitReauthentication&) = default;
};
struct CancelReauthentication {
  friend bool operator==(const CancelReauthentication&, const CancelReauthentication&) = default;
};

} // namespace settings::account_command

namespace settings {

struct AccountCommand {
  // The variants in tag order (0 to 6).
  std::variant<account_command::Add,
               account_command::Edit,
               account_command::Reauthenticate,
               account_command::SubmitForm,
               account_command::CancelForm,
               account_command::SubmitReauthentication,
               account_command::CancelReauthentication>
      value;

  std::uint8_t tag() const { return static_cast<std::uint8_t>(value.index()); }

  friend bool operator==(const AccountCommand&, const AccountCommand&) = default;
};

} // namespace settings
