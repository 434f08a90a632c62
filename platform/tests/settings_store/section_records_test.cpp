/*
 * Reads and writes a typed record as one section of the settings store, using a sample type whose
 * fields are mapped to JSON names. The tests write raw store text, load the record, change it
 * through update_section_record and then look at the stored JSON, the copies kept aside and the
 * logged warnings. An update hands the change what it could read and writes the result, so a value
 * that did not read back would be lost; the copy kept aside preserves it.
 */
#include <settings_store/section_records.hpp>

#include <kavo_test/temp_dir.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A section with a switch, a pair of switches kept as an array and a list.
struct Sample {
  bool on = false;
  std::array<bool, 2> flags{};
  std::vector<std::uint32_t> counts;

  bool operator==(const Sample&) const = default;
};

} // namespace

// The specialisation must stand in a namespace that encloses settings_store, hence the break
// between the two unnamed namespaces.
template <> struct settings_store::RecordFields<Sample> {
  // One tuple entry per JSON name: both flags share an array but have names of their own. The
  // order matters, as it decides where missing members are written and how a positional array is
  // read.
  static constexpr auto fields = std::make_tuple(member("on", &Sample::on),
                                                 element("first", &Sample::flags, 0),
                                                 element("second", &Sample::flags, 1),
                                                 member("counts", &Sample::counts));
};

namespace {

using nlohmann::ordered_json;

class SectionRecords : public ::testing::Test {
protected:
  std::filesystem::path store() const { return sandbox.config / "kavo" / "settings-store.json"; }
  ordered_json stored() const { return ordered_json::parse(kavo_test::read_file(store())); }

  // Needs the store's folder to exist, since directory_iterator throws on a missing one.
  std::vector<std::filesystem::path> kept_copies() const {
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(store().parent_path())) {
      if (entry.path().filename().string().starts_with("settings-store.json.invalid-")) {
        kept.push_back(entry.path());
      }
    }
    return kept;
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(SectionRecords, AWriteKeepsTheStoreAsideOnceForWhatDidNotReadBack) {
  // For the array case, [true, false, true] fills on, first and second in field order and leaves
  // counts empty. Of a member written twice the last value is read, so false then true gives true.
  const struct {
    std::string name;
    std::string text;
    Sample read;
    // The members of the warning; empty: nothing is kept aside.
    std::string lost;
  } cases[] = {
      {"everything reads back",
       R"({"sample": {"second": true, "on": true, "later": {"x": 1}}})",
       {true, {false, true}, {}},
       ""},
      {"a member of the wrong type",
       R"({"sample": {"on": "yes", "first": true, "counts": [1, -2]}})",
       {false, {true, false}, {}},
       "sample.on, sample.counts"},
      {"the section is no object", R"({"sample": 5})", {}, "sample"},
      {"the array of the values",
       R"({"sample": [true, false, true]})",
       {true, {false, true}, {}},
       "sample (written as an array)"},
      {"a member written twice", R"({"sample": {"on": false, "on": true}})", {true, {}, {}}, "sample (written twice)"},
      {"a member written twice in another section",
       R"({"sample": {"on": true}, "other": {"a": 1, "a": 2}})",
       {true, {}, {}},
       "other (written twice)"},
      {"no section", R"({"other": {"a": 1}})", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies kept by the previous case would be counted again.
    std::filesystem::remove_all(store().parent_path());
    kavo_test::write_file(store(), c.text);
    EXPECT_EQ(settings_store::load_section_record<Sample>("sample"), c.read);

    logging::Capture capture;
    auto written = settings_store::update_section_record<Sample>("sample", [](Sample& record) { record.counts = {7}; });
    ASSERT_TRUE(written) << written.error();
    // The change starts from what was read, so unreadable members carry their defaults into the
    // written section.
    Sample expected = c.read;
    expected.counts = {7};
    EXPECT_EQ(settings_store::load_section_record<Sample>("sample"), expected);
    if (c.name == "everything reads back") {
      EXPECT_EQ(stored().at("sample").at("later"), (ordered_json{{"x", 1}})) << "an unknown member stays";
    }

    const auto kept = kept_copies();
    const auto warnings = capture.with_message(settings_store::unread_members_kept_warning);
    ASSERT_EQ(kept.size(), c.lost.empty() ? 0U : 1U);
    ASSERT_EQ(warnings.size(), kept.size());
    if (!c.lost.empty()) {
      EXPECT_EQ(kavo_test::read_file(kept[0]), c.text);
      EXPECT_EQ(*warnings[0].field("path"), store().string());
      EXPECT_EQ(*warnings[0].field("kept"), kept[0].string());
      EXPECT_EQ(*warnings[0].field("members"), c.lost);
    }

    // What is written reads back whole.
    ASSERT_TRUE(
        settings_store::update_section_record<Sample>("sample", [](Sample& record) { record.on = !record.on; }));
    // The first update left a store that reads back completely, so the second has nothing to keep
    // aside.
    EXPECT_EQ(kept_copies().size(), kept.size());
  }
}

TEST_F(SectionRecords, AChangeThatRefusesWritesNothing) {
  // The wrong type of on would cause a copy and a warning if the change went ahead.
  const std::string before = R"({"sample": {"on": "yes"}})";
  kavo_test::write_file(store(), before);
  logging::Capture capture;
  auto refused = settings_store::update_section_record<Sample>(
      "sample", [](Sample&) -> std::expected<void, std::string> { return std::unexpected("not now"); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "not now");
  EXPECT_EQ(kavo_test::read_file(store()), before);
  EXPECT_TRUE(kept_copies().empty());
  EXPECT_TRUE(capture.events().empty());
}

TEST_F(SectionRecords, ASectionIsWrittenInItsMembersOrderOverWhatIsStored) {
  kavo_test::write_file(store(), R"({"sample": {"counts": [1], "later": true}})");
  ASSERT_TRUE(settings_store::update_section_record<Sample>("sample", [](Sample& record) { record.flags[1] = true; }));
  // Stored members keep their places, here counts and later; on, first and second are missing and
  // follow in field order.
  EXPECT_EQ(stored().at("sample").dump(), R"({"counts":[1],"later":true,"on":false,"first":false,"second":true})");
}

} // namespace
