/*
 * Exercises the settings store at the level of raw JSON sections: load_section returns one
 * section, update_section merges a patch into it, and load_at reads the whole file. The tests
 * write store text straight to disk and compare the outcome byte for byte or as parsed JSON.
 * Loading one section is lenient and falls back to an empty object, while load_at reports an error
 * or withholds the section. An update that would drop unreadable content first keeps a copy beside
 * the store, and a refused update leaves the file untouched.
 */
#include <settings_store/sections.hpp>

#include <kavo_test/swelling_json.hpp>
#include <kavo_test/temp_dir.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using nlohmann::ordered_json;
using settings_store::load_section;
using settings_store::update_section;

class Sections : public ::testing::Test {
protected:
  std::filesystem::path store() const { return sandbox.config / "kavo" / "settings-store.json"; }
  // Parses strictly and throws, so a store left malformed by an update fails the test.
  ordered_json stored() const { return ordered_json::parse(kavo_test::read_file(store())); }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(Sections, AMissingStoreReadsAsEmptySections) {
  EXPECT_EQ(settings_store::settings_path(), store());
  EXPECT_EQ(load_section("text_assistance"), ordered_json::object());
}

TEST_F(Sections, AnUpdateSetsThePatchedMembersAndKeepsTheRest) {
  kavo_test::write_file(
      store(),
      R"({"continuity": {"enabled": true}, "text_assistance": {"check_spelling": true, "auto_correct": false}})");
  // The patch names one member only; auto_correct and the continuity section must come through
  // unchanged.
  ASSERT_TRUE(update_section("text_assistance", {{"check_spelling", false}}));
  EXPECT_EQ(load_section("text_assistance"), (ordered_json{{"check_spelling", false}, {"auto_correct", false}}));
  EXPECT_EQ(load_section("continuity"), (ordered_json{{"enabled", true}}));

  ASSERT_TRUE(update_section("fresh", {{"a", 1}, {"b", "x"}}));
  EXPECT_EQ(stored().at("fresh"), (ordered_json{{"a", 1}, {"b", "x"}}));
  // Two sections were there and fresh makes three.
  EXPECT_EQ(stored().size(), 3U);
}

TEST_F(Sections, ASectionThatIsNotAnObjectReadsEmptyAndIsReplaced) {
  kavo_test::write_file(store(), R"({"text_assistance": [true]})");
  // An array cannot supply named members, so the section reads as empty and the update builds a
  // new object in its place.
  EXPECT_EQ(load_section("text_assistance"), ordered_json::object());
  ASSERT_TRUE(update_section("text_assistance", {{"auto_correct", true}}));
  EXPECT_EQ(load_section("text_assistance"), (ordered_json{{"auto_correct", true}}));
}

TEST_F(Sections, AStoreThatDoesNotParseIsKeptBeforeItIsReplaced) {
  // The text breaks off in the middle of false, so none of it can be carried into the new store.
  kavo_test::write_file(store(), R"({"text_assistance": {"check_spelling": fal)");
  EXPECT_EQ(load_section("text_assistance"), ordered_json::object());
  logging::Capture capture;
  ASSERT_TRUE(update_section("text_assistance", {{"check_spelling", false}}));
  EXPECT_EQ(stored(), (ordered_json{{"text_assistance", {{"check_spelling", false}}}}));
  const auto events = capture.events();
  ASSERT_EQ(events.size(), 1U);
  const std::string* kept = events.front().field("kept");
  // A null pointer means that the event lacks the field; the check has to come before the path is
  // used to read the copy.
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kavo_test::read_file(*kept), R"({"text_assistance": {"check_spelling": fal)");
}

TEST_F(Sections, WhatAnUpdateWouldLoseIsKeptBesideTheStoreFirst) {
  // A JSON object in memory holds one value per name, so writing back a text with a repeated name
  // drops the other value. The repeat counts wherever it stands: in the patched section, in
  // another one, at the root or deep inside an array.
  const struct {
    std::string name;
    std::string text;
    bool kept;
  } cases[] = {
      {"the section is no object", R"({"text_assistance": [true], "continuity": {"enabled": true}})", true},
      {"the section names a member twice",
       R"({"text_assistance": {"check_spelling": true, "check_spelling": false, "auto_correct": true}})",
       true},
      {"another section names a member twice", R"({"text_assistance": {}, "mouse": {"a": 1, "a": 2}})", true},
      {"a section written twice at the root",
       R"({"continuity": {"enabled": true}, "text_assistance": {}, "continuity": {"enabled": false}})",
       true},
      {"a member deep inside another section written twice",
       R"({"continuity": {"audit": [{"enabled": true, "enabled": false}]}, "text_assistance": {}})",
       true},
      {"everything reads back", R"({"text_assistance": {"auto_correct": true}, "mouse": {"a": 1}})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder goes too, so that copies from the case before are not counted.
    std::filesystem::remove_all(store().parent_path());
    kavo_test::write_file(store(), c.text);
    logging::Capture capture;
    ASSERT_TRUE(update_section("text_assistance", {{"check_spelling", false}}));
    EXPECT_EQ(stored().at("text_assistance").at("check_spelling"), false);
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(store().parent_path())) {
      if (entry.path().filename().string().starts_with("settings-store.json.invalid-")) {
        kept.push_back(entry.path());
      }
    }
    ASSERT_EQ(kept.size(), c.kept ? 1U : 0U);
    if (c.kept) {
      EXPECT_EQ(kavo_test::read_file(kept[0]), c.text);
      // One copy means one event; the fields below are read from it.
      ASSERT_EQ(capture.events().size(), 1U);
      EXPECT_EQ(*capture.events()[0].field("path"), store().string());
      EXPECT_EQ(*capture.events()[0].field("kept"), kept[0].string());
    }
  }
}

TEST_F(Sections, RefusedWritesLeaveTheStoreAsItWas) {
  const std::string before = R"({"text_assistance": {"check_spelling": true}})";
  kavo_test::write_file(store(), before);
  // JSON has no form for NaN or infinity, and the library would write them as null; the byte 0xff
  // cannot occur in UTF-8. Each patch must be turned down before the file changes.
  const struct {
    std::string name;
    ordered_json patch;
  } cases[] = {
      {"not an object", ordered_json::array({true})},
      {"not finite", {{"speed", std::numeric_limits<double>::quiet_NaN()}}},
      {"infinite inside", {{"speeds", {1.0, std::numeric_limits<double>::infinity()}}}},
      {"invalid UTF-8", {{"name", "\xff"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(update_section("text_assistance", c.patch));
    EXPECT_EQ(kavo_test::read_file(store()), before);
  }
}

TEST_F(Sections, AnUpdateThatWouldOutgrowTheReadersIsRefused) {
  // Compact, the foreign section is small; saved indented, it is not.
  const std::string before =
      R"({"text_assistance": {"check_spelling": true}, "foreign": )" + kavo_test::swelling_json_value() + "}";
  kavo_test::write_file(store(), before);
  // The patch itself is tiny; the refusal comes from the size of the whole document after
  // indenting.
  auto refused = update_section("text_assistance", {{"check_spelling", false}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "could not write " + store().string() + ": it is larger than 16 MiB, more than can be read back");
  EXPECT_EQ(kavo_test::read_file(store()), before);
}

TEST_F(Sections, LoadingWholeTellsTrustedSectionsFromOnesNamingAMemberTwice) {
  kavo_test::write_file(store(),
                        R"({"continuity": {"enabled": true, "audit": [{"enabled": true, "enabled": false}]},)"
                        R"( "text_assistance": {"check_spelling": true}, "mouse": {"a": 1}, "mouse": {"a": 2}})");
  auto loaded = settings_store::load_at(store());
  ASSERT_TRUE(loaded) << loaded.error();
  // Only the section that names nothing twice is handed out; the others give no value, the same as
  // an absent section.
  EXPECT_EQ(loaded->section("text_assistance"), (ordered_json{{"check_spelling", true}}));
  EXPECT_FALSE(loaded->section("continuity")) << "a member named twice deep inside";
  EXPECT_FALSE(loaded->section("mouse")) << "a section named twice";
  EXPECT_FALSE(loaded->section("absent"));
}

TEST_F(Sections, LoadingWholeFailsOnAStoreItCannotTrust) {
  const struct {
    std::string name;
    std::string text;
  } cases[] = {
      {"does not parse", R"({"continuity": {)"},
      {"not an object", R"([{"continuity": {}}])"},
      {"nests too deeply", R"({"continuity": {"audit": )" + std::string(70, '[') + std::string(70, ']') + "}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::write_file(store(), c.text);
    auto loaded = settings_store::load_at(store());
    ASSERT_FALSE(loaded);
    // The prefix names the file, whatever the fault after it.
    EXPECT_TRUE(loaded.error().starts_with(store().string() + ": ")) << loaded.error();
  }
  // A missing store is no fault: it loads as a document without sections.
  std::filesystem::remove(store());
  auto missing = settings_store::load_at(store());
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_EQ(missing->sections, ordered_json::object());
}

TEST(SectionsWithoutAFolder, AWriteThatCannotReachItsFolderFails) {
  kavo_test::TempDir dir;
  // A plain file stands where the configuration folder should be, so no folder can be made below
  // it.
  kavo_test::write_file(dir / "file", "not a folder");
  kavo_test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "file").string());
  auto written = update_section("text_assistance", {{"check_spelling", false}});
  ASSERT_FALSE(written);
  EXPECT_FALSE(written.error().empty());
  EXPECT_EQ(load_section("text_assistance"), ordered_json::object());

  // With neither variable set there is no settings path at all, and an update has to fail for that
  // reason too.
  kavo_test::ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
  kavo_test::ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_FALSE(settings_store::settings_path());
  EXPECT_FALSE(update_section("text_assistance", {{"check_spelling", false}}));
}

} // namespace
