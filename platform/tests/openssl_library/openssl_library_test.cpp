/*
 * Exercises the loading of OpenSSL's two libraries at run time. The first test drives load_crypto
 * and load_tls with files that cannot serve and checks the error texts. The second takes the
 * process's own libraries from crypto() and tls() and calls through them, hashing a short text and
 * building a TLS connection object without any network traffic.
 */
#include <openssl_library/openssl_library.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

TEST(OpensslLibrary, AFileThatIsNotOpensslGivesAnErrorNamingItAndWhy) {
  kavo_test::TempDir dir;
  kavo_test::write_file(dir / "libcrypto.so.3", "not a shared object\n");
  struct Case {
    std::string name;
    std::string file;
    std::string why; // the loader's own words are not ours to test
  };
  // The rows fail at different stages: no file, a file that is not a shared object, and a real
  // library that lacks the wanted symbol. Only the last has a fixed reason. An empty why is found
  // in any string, so for the other two the size check is what demands a reason after the prefix.
  const std::vector<Case> cases = {
      {"a library that is not installed", (dir / "missing" / "libcrypto.so.3").string(), ""},
      {"a file that is no library", (dir / "libcrypto.so.3").string(), ""},
      {"a library without OpenSSL's entry points", "libc.so.6", "it has no ERR_clear_error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = openssl_library::load_crypto(c.file);
    ASSERT_FALSE(loaded.has_value());
    const std::string named = "could not load " + c.file + ": ";
    EXPECT_TRUE(loaded.error().starts_with(named)) << loaded.error();
    EXPECT_GT(loaded.error().size(), named.size()) << "no reason given";
    EXPECT_NE(loaded.error().find(c.why), std::string::npos) << loaded.error();
  }
  auto tls = openssl_library::load_tls("libc.so.6");
  ASSERT_FALSE(tls.has_value());
  EXPECT_NE(tls.error().find("it has no TLS_client_method"), std::string::npos) << tls.error();
}

TEST(OpensslLibrary, TheProcessLibrariesLoadOnceAndWork) {
  auto crypto = openssl_library::crypto();
  ASSERT_TRUE(crypto.has_value()) << crypto.error();
  auto again = openssl_library::crypto();
  ASSERT_TRUE(again.has_value());
  // Equal handles show that the second call gave back the first result instead of loading again.
  EXPECT_EQ(*crypto, *again);

  // SHA-256 of "abc", the standard's own example.
  const std::string text = "abc";
  // A SHA-256 digest is 32 bytes long. The call below is given no buffer size, so the array must
  // be large enough beforehand.
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  ASSERT_EQ((*crypto)->digest(text.data(), text.size(), digest.data(), &length, (*crypto)->sha256(), nullptr), 1);
  EXPECT_EQ(length, 32u);
  EXPECT_EQ(digest[0], 0xba);
  EXPECT_EQ(digest[31], 0xad);

  auto tls = openssl_library::tls();
  ASSERT_TRUE(tls.has_value()) << tls.error();
  SSL_CTX* context = (*tls)->context_new((*tls)->client_method());
  ASSERT_NE(context, nullptr);
  // The range goes on the context before the connection is made, because in OpenSSL a new
  // connection takes its settings from its context.
  EXPECT_TRUE((*tls)->set_protocol_range(context, TLS1_2_VERSION, TLS1_3_VERSION));
  SSL* connection = (*tls)->connection_new(context);
  ASSERT_NE(connection, nullptr);
  EXPECT_TRUE((*tls)->set_server_name(connection, "mail.example.org"));
  (*tls)->connection_free(connection);
  (*tls)->context_free(context);
}

} // namespace
