#pragma once
// The changes the Users page makes to the signed-in user's signing
// identities. Each takes an identity id and returns success or the error
// sentence the page shows unchanged.

#include <runtime_identity/unix.hpp>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace settings {

using IdentityChange = std::expected<void, std::string>;

class IdentityBackend {
public:
  virtual ~IdentityBackend() = default;
  virtual IdentityChange set_active_identity(std::string_view id) const = 0;
  virtual IdentityChange remove_identity(std::string_view id) const = 0;
  virtual IdentityChange secure_identity(std::string_view id) const = 0;
};

// The identity library over the folder found when the page opened.
class SystemIdentityBackend final : public IdentityBackend {
public:
  explicit SystemIdentityBackend(std::filesystem::path dir) : dir(std::move(dir)) {}
  IdentityChange set_active_identity(std::string_view id) const override;
  IdentityChange remove_identity(std::string_view id) const override;
  IdentityChange secure_identity(std::string_view id) const override;

private:
  std::filesystem::path dir;
};

} // namespace settings
