/*
 * Passes identity changes to the identity library together with the folder fixed at construction,
 * and returns its outcome, so an error keeps the library's own sentence for the page to show.
 */
#include "identity/identity_backend.hpp"

namespace settings {

namespace unix_identity = runtime_identity::unix;

IdentityChange SystemIdentityBackend::set_active_identity(std::string_view id) const {
  return unix_identity::set_active_identity(dir, id);
}

IdentityChange SystemIdentityBackend::remove_identity(std::string_view id) const {
  return unix_identity::remove_identity(dir, id);
}

IdentityChange SystemIdentityBackend::secure_identity(std::string_view id) const {
  if (auto secured = unix_identity::secure_identity(dir, id); !secured) {
    return std::unexpected(secured.error());
  }
  return {};
}

} // namespace settings
