/*
 * Opens the OpenSSL libraries at run time and fills the Crypto and Tls tables with their entry
 * points. A load opens the file, resolves the entry points and yields either the filled table or
 * an error text. The shared tables are loaded on first request and kept, a failed load included.
 */
#include <openssl_library/openssl_library.hpp>

#include <openssl/opensslv.h>

#include <dynamic_library/dynamic_library.hpp>

namespace openssl_library {
namespace {

std::string versioned(const char* stem) {
  // The major version comes from the OpenSSL headers used for the build, so the library opened
  // matches the declarations: with major 3, "libssl" becomes "libssl.so.3".
  return std::string(stem) + ".so." + std::to_string(OPENSSL_VERSION_MAJOR);
}

template <class Library> using Finder = bool (*)(void*, Library&, std::string&);

template <class Library> std::expected<Library, std::string> load(const std::string& file, Finder<Library> find_all) {
  auto handle = dynamic_library::open(file);
  if (!handle) {
    return std::unexpected(handle.error());
  }
  Library library;
  std::string missing;
  if (!find_all(*handle, library, missing)) {
    return std::unexpected(dynamic_library::incomplete(*handle, file, missing));
  }
  return library;
}

// Each use starts with &&, so the list of entry points chains onto a leading `true` and stops at
// the first one not found. It relies on parameters named handle, library and missing.
#define KAVO_OPENSSL_FIND(name, member) &&dynamic_library::find(handle, #name, library.member, missing)

bool find_crypto(void* handle, Crypto& library, std::string& missing) {
  return true KAVO_OPENSSL_CRYPTO_ENTRY_POINTS(KAVO_OPENSSL_FIND);
}

bool find_tls(void* handle, Tls& library, std::string& missing) {
  return true KAVO_OPENSSL_TLS_ENTRY_POINTS(KAVO_OPENSSL_FIND);
}

#undef KAVO_OPENSSL_FIND

} // namespace

// The upper bound is tried only after the lower one was accepted, so a false result can leave the
// new lower bound in place.
bool Tls::set_protocol_range(SSL_CTX* context, int lowest, int highest) const {
  return context_ctrl(context, SSL_CTRL_SET_MIN_PROTO_VERSION, lowest, nullptr) == 1 &&
         context_ctrl(context, SSL_CTRL_SET_MAX_PROTO_VERSION, highest, nullptr) == 1;
}

bool Tls::set_server_name(SSL* connection, const char* name) const {
  return connection_ctrl(
             connection, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(name)) == 1;
}

std::string crypto_file() {
  return versioned("libcrypto");
}

std::string tls_file() {
  return versioned("libssl");
}

std::expected<Crypto, std::string> load_crypto(const std::string& file) {
  auto library = load<Crypto>(file, find_crypto);
  // Nothing shows OpenSSL's error texts, and loading them costs a third of a
  // MiB of memory.
  if (library && library->init(OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS, nullptr) != 1) {
    return std::unexpected(file + " could not be initialised");
  }
  return library;
}

std::expected<Tls, std::string> load_tls(const std::string& file) {
  return load<Tls>(file, find_tls);
}

std::expected<const Crypto*, std::string> crypto() {
  // Callers racing for the first use wait for this one initialisation. A failure is stored too, so
  // later calls report it again without another attempt.
  static const std::expected<Crypto, std::string> loaded = load_crypto(crypto_file());
  return dynamic_library::held(loaded);
}

std::expected<const Tls*, std::string> tls() {
  static const std::expected<Tls, std::string> loaded = load_tls(tls_file());
  return dynamic_library::held(loaded);
}

} // namespace openssl_library
