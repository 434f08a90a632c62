/*
 * Checks the three functions that read a fact out of JSON text: the staged update's label, the
 * rollback target's label and the release notes link. The two labels come from fixed places under
 * "status", while the link is searched for through the whole document. Missing members, wrong
 * types and invalid JSON end in a fallback text or in no value, not in an error.
 */
#include "update_system/status_document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

// The expected answer is for whichever function the test calls. An empty optional means no answer
// at all, which differs from a fallback text.
struct LabelCase {
  std::string name;
  std::string document;
  std::optional<std::string> label;
};

TEST(StagedUpdateLabel, PrefersTheVersionThenTheImageReference) {
  // A staged object without a usable name still means an update is waiting, so it gets the general
  // text. A null or missing one means nothing is staged and gives no label. The number 42 is not
  // turned into "42".
  const std::vector<LabelCase> cases = {
      {"version wins over the image reference",
       R"({"status": {"staged": {"version": "42.1", "image": {"image": {"image": "ghcr.io/kavo/kavo:stable"}}}}})",
       "42.1"},
      {"image reference without a version",
       R"({"status": {"staged": {"image": {"image": {"image": "ghcr.io/kavo/kavo:stable"}}}}})",
       "ghcr.io/kavo/kavo:stable"},
      {"neither", R"({"status": {"staged": {"pinned": false}}})", "Update staged for next boot"},
      {"a version of the wrong type counts as absent",
       R"({"status": {"staged": {"version": 42}}})",
       "Update staged for next boot"},
      {"null means nothing staged", R"({"status": {"staged": null}})", std::nullopt},
      {"no staged member", R"({"status": {}})", std::nullopt},
      {"no status", R"({"kind": "BootcHost"})", std::nullopt},
      {"invalid JSON", R"({"status": )", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(staged_update_label(c.document), c.label) << c.name;
  }
}

TEST(RollbackTargetLabel, PrefersTheImageReferenceThenTheVersion) {
  // The preference is the reverse of the staged label's, and the version sits elsewhere: inside
  // "image" here, directly in the staged object there.
  const std::vector<LabelCase> cases = {
      {"image reference wins over the version",
       R"({"status": {"rollback": {"image": {"image": {"image": "ghcr.io/kavo/kavo:41"}, "version": "41.3"}}}})",
       "ghcr.io/kavo/kavo:41"},
      {"version without a reference", R"({"status": {"rollback": {"image": {"version": "41.3"}}}})", "41.3"},
      {"neither gives the previous image",
       R"({"status": {"rollback": {"store": "ostreeContainer"}}})",
       "the previous image"},
      {"null gives none", R"({"status": {"rollback": null}})", std::nullopt},
      {"missing gives none", R"({"status": {"booted": {}}})", std::nullopt},
      {"status of the wrong type", R"({"status": "booted"})", std::nullopt},
      {"invalid JSON", "not json", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rollback_target_label(c.document), c.label) << c.name;
  }
}

TEST(ReleaseNotesLink, FindsTheFirstQualifyingHttpsLinkDepthFirst) {
  // The prefix has 16 bytes, so 512 - 16 + 1 = 497 letters bring the link to 513 bytes, one past
  // the limit.
  const std::string long_link = "https://kavo.so/" + std::string(512 - 16 + 1, 'a');
  // Guards the sum above: with a prefix of another length, the two limit cases would no longer sit
  // on either side of the bound.
  ASSERT_EQ(long_link.size(), 513u);
  const std::string longest_link = long_link.substr(0, 512);
  // An object's own labels are tried first, in a fixed order, and then its members are searched in
  // the order they are written. The case with "b" before "a" needs a parser that keeps that order,
  // since one that sorts its keys would return the link of "a". A link that fails a condition is
  // passed over and the search goes on.
  const std::vector<LabelCase> cases = {
      {"an http link is skipped for an https url of the same object",
       R"({"org.opencontainers.image.url": "https://kavo.so/os",
           "org.opencontainers.image.documentation": "http://kavo.so/docs"})",
       "https://kavo.so/os"},
      {"the label order decides within an object, not the member order",
       R"({"releaseNotes": "https://kavo.so/notes", "documentation": "https://kavo.so/docs"})",
       "https://kavo.so/docs"},
      {"an object's own labels before its members",
       R"({"labels": {"documentation": "https://kavo.so/inner"}, "releaseNotes": "https://kavo.so/outer"})",
       "https://kavo.so/outer"},
      {"members are visited in printed order",
       R"({"b": {"documentation": "https://kavo.so/b"}, "a": {"documentation": "https://kavo.so/a"}})",
       "https://kavo.so/b"},
      {"depth first: a deep link in an earlier member wins",
       R"({"a": {"x": {"documentation": "https://kavo.so/deep"}}, "b": {"documentation": "https://kavo.so/shallow"}})",
       "https://kavo.so/deep"},
      {"arrays in order",
       R"([1, {"documentation": "https://kavo.so/first"}, {"documentation": "https://kavo.so/2"}])",
       "https://kavo.so/first"},
      {"a 513-byte link is skipped", R"({"documentation": ")" + long_link + R"("})", std::nullopt},
      {"a 512-byte link is taken", R"({"documentation": ")" + longest_link + R"("})", longest_link},
      {"the scheme is compared exactly", R"({"documentation": "HTTPS://kavo.so"})", std::nullopt},
      {"no scheme separator", R"({"documentation": "https:kavo.so"})", std::nullopt},
      {"a link that is not a string", R"({"documentation": {"url": "https://kavo.so"}})", std::nullopt},
      {"invalid JSON", R"({"documentation": "https://kavo.so")", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(release_notes_link(c.document), c.label) << c.name;
  }
}

TEST(ReleaseNotesLink, ADeeplyNestedDocumentIsRefusedWithoutExhaustingTheStack) {
  struct Case {
    const char* name;
    std::size_t depth;
    std::optional<std::string> link;
  };
  // The object inside the arrays is a level too: 63 arrays and the object make 64 levels, which is
  // accepted, and 64 arrays make 65, which is refused.
  const Case cases[] = {
      {"at the nesting limit", 63, "https://kavo.so/deep"},
      {"one level past it", 64, std::nullopt},
      {"two hundred thousand levels", 200000, std::nullopt},
  };
  for (const auto& c : cases) {
    // The brackets are balanced, so the document is valid JSON and a refusal can come from its
    // depth alone.
    std::string document =
        std::string(c.depth, '[') + R"({"documentation": "https://kavo.so/deep"})" + std::string(c.depth, ']');
    EXPECT_EQ(release_notes_link(document), c.link) << c.name;
    // An array at the top has no "status", so there is no label at any depth. For the deepest
    // document the point is that the call returns.
    EXPECT_EQ(staged_update_label(document), std::nullopt) << c.name;
  }
}

} // namespace
} // namespace settings
