/*
 * Exercises a keyed document whose root map holds scalars, text objects and nested maps, and which
 * records its writes as changes. Objects are addressed by the id that put_object returns, and that
 * id stops resolving once the object is replaced, removed or cleared. Operations return a result
 * holding a value or an error kind. The heads stand for the current state of the history, so
 * comparing them before and after a call shows whether it recorded a change.
 */
#include <kavo_ui/state_document.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace kavo_ui;

constexpr ObjId root = ObjId::root();

// Every byte of the id gets the seed, so different seeds give different actors and equal seeds
// equal ones.
ActorId actor(std::uint8_t seed) {
  ActorId id;
  id.bytes.fill(seed);
  return id;
}

// The outer result is unwrapped here, so nullopt means that the key is absent, not that the lookup
// failed.
std::optional<DocValue> read(const StateDocument& doc, std::string_view key) {
  return doc.get(root, key).value();
}

TEST(StateDocument, StoresAndReadsEveryScalarKind) {
  struct Case {
    std::string name;
    ScalarValue value;
  };
  std::vector<Case> cases = {
      {"null", ScalarValue::null()},
      {"bool", ScalarValue(true)},
      {"int64", ScalarValue::int64(std::numeric_limits<std::int64_t>::min())},
      {"uint64", ScalarValue::uint64(std::numeric_limits<std::uint64_t>::max())},
      {"f64", ScalarValue::f64(-0.25)},
      {"string", ScalarValue("Dark")},
      {"empty string", ScalarValue("")},
  };
  StateDocument doc(actor(1));
  for (const auto& c : cases) {
    ASSERT_TRUE(doc.put(root, c.name, c.value)) << c.name;
  }
  for (const auto& c : cases) {
    auto got = read(doc, c.name);
    ASSERT_TRUE(got.has_value()) << c.name;
    // Stops the test before the next line dereferences the pointer, which is null for a value that
    // is not a scalar.
    ASSERT_NE(got->scalar(), nullptr) << c.name;
    EXPECT_EQ(*got->scalar(), c.value) << c.name;
  }
  // Kinds stay apart: a signed 1 is not an unsigned 1, nor true.
  ASSERT_TRUE(doc.put(root, "one", ScalarValue::int64(1)));
  EXPECT_EQ(read(doc, "one")->scalar()->as_uint64(), std::nullopt);
  EXPECT_EQ(read(doc, "one")->scalar()->as_bool(), std::nullopt);
  EXPECT_EQ(read(doc, "absent"), std::nullopt);
}

TEST(StateDocument, SplicesAndReadsATextObject) {
  StateDocument doc(actor(1));
  ObjId text = doc.put_object(root, "network.hotspot.ssid", ObjType::Text).value();
  ASSERT_TRUE(doc.splice_text(text, 0, 0, "Kavo"));
  // Appending at 4, the length of "Kavo", gives "Kavo café". The next splice drops the four
  // characters from position 5 and puts "Café" in their place.
  ASSERT_TRUE(doc.splice_text(text, 4, 0, " café"));
  ASSERT_TRUE(doc.splice_text(text, 5, 4, "Café")); // positions count characters
  EXPECT_EQ(doc.text(text).value(), "Kavo Café");
  // Nine characters, though the text takes ten bytes in UTF-8, where "é" needs two.
  EXPECT_EQ(doc.length(text).value(), 9U);

  auto at_key = read(doc, "network.hotspot.ssid");
  ASSERT_TRUE(at_key.has_value());
  EXPECT_EQ(at_key->text_object(), text);
  EXPECT_EQ(at_key->scalar(), nullptr);
}

TEST(StateDocument, RefusesEditsOutsideTheTextOrOnTheWrongObject) {
  StateDocument doc(actor(1));
  ObjId text = doc.put_object(root, "t", ObjType::Text).value();
  ASSERT_TRUE(doc.splice_text(text, 0, 0, "ab"));
  // Taken before the refused calls and compared after them, to show that a refused edit leaves
  // neither text nor history changed.
  auto heads = doc.get_heads();

  // The text has length 2, so an insert may start at 2 at the latest. The next case starts inside
  // the text, but 1 + 2 = 3 runs past its end.
  EXPECT_EQ(doc.splice_text(text, 3, 0, "x").error().kind, DocumentError::Kind::OutOfRange);
  EXPECT_EQ(doc.splice_text(text, 1, 2, "").error().kind, DocumentError::Kind::OutOfRange);
  // Adding 1 to the largest size_t wraps round to 0, so a bounds check that simply adds position
  // and count would let this through.
  EXPECT_EQ(doc.splice_text(text, 1, std::numeric_limits<std::size_t>::max(), "").error().kind,
            DocumentError::Kind::OutOfRange);
  EXPECT_EQ(doc.put(text, "k", ScalarValue(true)).error().kind, DocumentError::Kind::WrongObjectType);
  EXPECT_EQ(doc.text(root).error().kind, DocumentError::Kind::WrongObjectType);
  EXPECT_EQ(doc.get(ObjId{999}, "k").error().kind, DocumentError::Kind::UnknownObject);
  EXPECT_EQ(doc.text(text).value(), "ab");
  EXPECT_EQ(doc.get_heads(), heads);
}

TEST(StateDocument, AnObjectReplacedOrRemovedIsGone) {
  StateDocument doc(actor(1));
  ObjId text = doc.put_object(root, "field", ObjType::Text).value();
  // Writing a scalar to the same key drops the text object, and the id still held for it no longer
  // resolves.
  ASSERT_TRUE(doc.put(root, "field", ScalarValue("plain")));
  EXPECT_EQ(doc.text(text).error().kind, DocumentError::Kind::UnknownObject);
  EXPECT_EQ(*read(doc, "field")->scalar()->as_str(), "plain");

  ObjId map = doc.put_object(root, "group", ObjType::Map).value();
  ObjId inner = doc.put_object(map, "name", ObjType::Text).value();
  // Removing the map takes its contents along: the nested text is unknown afterwards although it
  // was never removed by itself.
  ASSERT_TRUE(doc.remove(root, "group"));
  EXPECT_EQ(read(doc, "group"), std::nullopt);
  EXPECT_EQ(doc.text(inner).error().kind, DocumentError::Kind::UnknownObject);
}

TEST(StateDocument, HeadsMoveOnWritesAndNotOnReads) {
  StateDocument doc(actor(7));
  EXPECT_TRUE(doc.get_heads().empty());

  ASSERT_TRUE(doc.put(root, "appearance.theme", ScalarValue("Dark")));
  auto after_write = doc.get_heads();
  ASSERT_EQ(after_write.size(), 1U);

  (void)doc.get(root, "appearance.theme");
  (void)doc.keys();
  (void)doc.get(root, "missing");
  EXPECT_EQ(doc.get_heads(), after_write);

  ASSERT_TRUE(doc.put(root, "appearance.theme", ScalarValue("Dark"))); // an equal value is still a write
  EXPECT_NE(doc.get_heads(), after_write);

  auto before = doc.get_heads();
  ASSERT_TRUE(doc.remove(root, "never.there"));
  ASSERT_TRUE(doc.splice_text(doc.put_object(root, "t", ObjType::Text).value(), 0, 0, ""));
  auto objects_put = doc.get_heads();
  EXPECT_NE(objects_put, before);
  // The three changes are the two puts of the theme and the put_object. Removing an absent key and
  // splicing nothing into an empty text add none.
  EXPECT_EQ(doc.change_count(), 3U);
  EXPECT_EQ(doc.get_actor(), actor(7));
}

TEST(StateDocument, TakingTheDocumentLeavesAnEmptyOne) {
  StateDocument doc(actor(3));
  ASSERT_TRUE(doc.put(root, "a11y.large_cursor", ScalarValue(true)));
  ObjId text = doc.put_object(root, "users.form.name", ObjType::Text).value();
  ASSERT_TRUE(doc.splice_text(text, 0, 0, "Ada"));

  StateDocument taken = doc.take();
  EXPECT_TRUE(doc.empty());
  EXPECT_TRUE(doc.get_heads().empty());
  // The actor went with the content, so the emptied document must not go on writing under the same
  // identity.
  EXPECT_NE(doc.get_actor(), actor(3));
  EXPECT_EQ(doc.text(text).error().kind, DocumentError::Kind::UnknownObject);

  EXPECT_EQ(taken.keys(), (std::vector<std::string>{"a11y.large_cursor", "users.form.name"}));
  // Ids handed out before the take keep working, but only on the document that now holds the
  // content.
  EXPECT_EQ(taken.text(text).value(), "Ada");
  EXPECT_EQ(taken.get_actor(), actor(3));
}

TEST(StateDocument, ClearingTheRootRemovesEveryKey) {
  StateDocument doc(actor(1));
  ASSERT_TRUE(doc.put(root, "region.currency", ScalarValue("EUR")));
  ObjId text = doc.put_object(root, "region.currency.edit", ObjType::Text).value();
  // Clears scalars and objects alike, so the id of the text goes stale just as it does after a
  // remove.
  doc.clear_root();
  EXPECT_TRUE(doc.empty());
  EXPECT_EQ(doc.text(text).error().kind, DocumentError::Kind::UnknownObject);

  auto heads = doc.get_heads();
  doc.clear_root(); // nothing to clear: no change
  EXPECT_EQ(doc.get_heads(), heads);
}

} // namespace
