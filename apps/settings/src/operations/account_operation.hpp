/*
 * Models each account request as a small struct and joins them in a std::variant, so a value holds
 * exactly one request with just that request's fields. Each struct's static info is built from its
 * own name and its field names in declaration order, while EnumInfo names the variant as a whole.
 * The shared operator== is pulled into the structs' namespace, where argument-dependent lookup
 * finds it when two variants are compared.
 */
#pragma once
// `AccountOperation`: external accounts: served by the application itself, outside the device-local runner.

#include "operations/operation_model.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace settings::account_operation {

inline constexpr std::string_view kind = "settings.account-operation";

struct Add {
  static constexpr auto info = variant_info("Add", "kind");
  // Inside Add this member hides the namespace constant of the same name, which has to be written
  // account_operation::kind here.
  std::string kind;
};
struct Open {
  static constexpr auto info = variant_info("Open", "id");
  std::string id;
};
struct Edit {
  static constexpr auto info = variant_info("Edit", "id");
  std::string id;
};
struct Reauthenticate {
  static constexpr auto info = variant_info("Reauthenticate", "id");
  std::string id;
};
// Unlike Open or Edit this carries no id, so the value alone does not tell which account the form
// belongs to.
struct SubmitForm {
  static constexpr auto info = variant_info("SubmitForm");
};
struct CancelForm {
  static constexpr auto info = variant_info("CancelForm");
};
struct SubmitReauthentication {
  static constexpr auto info = variant_info("SubmitReauthentication");
};
struct CancelReauthentication {
  static constexpr auto info = variant_info("CancelReauthentication");
};
struct Test {
  static constexpr auto info = variant_info("Test", "id");
  std::string id;
};
struct Remove {
  static constexpr auto info = variant_info("Remove", "id");
  std::string id;
};

using operation_detail::operator==;

} // namespace settings::account_operation

namespace settings {

using AccountOperation = std::variant<account_operation::Add,
                                      account_operation::Open,
                                      account_operation::Edit,
                                      account_operation::Reauthenticate,
                                      account_operation::SubmitForm,
                                      account_operation::CancelForm,
                                      account_operation::SubmitReauthentication,
                                      account_operation::CancelReauthentication,
                                      account_operation::Test,
                                      account_operation::Remove>;

template <> struct EnumInfo<AccountOperation> { static constexpr std::string_view name = "AccountOperation"; };

} // namespace settings
