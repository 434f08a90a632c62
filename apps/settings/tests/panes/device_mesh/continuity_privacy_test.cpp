// The Continuity record: how a stored section loads, the audit's limit and
// the section it saves.

#include "panes/device_mesh/continuity_privacy.hpp"

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <string>

namespace settings::panes {
namespace {

// Writes settings-store files into a sandbox and checks how their continuity section loads, how
// the audit is held to 24 entries on load and on append, and what a save writes. The load tests
// hand raw section text to load_section, which wraps it in a whole store file, and compare the
// result with a record or its audit times. audit_of gives entry i the time 1000 + i, so the times
// left after trimming tell which entries were kept.
std::string audit_of(int count) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    text += (i > 0 ? "," : "") + std::string(R"({"recorded_at_secs":)") + std::to_string(1000 + i) +
            R"(,"capability":"media","enabled":true})";
  }
  return text + "]";
}

class ContinuityRecord : public ::testing::Test {
protected:
  std::filesystem::path store() const { return sandbox.config / "kavo" / "settings-store.json"; }

  // The section is pasted in as raw text, so a case can hold what a JSON object in memory could
  // not, such as a key given twice. Malformed text would damage the whole file and not just the
  // section.
  ContinuityPrivacy load_section(const std::string& section) const {
    kavo_test::write_file(store(), R"({"text_assistance": {"check_spelling": true}, "continuity": )" + section + "}");
    return load_continuity_privacy(store());
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(ContinuityRecord, StoredSectionsLoadMemberByMember) {
  ContinuityPrivacy media_on;
  media_on.enabled = true;
  media_on.allowed(ContinuityCapability::media) = true;
  media_on.audit = {{1700000000, std::nullopt, true}, {1700000001, ContinuityCapability::media, true}};
  // One entry in each accepted form: an object whose missing capability loads as nullopt, and an
  // array in the order time, capability, enabled.
  const std::string media_on_audit = R"([{"recorded_at_secs":1700000000,"enabled":true},[1700000001,"media",true]])";
  ContinuityPrivacy enabled;
  enabled.enabled = true;
  ContinuityPrivacy media_only;
  media_only.allowed(ContinuityCapability::media) = true;
  ContinuityPrivacy one_entry;
  one_entry.audit = {{1, std::nullopt, true}};
  ContinuityPrivacy entry_off;
  entry_off.audit = {{1, std::nullopt, false}};

  // The cases fix how far damage spreads. A member of the wrong type falls back alone, one bad
  // entry empties the whole audit but leaves the switches, and a section that is too long or too
  // deep loads as the default record. The array form has 11 places: enabled, nine capabilities,
  // then the audit. Place 0 is therefore enabled and place 4 is media, and a twelfth element is
  // one too many.
  const struct {
    std::string name;
    std::string section;
    ContinuityPrivacy expected;
  } cases[] = {
      {"members in any order, the rest off",
       R"({"media": true, "enabled": true, "audit": )" + media_on_audit + "}",
       media_on},
      {"the array form",
       "[true, false, false, false, true, false, false, false, false, false, " + media_on_audit + "]",
       media_on},
      {"a key this version does not know", R"({"enabled": true, "bluetooth": true})", enabled},
      {"a key given twice reads its later value", R"({"enabled": false, "enabled": true})", enabled},
      {"a key given twice in an entry",
       R"({"audit": [{"recorded_at_secs": 1, "enabled": true, "enabled": false}]})",
       entry_off},
      {"the capability bluetooth costs only the audit",
       R"({"media": true, "audit": [{"recorded_at_secs": 1, "capability": "bluetooth", "enabled": true}]})",
       media_only},
      {"a key an entry does not know",
       R"({"audit": [{"recorded_at_secs": 1, "enabled": true, "by": "me"}]})",
       one_entry},
      {"a value of another type costs only itself", R"({"media": 1, "enabled": true})", enabled},
      {"an entry without its time costs only the audit",
       R"({"media": true, "audit": [{"enabled": true}]})",
       media_only},
      {"an array longer than the record",
       "[true, false, false, false, true, false, false, false, false, false, [], 1]",
       {}},
      {"nesting deeper than the limit", R"({"audit": )" + std::string(70, '[') + std::string(70, ']') + "}", {}},
  };
  for (const auto& c : cases) {
    // All cases share one expectation, so the trace is what tells which of them failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load_section(c.section), c.expected);
  }
}

TEST_F(ContinuityRecord, ALoadKeepsTheLatest24Entries) {
  const auto record = load_section(R"({"audit": )" + audit_of(30) + "}");
  // Asserted, not just expected, because front() and back() on an empty audit would be undefined.
  ASSERT_EQ(record.audit.size(), 24U);
  // The 30 stored entries have the times 1000 to 1029; without the first six, 1006 to 1029 remain.
  EXPECT_EQ(record.audit.front().recorded_at_secs, 1006U);
  EXPECT_EQ(record.audit.back().recorded_at_secs, 1029U);
}

TEST_F(ContinuityRecord, The25thChangeDropsTheOldestAndAppendsTheNewest) {
  ContinuityPrivacy record;
  // The times run from 100 to 124, so the last push is the first to exceed 24 and only the entry
  // of time 100 goes.
  for (std::uint64_t i = 0; i < 25; ++i) {
    push_audit_entry(record, ContinuityCapability::clipboard, false, 100 + i);
  }
  ASSERT_EQ(record.audit.size(), 24U);
  EXPECT_EQ(record.audit.front().recorded_at_secs, 101U);
  EXPECT_EQ(record.audit.back().recorded_at_secs, 124U);
}

TEST_F(ContinuityRecord, ASavedRecordReadsBackEqualAndKeepsOtherSections) {
  ContinuityPrivacy record;
  record.allowed(ContinuityCapability::app_continuations) = true;
  push_audit_entry(record, std::nullopt, false, 1700000000);
  push_audit_entry(record, ContinuityCapability::app_continuations, true, 1700000005);
  // The section already stored has enabled on while the record has it off, so a save that merged
  // instead of replacing would show.
  kavo_test::write_file(store(), R"({"text_assistance": {"check_spelling": true}, "continuity": {"enabled": true}})");

  ASSERT_TRUE(save_continuity_privacy(store(), record));
  EXPECT_EQ(load_continuity_privacy(store()), record);
  // An ordered document keeps the keys as they stand in the file, so the dump below checks the
  // order of the members too; the plain json type would sort them.
  const auto stored = nlohmann::ordered_json::parse(kavo_test::read_file(store()));
  EXPECT_EQ(stored.at("text_assistance"), (nlohmann::ordered_json{{"check_spelling", true}}));
  // A change without a capability is saved as an explicit null, and every switch is written even
  // when off.
  EXPECT_EQ(stored.at("continuity").dump(),
            R"({"enabled":false,"clipboard":false,"notifications":false,"wifi_settings":false,"media":false,)"
            R"("display_input":false,"file_transfer":false,"realtime_sessions":false,"typed_gamepad":false,)"
            R"("app_continuations":true,"audit":[{"recorded_at_secs":1700000000,"capability":null,"enabled":false},)"
            R"({"recorded_at_secs":1700000005,"capability":"app_continuations","enabled":true}]})");
}

} // namespace
} // namespace settings::panes
