#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {

std::vector<KindRow> users_rows() {
  return {
      {.name = "a user made administrator while the section is opened again",
       .section = SettingsSection::users,
       .asked = {"settings.user:sam", "set-admin"},
       .held = {"users.set_role"},
       .page = PageGoes::same_section_again,
       .answer = "succeeded: User account updated.",
       .system = {{"/users/groups/1/members", {"alex", "sam"}}}},
  };
}

} // namespace settings::operation_kinds
