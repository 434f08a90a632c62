#pragma once
// A password or passphrase that is wiped from memory when it is dropped, moved
// from or wiped by hand. A moved std::string can leave its characters in the
// source's small-string storage, so a move here copies and wipes the source.

#include <string.h> // explicit_bzero

#include <span>
#include <string>
#include <string_view>

namespace secrets {

class SecretText {
public:
  SecretText() = default;
  explicit SecretText(std::string_view value) { text.assign(value); }
  // Takes the text of `value` and wipes `value`.
  static SecretText take(std::string&& value) {
    SecretText taken(value);
    wipe_string(value);
    return taken;
  }

  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  SecretText(SecretText&& other) noexcept {
    text.assign(other.text);
    other.wipe();
  }
  SecretText& operator=(SecretText&& other) noexcept {
    if (this != &other) {
      wipe();
      text.assign(other.text);
      other.wipe();
    }
    return *this;
  }
  ~SecretText() { wipe(); }

  std::string_view view() const { return text; }
  bool empty() const { return text.empty(); }
  // Zero bytes over the whole storage, then empty.
  void wipe() { wipe_string(text); }
  // The storage behind the text, including its unused capacity.
  std::span<const char> storage() const { return {text.data(), text.capacity()}; }

  static void wipe_string(std::string& value) {
    if (value.capacity() > 0) {
      explicit_bzero(value.data(), value.capacity());
    }
    value.clear();
  }

private:
  std::string text;
};

} // namespace secrets
