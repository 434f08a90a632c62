// A stored value put back over a refused or unsaved one: under the setting
// key, and under the pending-edit key as the control shows it.

#include "actions/pending_edits.hpp"

#include "actions/state_values.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace settings {
namespace {

using kavo_ui::ObjId;
using kavo_ui::ScalarValue;

// Gives std::nullopt in three cases: the read fails, the key is absent, or the key holds an object
// instead of a scalar. A removed key can therefore be compared directly with std::nullopt in the
// table below.
std::optional<ScalarValue> at(const kavo_ui::StateDocument& document, std::string_view key) {
  auto value = document.get(ObjId::root(), key);
  if (!value || !*value || (*value)->scalar() == nullptr) {
    return std::nullopt;
  }
  return *(*value)->scalar();
}

TEST(PutBackStored, WritesTheKeyAndThePendingEditAsTheControlShowsIt) {
  const struct {
    std::string name;
    StoredValue stored;
    // Whether the control keeps a pending edit before the put-back.
    bool had_edit;
    std::optional<ScalarValue> key;
    std::optional<ScalarValue> edit;
  } cases[] = {
      {"a switch that reads its key alone", {"a.switch", true}, false, true, std::nullopt},
      {"a switch of the handshake", {"a.switch", true, PendingEdit::choice}, true, true, true},
      {"a dropdown's choice", {"a.choice", "Dark", PendingEdit::choice}, true, "Dark", "Dark"},
      {"a value the dropdown does not offer", {"a.choice", "custom:x", PendingEdit::placeholder}, true, "custom:x", {}},
      {"nothing stored", {"a.choice", std::nullopt, PendingEdit::choice}, true, std::nullopt, std::nullopt},
      {"nothing stored, no edit kept", {"a.switch", std::nullopt}, false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_ui::StateDocument document;
    // The pending-edit key is derived from the setting key, so "a.choice" has its edit under
    // "a.choice.edit".
    const std::string edit_key = edit_control_id(c.stored.key);
    // The key starts as "refused", so a put-back that did nothing would show. With nothing stored
    // the key has to be removed, not left at the refused value.
    ASSERT_TRUE(document.put(ObjId::root(), c.stored.key, "refused"));
    // Rows without an edit leave this key absent, and the put-back must not create it.
    if (c.had_edit) {
      ASSERT_TRUE(document.put(ObjId::root(), edit_key, "refused"));
    }
    ASSERT_TRUE(document.put(ObjId::root(), "other", "kept"));
    put_back_stored(document, {c.stored});
    EXPECT_EQ(at(document, c.stored.key), c.key);
    // For the placeholder row the setting key gets "custom:x" back while the edit is removed,
    // since the dropdown has no such choice to show.
    EXPECT_EQ(at(document, edit_key), c.edit);
    EXPECT_EQ(at(document, "other"), ScalarValue("kept")) << "other keys stay";
  }
}

} // namespace
} // namespace settings
