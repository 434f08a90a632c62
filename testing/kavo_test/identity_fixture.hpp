/*
 * Builds an identity root on disk and a matching fleet in memory, with keys derived from fixed
 * one-byte values so that tests can recreate them. The constructor stores the identity and device
 * key, then issues three certificates. The fleet reaches its file only through write(), so a test
 * can add certificates first.
 */
#pragma once
// A signing identity, this device's key and a fleet of three devices written
// by the identity library's own helpers into a temporary identity root.

#include <kavo_test/temp_dir.hpp>
#include <kavo_user_identity/ed25519.hpp>
#include <kavo_user_identity/fleet.hpp>
#include <runtime_identity/unix.hpp>

#include <stdexcept>
#include <string>

namespace kavo_test {

// The bytes count up from value, wrapping past 255: 10 gives 10, 11, up to 41. Different values
// differ in the first byte, so their seeds never coincide.
inline std::array<std::uint8_t, 32> test_seed(std::uint8_t value) {
  std::array<std::uint8_t, 32> seed{};
  for (std::size_t i = 0; i < seed.size(); ++i) {
    seed[i] = static_cast<std::uint8_t>(value + i);
  }
  return seed;
}

inline kavo_user_identity::Key test_key(std::uint8_t value) {
  return *kavo_user_identity::ed25519::public_key_of(test_seed(value));
}

class IdentityFixture {
public:
  static constexpr std::uint8_t user = 1;
  static constexpr std::uint8_t this_device = 10;
  static constexpr std::uint8_t laptop = 11;
  static constexpr std::uint8_t server = 12;

  IdentityFixture() : root_env(runtime_identity::unix::identity_root_variable, dir.path().string()) {
    check(runtime_identity::unix::add_identity(identities(), id, "Personal", test_seed(user), true));
    // Uses the same seed as the first certificate below, so the stored key and that certificate
    // belong together.
    check(kavo_user_identity::persist::write_device_key(dir.path() / "device-private" / "keypair.bin",
                                                        test_seed(this_device)));
    fleet.identity_id = id;
    add_cert(this_device, "Desk", {true, true, false, false});
    add_cert(laptop, "Laptop", {true, false, false, false});
    add_cert(server, "Home server", {true, true, true, true});
  }

  std::filesystem::path identities() const { return dir.path() / "identities"; }
  std::filesystem::path fleet_file() const { return identities() / "fleets" / (id + ".json"); }

  void add_cert(std::uint8_t device, const std::string& label, kavo_user_identity::DeviceCapabilities capabilities) {
    fleet.certificates.push_back(check(kavo_user_identity::cert::issue_device_cert(
        test_seed(user), test_key(device), label, capabilities, 1'000, std::nullopt)));
  }

  // The fleet in its writing form.
  std::string text() const { return check(kavo_user_identity::fleet_text(fleet)); }
  void write() const { write_file(fleet_file(), text()); }

  // Declared before root_env, whose initializer reads its path; members are initialized in
  // declaration order.
  TempDir dir;
  std::string id = "personal";
  kavo_user_identity::StoredFleet fleet;

private:
  template <class T> static T check(std::expected<T, std::string> value) {
    if (!value) {
      throw std::runtime_error(value.error());
    }
    return std::move(*value);
  }
  // Overload resolution prefers this non-template for a void result, which has no value for the
  // template to move out.
  static void check(std::expected<void, std::string> value) {
    if (!value) {
      throw std::runtime_error(value.error());
    }
  }

  ScopedEnv root_env;
};

} // namespace kavo_test
