/*
 * Checks loading ICU at run time and the text functions built on it. A failed load comes back as
 * an error text, and the process-wide library can be requested repeatedly. Case mapping and the
 * white space test run over tables mixing ASCII, other scripts and invalid input.
 */
#include <icu_library/icu_library.hpp>
#include <icu_library/icu_text.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(IcuLibrary, AFileThatIsNotIcuGivesAnErrorNamingItAndWhy) {
  kavo_test::TempDir dir;
  // The name is right and the file exists, so here the content has to cause the failure, not
  // absence as in the first case.
  kavo_test::write_file(dir / "libicuuc.so", "not a shared object\n");
  struct Case {
    std::string name;
    std::string file;
    std::string why; // the loader's own words are not ours to test
  };
  const std::vector<Case> cases = {
      {"a library that is not installed", (dir / "missing" / "libicuuc.so").string(), ""},
      {"a file that is no library", (dir / "libicuuc.so").string(), ""},
      {"a library without ICU's entry points", "libc.so.6", "it has no u_isUWhiteSpace_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = icu_library::load_common(c.file);
    ASSERT_FALSE(loaded.has_value());
    const std::string named = "could not load " + c.file + ": ";
    EXPECT_TRUE(loaded.error().starts_with(named)) << loaded.error();
    EXPECT_GT(loaded.error().size(), named.size()) << "no reason given";
    EXPECT_NE(loaded.error().find(c.why), std::string::npos) << loaded.error();
  }
}

TEST(IcuLibrary, TheProcessLibraryLoadsOnce) {
  auto first = icu_library::common();
  ASSERT_TRUE(first.has_value()) << first.error();
  auto again = icu_library::common();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*first, *again);
}

TEST(IcuText, CaseMapsByTheRootLocaleInAsciiAndBeyond) {
  struct Case {
    std::string text;
    std::string upper;
    std::string lower;
  };
  // Mapping can change the length: ß becomes SS, and İ lowers to i plus a combining dot. The Σ
  // that ends ΟΔΟΣ lowers to the final form ς. A malformed byte becomes U+FFFD while its
  // neighbours are still mapped. The literal after \xFF is split because the hex escape would
  // otherwise take in the b.
  const std::vector<Case> cases = {
      {"", "", ""},
      {"Connectivity & Devices 2", "CONNECTIVITY & DEVICES 2", "connectivity & devices 2"},
      {"straße", "STRASSE", "straße"},
      {"İstanbul", "İSTANBUL", "i\u0307stanbul"},
      {"ΟΔΟΣ", "ΟΔΟΣ", "οδος"},
      {"Ǆemal", "ǄEMAL", "ǆemal"},
      {"caf\xC3", "CAF\uFFFD", "caf\uFFFD"},
      {"a\xFF"
       "b",
       "A\uFFFDB",
       "a\uFFFDb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(icu_library::to_upper_full(c.text), c.upper);
    EXPECT_EQ(icu_library::to_lower_full(c.text), c.lower);
  }
}

TEST(IcuText, WhiteSpaceIsUnicodesInAsciiAndBeyond) {
  struct Case {
    UChar32 c;
    bool white;
  };
  // U+00A0 counts although it forbids a line break; U+200B, U+180E and U+FEFF lack Unicode's
  // White_Space property. The value -1 is no code point and must simply answer false.
  const std::vector<Case> cases = {
      {' ', true},   {'\t', true},   {'\n', true},    {'\r', true},    {0x0B, true},    {0x0C, true},      {0x85, true},
      {0xA0, true},  {0x1680, true}, {0x2003, true},  {0x2028, true},  {0x3000, true},  {'a', false},      {'_', false},
      {0x00, false}, {0x1F, false},  {0x200B, false}, {0x180E, false}, {0xFEFF, false}, {0x10FFFF, false}, {-1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(icu_library::is_white_space(c.c), c.white) << std::hex << c.c;
  }
}

} // namespace
