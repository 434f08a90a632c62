/*
 * Checks the helpers that keep local interface state in a StateDocument. seed_text_field turns
 * what a key holds into an editable Text object, and the flag helpers read a boolean with or
 * without clearing it. Each test fills a new document, calls the helper, and reads back both the
 * value and the document's change count. The count is what shows that a call wrote nothing, since
 * rewriting an equal value would leave the value looking the same.
 */
#include "state/local_state.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using kavo_ui::DocValue;
using kavo_ui::ObjId;
using kavo_ui::ObjType;
using kavo_ui::ScalarValue;
using kavo_ui::StateDocument;
using settings::peek_state_flag;
using settings::seed_text_field;
using settings::take_state_flag;

// The dots are part of one flat key in the root map, not a path through nested maps.
constexpr std::string_view key = "network.hotspot.ssid";

// get() can fail as well as find nothing. The failure is reported here as a test error, so an
// empty result means the key is absent.
std::optional<DocValue> value_at(const StateDocument& document, ObjId object, std::string_view at) {
  auto found = document.get(object, at);
  EXPECT_TRUE(found.has_value());
  return found ? *found : std::nullopt;
}

struct SeedCase {
  std::string name;
  std::function<void(StateDocument&)> prepare;
  std::string text;
};

TEST(SeedTextField, TurnsWhatTheKeyHoldsIntoATextObjectSeededOnlyFromAString) {
  // Only a string supplies starting text. Other values aren't converted, so 42 becomes an empty
  // text and not "42".
  const std::vector<SeedCase> cases{
      {"a string becomes its text", [](StateDocument& d) { (void)d.put(ObjId::root(), key, "abc"); }, "abc"},
      {"a non-ASCII string is kept whole",
       [](StateDocument& d) { (void)d.put(ObjId::root(), key, "Café Č"); },
       "Café Č"},
      {"an empty string gives an empty text", [](StateDocument& d) { (void)d.put(ObjId::root(), key, ""); }, ""},
      {"a missing key gives an empty text", [](StateDocument&) {}, ""},
      {"a number gives an empty text",
       [](StateDocument& d) { (void)d.put(ObjId::root(), key, ScalarValue::int64(42)); },
       ""},
      {"the boolean true gives an empty text", [](StateDocument& d) { (void)d.put(ObjId::root(), key, true); }, ""},
      {"null gives an empty text", [](StateDocument& d) { (void)d.put(ObjId::root(), key, ScalarValue::null()); }, ""},
      {"a map object is replaced by an empty text",
       [](StateDocument& d) {
         // The map holds a string of its own, which shows that its contents are dropped and not
         // searched for text.
         auto map = d.put_object(ObjId::root(), key, ObjType::Map);
         (void)d.put(*map, "inner", "abc");
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StateDocument document;
    c.prepare(document);
    ObjId id = seed_text_field(document, ObjId::root(), key);
    // The key itself must now hold the returned object, or edits made through the id would never
    // be seen by readers of the key.
    EXPECT_EQ(value_at(document, ObjId::root(), key)->text_object(), id);
    // The fallback text keeps a failed read apart from an empty text, which several cases expect.
    EXPECT_EQ(document.text(id).value_or("<error>"), c.text);
  }
}

TEST(SeedTextField, KeepsTheSameObjectAndItsEditsOnLaterCalls) {
  StateDocument document;
  (void)document.put(ObjId::root(), key, "abc");
  ObjId first = seed_text_field(document, ObjId::root(), key);
  // Inserts at position 3, the end of "abc", and deletes nothing, giving "abc-5G". Seeding again
  // from the old string would lose this edit.
  ASSERT_TRUE(document.splice_text(first, 3, 0, "-5G").has_value());
  // Taken after the edit, so any difference later can come only from the second seeding.
  auto changes = document.change_count();

  ObjId second = seed_text_field(document, ObjId::root(), key);

  EXPECT_EQ(second, first);
  EXPECT_EQ(document.text(second).value_or("<error>"), "abc-5G");
  EXPECT_EQ(document.change_count(), changes);
}

TEST(SeedTextField, WorksInANestedMap) {
  StateDocument document;
  ObjId form = *document.put_object(ObjId::root(), "users.form", ObjType::Map);
  (void)document.put(form, "name", "Ada");

  ObjId id = seed_text_field(document, form, "name");

  EXPECT_EQ(document.text(id).value_or("<error>"), "Ada");
  // The field was seeded in the form alone: a helper that ignored its parent argument would have
  // left a name in the root.
  EXPECT_FALSE(value_at(document, ObjId::root(), "name").has_value());
}

TEST(SeedTextFieldDeathTest, StopsWhenTheParentIsNoMap) {
  // The statement runs in a child process, so stopping there doesn't end the test run, and the
  // message is matched against what the child writes to standard error. Here the parent exists but
  // is a Text object, which has no keys.
  EXPECT_DEATH(
      {
        StateDocument document;
        ObjId text = *document.put_object(ObjId::root(), "t", ObjType::Text);
        seed_text_field(document, text, key);
      },
      "seed a Text object for an editable field");
  // Here the parent id belongs to no object in the new document, and the helper stops with the
  // same message.
  EXPECT_DEATH(
      {
        StateDocument document;
        seed_text_field(document, ObjId{999}, key);
      },
      "seed a Text object for an editable field");
}

constexpr std::string_view flag = "settings.printers.refresh";

TEST(PutStateIfChanged, ConsumesASetFlagExactlyOnce) {
  StateDocument document;
  (void)document.put(ObjId::root(), flag, true);

  EXPECT_TRUE(take_state_flag(document, flag));
  // Taking the flag writes false and leaves the key in place, so the value has to be present and a
  // scalar before it can be read as a boolean.
  auto left = value_at(document, ObjId::root(), flag);
  ASSERT_TRUE(left.has_value() && left->scalar() != nullptr);
  EXPECT_EQ(left->scalar()->as_bool(), std::optional<bool>(false));
  EXPECT_FALSE(take_state_flag(document, flag));

  (void)document.put(ObjId::root(), flag, true);
  // Setting the flag again arms it again: a take uses up one press, not the key.
  EXPECT_TRUE(take_state_flag(document, flag));
}

TEST(PutStateIfChanged, PeekingLeavesThePressForItsTake) {
  StateDocument document;
  (void)document.put(ObjId::root(), flag, true);
  // Peeking twice must leave this count alone, so several readers can look at a press before one
  // of them takes it.
  const auto changes = document.change_count();

  EXPECT_TRUE(peek_state_flag(document, flag));
  EXPECT_TRUE(peek_state_flag(document, flag));
  EXPECT_EQ(document.change_count(), changes);
  EXPECT_TRUE(take_state_flag(document, flag));
  EXPECT_FALSE(peek_state_flag(document, flag));
}

struct UnsetCase {
  std::string name;
  std::function<void(StateDocument&)> prepare;
};

TEST(PutStateIfChanged, AnswersFalseAndWritesNothingForAnythingButTrue) {
  // Only the boolean true counts as set. Values that merely resemble it, such as the string "true"
  // or the number 1, read as unset.
  const std::vector<UnsetCase> cases{
      {"false", [](StateDocument& d) { (void)d.put(ObjId::root(), flag, false); }},
      {"the string \"true\"", [](StateDocument& d) { (void)d.put(ObjId::root(), flag, "true"); }},
      {"the number 1", [](StateDocument& d) { (void)d.put(ObjId::root(), flag, ScalarValue::uint64(1)); }},
      {"null", [](StateDocument& d) { (void)d.put(ObjId::root(), flag, ScalarValue::null()); }},
      {"a Text object reading true",
       [](StateDocument& d) {
         // The characters spell true, but the value is an object and not a scalar, so it doesn't
         // count either.
         auto text = d.put_object(ObjId::root(), flag, ObjType::Text);
         (void)d.splice_text(*text, 0, 0, "true");
       }},
      {"a missing key", [](StateDocument&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StateDocument document;
    c.prepare(document);
    auto before = value_at(document, ObjId::root(), flag);
    auto changes = document.change_count();

    EXPECT_FALSE(peek_state_flag(document, flag));
    EXPECT_FALSE(take_state_flag(document, flag));
    // A value of the wrong type stays as it was: the take doesn't tidy it up into false.
    EXPECT_EQ(value_at(document, ObjId::root(), flag), before);
    EXPECT_EQ(document.change_count(), changes);
  }
}

TEST(PutStateIfChanged, AnswersFalseWhenTheObjectCannotBeRead) {
  StateDocument document;
  // This call names the object to read, and the id belongs to nothing in the new document. The
  // failed read is answered like an unset flag, without stopping the program as seeding does.
  EXPECT_FALSE(take_state_flag(document, ObjId{999}, flag));
  EXPECT_EQ(document.change_count(), 0U);
}

} // namespace
