#pragma once
// The state document a widget tree records its controls' values into, and the
// context of a sync.
//
// A document is a root map from keys to typed scalars (null, bool, signed and
// unsigned 64-bit integers, f64, string) and to objects: Text objects (a
// string edited by splicing) and nested maps. Objects have ids that stay
// valid as long as the object is reachable from the root. There is no
// merging: one document belongs to one place. Every write is a change; the
// heads name the latest one, so two equal heads mean no write in between.
// Reads never change the heads.

#include <kavo_ui/instant.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kavo_ui {

class ScreenTime;

// An object of a document. The root map always exists.
struct ObjId {
  std::uint64_t value = 0;

  static constexpr ObjId root() { return ObjId{0}; }
  bool is_root() const { return value == 0; }

  friend auto operator<=>(const ObjId&, const ObjId&) = default;
};

enum class ObjType : std::uint8_t { Map, Text };

struct Null {
  friend bool operator==(const Null&, const Null&) = default;
};

// A scalar value. Integers are built with the named constructors so that a
// literal never picks the wrong kind.
struct ScalarValue {
  std::variant<Null, bool, std::int64_t, std::uint64_t, double, std::string> value;

  ScalarValue() = default;
  ScalarValue(bool b) : value(b) {}                          // NOLINT: a bool is a scalar
  ScalarValue(std::string s) : value(std::move(s)) {}        // NOLINT
  ScalarValue(std::string_view s) : value(std::string(s)) {} // NOLINT
  ScalarValue(const char* s) : value(std::string(s)) {}      // NOLINT: never the bool constructor

  static ScalarValue null() { return ScalarValue{}; }
  static ScalarValue int64(std::int64_t v) { return from(v); }
  static ScalarValue uint64(std::uint64_t v) { return from(v); }
  static ScalarValue f64(double v) { return from(v); }

  bool is_null() const { return std::holds_alternative<Null>(value); }
  std::optional<bool> as_bool() const { return get<bool>(); }
  std::optional<std::int64_t> as_int64() const { return get<std::int64_t>(); }
  std::optional<std::uint64_t> as_uint64() const { return get<std::uint64_t>(); }
  std::optional<double> as_f64() const { return get<double>(); }
  // The text of a string scalar; none for every other kind.
  const std::string* as_str() const { return std::get_if<std::string>(&value); }

  friend bool operator==(const ScalarValue&, const ScalarValue&) = default;

private:
  template <class T> static ScalarValue from(T v) {
    ScalarValue s;
    s.value = v;
    return s;
  }
  template <class T> std::optional<T> get() const {
    const auto* v = std::get_if<T>(&value);
    return v == nullptr ? std::nullopt : std::optional<T>(*v);
  }
};

struct ObjectRef {
  ObjType type = ObjType::Map;
  ObjId id;
  friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
};

// What a key holds: a scalar or an object.
struct DocValue {
  std::variant<ScalarValue, ObjectRef> value;

  const ScalarValue* scalar() const { return std::get_if<ScalarValue>(&value); }
  const ObjectRef* object() const { return std::get_if<ObjectRef>(&value); }
  // The id of a Text object; none for anything else.
  std::optional<ObjId> text_object() const {
    const auto* o = object();
    return o != nullptr && o->type == ObjType::Text ? std::optional<ObjId>(o->id) : std::nullopt;
  }

  friend bool operator==(const DocValue&, const DocValue&) = default;
};

struct DocumentError {
  enum class Kind : std::uint8_t {
    UnknownObject, // the id names no object reachable from the root
    WrongObjectType,
    OutOfRange, // a text position or deletion beyond the end of the text
  };
  Kind kind = Kind::UnknownObject;
  std::string detail;

  std::string display() const { return detail; }
  friend bool operator==(const DocumentError&, const DocumentError&) = default;
};

// 16 bytes naming the writer of a document.
struct ActorId {
  std::array<std::uint8_t, 16> bytes{};

  // A random actor.
  static ActorId random();
  std::vector<std::uint8_t> to_bytes() const { return {bytes.begin(), bytes.end()}; }

  friend bool operator==(const ActorId&, const ActorId&) = default;
};

// Names one change: the actor and its change number.
struct ChangeHash {
  std::array<std::uint8_t, 32> bytes{};
  friend auto operator<=>(const ChangeHash&, const ChangeHash&) = default;
};

class StateDocument {
public:
  // An empty document with a random actor.
  StateDocument();
  explicit StateDocument(ActorId actor);

  // The value at the key of a map object: none when the key is absent.
  std::expected<std::optional<DocValue>, DocumentError> get(ObjId object, std::string_view key) const;
  // Writes a scalar at the key of a map object, replacing what was there
  // (an object there is dropped with everything inside it).
  std::expected<void, DocumentError> put(ObjId object, std::string_view key, ScalarValue value);
  // Puts a new, empty object at the key and returns its id.
  std::expected<ObjId, DocumentError> put_object(ObjId object, std::string_view key, ObjType type);
  // Removes the key; removing an absent key is no change.
  std::expected<void, DocumentError> remove(ObjId object, std::string_view key);

  // Text objects. Positions and lengths count Unicode code points, so an
  // edit never splits a character.
  std::expected<void, DocumentError>
  splice_text(ObjId text, std::size_t position, std::size_t delete_count, std::string_view insert);
  std::expected<std::string, DocumentError> text(ObjId text) const;
  std::expected<std::size_t, DocumentError> length(ObjId text) const;

  // The keys of a map object in byte order; empty for anything else.
  std::vector<std::string> keys(ObjId object = ObjId::root()) const;
  // Removes every key of the root map (one change when there was any).
  void clear_root();
  bool empty() const { return keys().empty(); }

  // The latest change, or none for a document nobody wrote to.
  std::vector<ChangeHash> get_heads() const;
  std::uint64_t change_count() const { return changes; }
  const ActorId& get_actor() const { return actor; }

  // Moves the whole content out and leaves this an empty document with a
  // new actor, as if just created.
  StateDocument take();

private:
  using Entry = std::variant<ScalarValue, ObjId>;
  struct MapObject {
    std::map<std::string, Entry, std::less<>> entries;
  };
  struct TextObject {
    std::string text;
  };
  using Object = std::variant<MapObject, TextObject>;

  MapObject* map_object(ObjId id);
  const MapObject* map_object(ObjId id) const;
  std::expected<MapObject*, DocumentError> writable_map(ObjId id);
  std::expected<const TextObject*, DocumentError> text_object(ObjId id) const;
  void drop_entry(const Entry& entry);
  // Puts the entry at the key, dropping what stood there.
  void set_entry(MapObject& map, std::string_view key, Entry entry);
  void drop_object(ObjId id);
  DocValue value_of(const Entry& entry) const;
  void record_change() { changes += 1; }

  ActorId actor;
  std::uint64_t changes = 0;
  std::uint64_t next_object = 1;
  std::unordered_map<std::uint64_t, Object> objects;
};

class SyncContext {
public:
  SyncContext() = default;
  explicit SyncContext(Instant now) : now(now) {}

  // A control recorded an edit during this sync: the pane that takes it reads
  // the document in its next sync, which the loop then runs at once instead of
  // at its slow tick.
  void request_follow_up() { follow_up = true; }
  bool follow_up_requested() const { return follow_up; }

  // The person opened another page during this sync (picked it from the
  // navigation, by pointer or keyboard): it did not appear under their
  // pointer unasked, so a press on it is their own at once.
  void note_page_opened_by_person() { page_opened = true; }
  bool page_opened_by_person() const { return page_opened; }

  // The frame's time, for widgets that keep deadlines.
  Instant now{};
  // The frame's record of what has been on screen since when; none where
  // nothing keeps one. A widget that waits on screen tells it that it is
  // still there.
  ScreenTime* screen_time = nullptr;

private:
  bool follow_up = false;
  bool page_opened = false;
};

} // namespace kavo_ui
