#include <curl_library/curl_library.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(CurlLibrary, AFileThatIsNotLibcurlGivesAnErrorNamingItAndWhy) {
  kavo_test::TempDir dir;
  kavo_test::write_file(dir / "libcurl.so.4", "not a shared object\n");
  struct Case {
    std::string name;
    std::string file;
    std::string why; // the loader's own words are not ours to test
  };
  const std::vector<Case> cases = {
      {"a library that is not installed", (dir / "missing" / "libcurl.so.4").string(), ""},
      {"a file that is no library", (dir / "libcurl.so.4").string(), ""},
      {"a library without libcurl's entry points", "libc.so.6", "it has no curl_global_init"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = curl_library::load(c.file);
    ASSERT_FALSE(loaded.has_value());
    const std::string named = "could not load " + c.file + ": ";
    EXPECT_TRUE(loaded.error().starts_with(named)) << loaded.error();
    EXPECT_GT(loaded.error().size(), named.size()) << "no reason given";
    EXPECT_NE(loaded.error().find(c.why), std::string::npos) << loaded.error();
  }
}

TEST(CurlLibrary, TheProcessLibraryLoadsOnceAndParsesAUrl) {
  auto first = curl_library::library();
  ASSERT_TRUE(first.has_value()) << first.error();
  auto second = curl_library::library();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*first, *second);

  const curl_library::Library& curl = **first;
  std::unique_ptr<CURLU, decltype(curl.url_cleanup)> url(curl.url(), curl.url_cleanup);
  ASSERT_NE(url, nullptr);
  ASSERT_EQ(curl.url_set(url.get(), CURLUPART_URL, "https://dav.example.test:8443/files/", 0), CURLUE_OK);
  char* host = nullptr;
  ASSERT_EQ(curl.url_get(url.get(), CURLUPART_HOST, &host, 0), CURLUE_OK);
  EXPECT_STREQ(host, "dav.example.test");
  curl.free(host);
}

} // namespace
