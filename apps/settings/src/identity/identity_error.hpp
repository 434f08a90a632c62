#pragma once
// The error of the identity and fleet operations: callers show the text; the
// kind tells a missing fleet from a broken one.

#include <expected>
#include <string>

namespace settings {

enum class IdentityErrorKind { not_found, permission_denied, invalid_data, other };

struct IdentityError {
  IdentityErrorKind kind = IdentityErrorKind::other;
  std::string text;

  const std::string& display() const { return text; }
};

template <class T> using IdentityResult = std::expected<T, IdentityError>;

inline std::unexpected<IdentityError> identity_error(IdentityErrorKind kind, std::string text) {
  return std::unexpected(IdentityError{kind, std::move(text)});
}

} // namespace settings
