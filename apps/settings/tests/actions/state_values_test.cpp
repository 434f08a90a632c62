/*
 * Checks the helpers that read typed values from a state document and write text back. A reader
 * returns a value only if the stored kind matches, without converting, and treats a missing key,
 * another kind and a failed read alike as absent. The fallback helpers build on that, so a value
 * of the wrong kind also gives the fallback. The text writer compares with what the text reader
 * would see and leaves the document alone when the two are equal.
 */
#include "actions/state_values.hpp"

#include <gtest/gtest.h>

namespace {

using namespace settings;
using kavo_ui::ObjId;
using kavo_ui::ObjType;
using kavo_ui::ScalarValue;
using kavo_ui::StateDocument;

// Holds one root key for each kind of value the readers must tell apart: a boolean, a string that
// looks like a boolean, a plain string, a float and a Text object.
class StateValues : public ::testing::Test {
protected:
  // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on these
  // values.
  void SetUp() override {
    ASSERT_TRUE(document.put(ObjId::root(), "appearance.high_contrast", true));
    // A string on purpose: reading it as a boolean must give nothing, not true.
    ASSERT_TRUE(document.put(ObjId::root(), "appearance.reduce_motion", "true"));
    ASSERT_TRUE(document.put(ObjId::root(), "appearance.theme", "Dark"));
    ASSERT_TRUE(document.put(ObjId::root(), "appearance.ui_scale", ScalarValue::f64(1.25)));
    auto text = document.put_object(ObjId::root(), "a11y.reader_voice", ObjType::Text);
    ASSERT_TRUE(text);
    ASSERT_TRUE(document.splice_text(*text, 0, 0, "English (US)"));
  }
  StateDocument document;
};

TEST_F(StateValues, ReadOnlyTheMatchingKind) {
  EXPECT_EQ(state_bool_at(document, "appearance.high_contrast"), true);
  EXPECT_EQ(state_bool_at(document, "appearance.reduce_motion"), std::nullopt);
  EXPECT_EQ(state_bool_at(document, "appearance.missing"), std::nullopt);

  EXPECT_EQ(state_text_at(document, "appearance.theme"), "Dark");
  // Text is read from a scalar string and from a Text object alike, so callers need not know which
  // of them is stored.
  EXPECT_EQ(state_text_at(document, "a11y.reader_voice"), "English (US)");
  EXPECT_EQ(state_text_at(document, "appearance.ui_scale"), std::nullopt);
  EXPECT_EQ(state_text_at(document, "appearance.high_contrast"), std::nullopt);
  EXPECT_EQ(state_text_at(document, "appearance.missing"), std::nullopt);
}

TEST_F(StateValues, NumbersAreOnlyFloats) {
  // An integer 1 is not read as 1.0; a number must be stored as a float to be found.
  ASSERT_TRUE(document.put(ObjId::root(), "audio.count", ScalarValue::int64(1)));
  EXPECT_EQ(read_state_number(document, ObjId::root(), "appearance.ui_scale"), 1.25);
  EXPECT_EQ(read_state_number(document, ObjId::root(), "audio.count"), std::nullopt);
  EXPECT_EQ(read_state_number(document, ObjId::root(), "appearance.theme"), std::nullopt);
  EXPECT_EQ(read_state_number(document, ObjId::root(), "appearance.missing"), std::nullopt);
}

TEST_F(StateValues, FallBackWhenAbsent) {
  EXPECT_TRUE(current_bool_or(document, "appearance.high_contrast", false));
  // The result is the fallback, not the stored string "true": with false as the fallback this
  // would be false.
  EXPECT_TRUE(current_bool_or(document, "appearance.reduce_motion", true));
  EXPECT_FALSE(current_bool_or(document, "appearance.missing", false));
  EXPECT_EQ(current_text_or(document, "a11y.reader_voice", "System voice"), "English (US)");
  EXPECT_EQ(current_text_or(document, "appearance.text_size", "Default"), "Default");
}

} // namespace

// The readers take the object to read from, and look only at its own keys. The nested map has a
// "region.currency" that the root lacks, which tells the two apart.
TEST_F(StateValues, ReadersTakeAnyMapObject) {
  auto pane = document.put_object(ObjId::root(), "pane", ObjType::Map);
  ASSERT_TRUE(pane);
  ASSERT_TRUE(document.put(*pane, "region.currency", "EUR"));
  ASSERT_TRUE(document.put(*pane, "flag", false));
  auto note = document.put_object(*pane, "note", ObjType::Text);
  ASSERT_TRUE(note);
  ASSERT_TRUE(document.splice_text(*note, 0, 0, "Typed text"));

  EXPECT_EQ(read_state_text(document, *pane, "region.currency"), "EUR");
  EXPECT_EQ(read_state_text(document, *pane, "note"), "Typed text");
  EXPECT_EQ(read_state_text(document, *pane, "flag"), std::nullopt);
  // A stored false is a value, distinct from the std::nullopt of an absent key.
  EXPECT_EQ(read_state_bool(document, *pane, "flag"), false);
  EXPECT_EQ(read_state_bool(document, *pane, "region.currency"), std::nullopt);
  EXPECT_EQ(read_state_text(document, ObjId::root(), "region.currency"), std::nullopt) << "only the given object";
  // No object has been created under this id, so the read itself fails, and the caller sees the
  // same result as for a missing key.
  EXPECT_EQ(read_state_text(document, ObjId{999}, "note"), std::nullopt) << "a failed read is absent";
  EXPECT_EQ(read_state_text(document, ObjId::root(), "a11y.reader_voice"), "English (US)");

  EXPECT_EQ(edit_control_id("region.currency"), "region.currency.edit");
}

namespace {

TEST_F(StateValues, TextIsPutBackOnlyWhereItDiffers) {
  const auto before = document.get_heads();
  EXPECT_FALSE(put_state_text_if_changed(document, ObjId::root(), "appearance.theme", "Dark"));
  // The stored value is a Text object with equal content, and that is enough to skip the write.
  // The settings executor is stricter and would replace such an object with a scalar.
  EXPECT_FALSE(put_state_text_if_changed(document, ObjId::root(), "a11y.reader_voice", "English (US)"));
  EXPECT_EQ(document.get_heads(), before);
  EXPECT_TRUE(put_state_text_if_changed(document, ObjId::root(), "appearance.theme", "Light"));
  // The stored float 1.25 does not read as text, so it counts as different and is replaced by the
  // string "125%".
  EXPECT_TRUE(put_state_text_if_changed(document, ObjId::root(), "appearance.ui_scale", "125%"));
  // An absent key also differs from the given text, so it is created.
  EXPECT_TRUE(put_state_text_if_changed(document, ObjId::root(), "appearance.missing", "x"));
  EXPECT_EQ(state_text_at(document, "appearance.theme"), "Light");
  EXPECT_EQ(state_text_at(document, "appearance.ui_scale"), "125%");
  EXPECT_EQ(state_text_at(document, "appearance.missing"), "x");
}

} // namespace
