/*
 * Loads a JSON record of which source won each roaming setting and Wi-Fi entry, and checks both
 * the parsed value and the error texts. Each test writes the record into a sandboxed configuration
 * folder and reads it back through load_at, so the expected path, the file and the error prefix
 * all come from file().
 */
#include <settings_store/roaming_provenance.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace settings_store::roaming_provenance;

class Provenance : public ::testing::Test {
protected:
  // Built by hand rather than through path(), so that the first test can compare the two.
  std::filesystem::path file() const { return sandbox.config / "kavo" / "roaming-provenance.json"; }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(Provenance, ReadsSettingsAndWifiEntries) {
  EXPECT_EQ(path(), file());
  kavo_test::write_file(
      file(),
      R"({"settings": [{"setting": "Text size", "winner": {"name": "Laptop", "revision": 7},)"
      R"( "differing": [{"name": "Tablet", "revision": 5}], "note": "ignored"}],)"
      R"( "wifi": [{"network": "Home", "profile_kind": "WPA3", "winner": {"name": "Phone", "revision": 2}}]})");
  auto loaded = RoamingProvenance::load_at(file());
  ASSERT_TRUE(loaded) << loaded.error().display();
  // The unknown note member is ignored, and the Wi-Fi entry without a differing list gets an empty
  // one.
  EXPECT_EQ(*loaded,
            (RoamingProvenance{{{"Text size", {"Laptop", 7}, {{"Tablet", 5}}}}, {{"Home", "WPA3", {"Phone", 2}, {}}}}));

  // Both lists may be absent; the result equals a default record.
  kavo_test::write_file(file(), "{}");
  loaded = RoamingProvenance::load_at(file());
  ASSERT_TRUE(loaded) << loaded.error().display();
  EXPECT_EQ(*loaded, RoamingProvenance{});
}

TEST_F(Provenance, MalformedFilesAreErrorsNamingTheFileAndTheFault) {
  // Entries and differing sources are counted from 1 in the messages.
  const struct {
    std::string name;
    std::string text;
    std::string fault;
  } cases[] = {
      {"not JSON", "{", "not JSON: "},
      {"not an object", "[]", "the record is not a JSON object"},
      {"settings not a list", R"({"settings": {}})", "the record: \"settings\" is not a list"},
      {"no winner", R"({"settings": [{"setting": "A"}]})", "settings entry 1 has no \"winner\""},
      {"negative revision",
       R"({"wifi": [{"network": "N", "profile_kind": "K", "winner": {"name": "A", "revision": -1}}]})",
       "Wi-Fi entry 1 winner: \"revision\" is not a whole number of at least 0"},
      {"bad differing source",
       R"({"settings": [{"setting": "A", "winner": {"name": "A", "revision": 1}, "differing": [3]}]})",
       "settings entry 1 differing source 1 is not an object"},
      {"nests too deeply", std::string(70, '[') + std::string(70, ']'), "the record nests too deeply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::write_file(file(), c.text);
    auto loaded = RoamingProvenance::load_at(file());
    ASSERT_FALSE(loaded);
    // Only the start is compared, which leaves room for the parser's own detail after "not JSON:
    // ".
    EXPECT_TRUE(loaded.error().display().starts_with(file().string() + ": " + c.fault)) << loaded.error().display();
  }
  std::filesystem::remove(file());
  auto missing = RoamingProvenance::load_at(file());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().display().starts_with("could not read " + file().string())) << missing.error().display();
}

} // namespace
