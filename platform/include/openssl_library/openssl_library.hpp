/*
 * Turns two lists of OpenSSL functions into two tables of typed function pointers, so that callers
 * reach libcrypto and libssl through fields instead of linked symbols. Each list is a macro that
 * applies its argument X to pairs of names; the structs apply it to declare their fields. The file
 * name functions give what the load functions take, and these return a table by value or an error
 * text. Ordinary callers use the two accessors at the end, which hand out pointers to tables
 * shared by the process. TLS work needs both tables, since certificate stores, BIOs and the error
 * queue belong to libcrypto.
 */
#pragma once
// OpenSSL, opened the first time something is signed, sealed, hashed or
// spoken over TLS rather than when the program starts: mapping and
// relocating libcrypto and libssl cost the first frame several milliseconds
// and most pages never serve it.

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <expected>
#include <string>

namespace openssl_library {

// Every entry point the program calls, as (OpenSSL's name, member name).
#define KAVO_OPENSSL_CRYPTO_ENTRY_POINTS(X)                                                                            \
  X(ERR_clear_error, clear_error)                                                                                      \
  X(ERR_peek_last_error, peek_last_error)                                                                              \
  X(RAND_bytes, random_bytes)                                                                                          \
  X(EVP_sha256, sha256)                                                                                                \
  X(EVP_aes_256_gcm, aes_256_gcm)                                                                                      \
  X(EVP_Digest, digest)                                                                                                \
  X(EVP_MD_CTX_new, md_context_new)                                                                                    \
  X(EVP_MD_CTX_free, md_context_free)                                                                                  \
  X(EVP_PKEY_new_raw_private_key, raw_private_key)                                                                     \
  X(EVP_PKEY_new_raw_public_key, raw_public_key)                                                                       \
  X(EVP_PKEY_get_raw_public_key, get_raw_public_key)                                                                   \
  X(EVP_PKEY_free, key_free)                                                                                           \
  X(EVP_DigestSignInit, digest_sign_init)                                                                              \
  X(EVP_DigestSign, digest_sign)                                                                                       \
  X(EVP_DigestVerifyInit, digest_verify_init)                                                                          \
  X(EVP_DigestVerify, digest_verify)                                                                                   \
  X(EVP_CIPHER_CTX_new, cipher_context_new)                                                                            \
  X(EVP_CIPHER_CTX_free, cipher_context_free)                                                                          \
  X(EVP_CIPHER_CTX_ctrl, cipher_context_ctrl)                                                                          \
  X(EVP_EncryptInit_ex, encrypt_init)                                                                                  \
  X(EVP_EncryptUpdate, encrypt_update)                                                                                 \
  X(EVP_EncryptFinal_ex, encrypt_final)                                                                                \
  X(EVP_DecryptInit_ex, decrypt_init)                                                                                  \
  X(EVP_DecryptUpdate, decrypt_update)                                                                                 \
  X(EVP_DecryptFinal_ex, decrypt_final)                                                                                \
  X(EVP_EncodeBlock, encode_base64)                                                                                    \
  X(EVP_DecodeBlock, decode_base64)                                                                                    \
  X(PKCS5_PBKDF2_HMAC, pbkdf2_hmac)                                                                                    \
  X(X509_STORE_new, store_new)                                                                                         \
  X(X509_STORE_add_cert, store_add_certificate)                                                                        \
  X(d2i_X509, certificate_from_der)                                                                                    \
  X(X509_free, certificate_free)                                                                                       \
  X(X509_VERIFY_PARAM_set_hostflags, verify_set_host_flags)                                                            \
  X(X509_VERIFY_PARAM_set1_host, verify_set_host)                                                                      \
  X(X509_VERIFY_PARAM_set1_ip_asc, verify_set_ip)                                                                      \
  X(BIO_get_data, bio_get_data)                                                                                        \
  X(BIO_set_data, bio_set_data)                                                                                        \
  X(BIO_set_init, bio_set_init)                                                                                        \
  X(BIO_set_flags, bio_set_flags)                                                                                      \
  X(BIO_clear_flags, bio_clear_flags)                                                                                  \
  X(BIO_test_flags, bio_test_flags)                                                                                    \
  X(BIO_new, bio_new)                                                                                                  \
  X(BIO_free, bio_free)                                                                                                \
  X(BIO_get_new_index, bio_new_index)                                                                                  \
  X(BIO_meth_new, bio_method_new)                                                                                      \
  X(BIO_meth_set_write, bio_method_set_write)                                                                          \
  X(BIO_meth_set_read, bio_method_set_read)                                                                            \
  X(BIO_meth_set_ctrl, bio_method_set_ctrl)                                                                            \
  X(BIO_meth_set_create, bio_method_set_create)                                                                        \
  X(OPENSSL_init_crypto, init)

// An entry must name a real function, because its address type is taken: a function-like macro
// such as SSL_CTX_set_min_proto_version would not compile here. That is why the general
// SSL_CTX_ctrl and SSL_ctrl are listed, which such macros expand to. The member name must be
// unique within this list and differ from the methods of Tls, as all of them share one struct.
// Every line but the last needs its trailing backslash, or the list ends early.
#define KAVO_OPENSSL_TLS_ENTRY_POINTS(X)                                                                               \
  X(TLS_client_method, client_method)                                                                                  \
  X(SSL_CTX_new, context_new)                                                                                          \
  X(SSL_CTX_free, context_free)                                                                                        \
  X(SSL_CTX_ctrl, context_ctrl)                                                                                        \
  X(SSL_CTX_set_cert_store, context_set_certificate_store)                                                             \
  X(SSL_CTX_set_verify, context_set_verify)                                                                            \
  X(SSL_CTX_set_options, context_set_options)                                                                          \
  X(SSL_CTX_get0_param, context_verify_parameters)                                                                     \
  X(SSL_new, connection_new)                                                                                           \
  X(SSL_free, connection_free)                                                                                         \
  X(SSL_ctrl, connection_ctrl)                                                                                         \
  X(SSL_get0_param, connection_verify_parameters)                                                                      \
  X(SSL_set_bio, set_bio)                                                                                              \
  X(SSL_set_connect_state, set_connect_state)                                                                          \
  X(SSL_read_ex, read)                                                                                                 \
  X(SSL_write_ex, write)                                                                                               \
  X(SSL_get_error, get_error)                                                                                          \
  X(SSL_is_init_finished, handshake_finished)

// Declares one field per entry: X(SSL_new, connection_new) becomes `decltype(&::SSL_new)
// connection_new = nullptr;`, a pointer taking an SSL_CTX* and returning an SSL*. The operand of
// decltype is not evaluated, so naming the function here creates no link dependency on the
// library. The leading :: looks the name up in the global namespace, where OpenSSL declares it. A
// table that was only default-constructed holds null pointers, and calling through one is
// undefined behaviour.
#define KAVO_OPENSSL_MEMBER(name, member) decltype(&::name) member = nullptr;

// libcrypto's entry points, with OpenSSL's own signatures.
struct Crypto {
  // Fields follow the order of the list and are called like functions: `sha256()` returns the
  // algorithm descriptor, which is then passed to `digest` or `digest_sign_init`; it does not hash
  // anything itself. Objects made through this table are released through it too, for example
  // `md_context_new` with `md_context_free`.
  KAVO_OPENSSL_CRYPTO_ENTRY_POINTS(KAVO_OPENSSL_MEMBER)
};

// libssl's.
struct Tls {
  // Several of these calls move or lend objects between the tables.
  // `context_set_certificate_store` takes over the store made by Crypto's `store_new`, and
  // `set_bio` takes over the BIOs, so the caller must not free them afterwards. The two
  // `verify_parameters` fields return pointers that still belong to the context or connection;
  // Crypto's `verify_set_host` and `verify_set_ip` work on them.
  KAVO_OPENSSL_TLS_ENTRY_POINTS(KAVO_OPENSSL_MEMBER)

  // What OpenSSL's macros of the same names do.
  bool set_protocol_range(SSL_CTX* context, int lowest, int highest) const;
  // The name travels in the client's first handshake message, so it has to be set before the
  // handshake starts. It only tells the server which host is wanted; checking the certificate
  // against that host is set up separately, through the connection's verify parameters. The
  // protocol range above belongs to the context instead, and a connection takes it over when
  // `connection_new` creates it.
  bool set_server_name(SSL* connection, const char* name) const;
};

#undef KAVO_OPENSSL_MEMBER

// The names the dynamic loader knows the libraries by: those of the OpenSSL
// whose headers the program was built with.
std::string crypto_file();
// The version has to match the headers because a lookup by symbol name does not check signatures:
// a function whose parameters differ would still be found and then be called wrongly. Both names
// must also lead to the same OpenSSL, since objects from one library are passed to the other.
std::string tls_file();

// Opens `file` and finds every entry point in it; the library then stays
// loaded for the life of the process. An error says which file failed and
// why.
std::expected<Crypto, std::string> load_crypto(const std::string& file);
// The caller gets its own copy of the table. Copies may be kept freely, because the pointers stay
// valid as long as the library is loaded. On failure the result holds only the error text, so a
// partly filled table never reaches the caller.
std::expected<Tls, std::string> load_tls(const std::string& file);

// The process's libraries, loaded by the first call from any thread; one
// that cannot be loaded gives the same error every time.
std::expected<const Crypto*, std::string> crypto();
// Check the result before dereferencing it, as a failed load leaves no pointer inside. The table
// is shared and const: callers neither change nor delete it. Because a failure is remembered,
// calling again is no way to retry within the same process.
std::expected<const Tls*, std::string> tls();

} // namespace openssl_library
