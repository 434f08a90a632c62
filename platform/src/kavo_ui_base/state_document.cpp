/*
 * Stores a tree of maps and texts in one flat table keyed by object id, where a map entry is
 * either a scalar or the id of a child. A write first resolves its object id, failing on an
 * unknown id or the wrong type, then edits the entry, drops the subtree that was replaced and
 * records a change. Text positions are counted in code points and turned into byte offsets before
 * an edit. The heads are computed from the actor and the change count alone.
 */
#include <kavo_ui/state_document.hpp>

#include <random>
#include <utility>

namespace kavo_ui {

namespace {

bool starts_code_point(char c) {
  // UTF-8 continuation bytes have 10 as their top bits. In "é", 0xC3 masks to 0xC0 and starts a
  // character, while 0xA9 masks to 0x80 and does not.
  return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
}

std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    count += starts_code_point(c) ? 1 : 0;
  }
  return count;
}

// The byte offset of the code point at `position`; the text's size for the
// position just past the end; none beyond it.
std::optional<std::size_t> byte_offset(std::string_view text, std::size_t position) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (starts_code_point(text[i])) {
      // In "aéb" position 2 is byte 3, as the second byte of "é" is not counted; position 3 gives
      // the size, 4, and position 4 gives none.
      if (seen == position) {
        return i;
      }
      ++seen;
    }
  }
  return seen == position ? std::optional<std::size_t>(text.size()) : std::nullopt;
}

DocumentError unknown_object(ObjId id) {
  return DocumentError{DocumentError::Kind::UnknownObject,
                       "no object " + std::to_string(id.value) + " in the document"};
}

DocumentError wrong_type(ObjId id, std::string_view wanted) {
  return DocumentError{DocumentError::Kind::WrongObjectType,
                       "object " + std::to_string(id.value) + " is not a " + std::string(wanted)};
}

} // namespace

ActorId ActorId::random() {
  std::random_device device;
  ActorId id;
  for (auto& b : id.bytes) {
    b = static_cast<std::uint8_t>(device() & 0xFFU);
  }
  return id;
}

StateDocument::StateDocument() : StateDocument(ActorId::random()) {
}

StateDocument::StateDocument(ActorId actor) : actor(actor) {
  // The root map exists from construction on; clear_root uses it without a null check.
  objects.emplace(ObjId::root().value, MapObject{});
}

StateDocument::MapObject* StateDocument::map_object(ObjId id) {
  auto it = objects.find(id.value);
  return it == objects.end() ? nullptr : std::get_if<MapObject>(&it->second);
}

const StateDocument::MapObject* StateDocument::map_object(ObjId id) const {
  auto it = objects.find(id.value);
  return it == objects.end() ? nullptr : std::get_if<MapObject>(&it->second);
}

std::expected<StateDocument::MapObject*, DocumentError> StateDocument::writable_map(ObjId id) {
  // Checked apart from the type, because map_object returns null both for a missing id and for a
  // text.
  if (!objects.contains(id.value)) {
    return std::unexpected(unknown_object(id));
  }
  MapObject* map = map_object(id);
  if (map == nullptr) {
    return std::unexpected(wrong_type(id, "map"));
  }
  return map;
}

std::expected<const StateDocument::TextObject*, DocumentError> StateDocument::text_object(ObjId id) const {
  auto it = objects.find(id.value);
  if (it == objects.end()) {
    return std::unexpected(unknown_object(id));
  }
  const auto* text = std::get_if<TextObject>(&it->second);
  if (text == nullptr) {
    return std::unexpected(wrong_type(id, "text"));
  }
  return text;
}

DocValue StateDocument::value_of(const Entry& entry) const {
  if (const auto* scalar = std::get_if<ScalarValue>(&entry)) {
    return DocValue{*scalar};
  }
  ObjId id = std::get<ObjId>(entry);
  auto it = objects.find(id.value);
  // An id that does not resolve is reported as a map.
  ObjType type = it != objects.end() && std::holds_alternative<TextObject>(it->second) ? ObjType::Text : ObjType::Map;
  return DocValue{ObjectRef{type, id}};
}

// An object that leaves the tree goes with everything inside it, so its id
// stops resolving instead of reaching a detached object.
void StateDocument::drop_entry(const Entry& entry) {
  if (const auto* id = std::get_if<ObjId>(&entry)) {
    drop_object(*id);
  }
}

void StateDocument::drop_object(ObjId id) {
  auto it = objects.find(id.value);
  if (it == objects.end()) {
    return;
  }
  // The object leaves the table before its children are walked, so the recursive erases do not
  // touch the map being iterated.
  Object gone = std::move(it->second);
  objects.erase(it);
  if (auto* map = std::get_if<MapObject>(&gone)) {
    for (const auto& [key, entry] : map->entries) {
      drop_entry(entry);
    }
  }
}

std::expected<std::optional<DocValue>, DocumentError> StateDocument::get(ObjId object, std::string_view key) const {
  if (!objects.contains(object.value)) {
    return std::unexpected(unknown_object(object));
  }
  const MapObject* map = map_object(object);
  if (map == nullptr) {
    return std::unexpected(wrong_type(object, "map"));
  }
  auto it = map->entries.find(key);
  if (it == map->entries.end()) {
    // A missing key is a success without a value, unlike a missing object, which is an error.
    return std::optional<DocValue>{};
  }
  return std::optional<DocValue>{value_of(it->second)};
}

void StateDocument::set_entry(MapObject& map, std::string_view key, Entry entry) {
  auto it = map.entries.find(key);
  if (it == map.entries.end()) {
    map.entries.emplace(std::string(key), std::move(entry));
    return;
  }
  // The new entry is in place before the old one's subtree is dropped.
  Entry old = std::exchange(it->second, std::move(entry));
  drop_entry(old);
}

std::expected<void, DocumentError> StateDocument::put(ObjId object, std::string_view key, ScalarValue value) {
  auto map = writable_map(object);
  if (!map) {
    return std::unexpected(map.error());
  }
  set_entry(**map, key, std::move(value));
  record_change();
  return {};
}

std::expected<ObjId, DocumentError> StateDocument::put_object(ObjId object, std::string_view key, ObjType type) {
  auto map = writable_map(object);
  if (!map) {
    return std::unexpected(map.error());
  }
  // The counter does not step back when an object is dropped, so an old id does not come to name a
  // newer object.
  ObjId id{next_object++};
  // The map pointer is last used here, before the table grows below. Whatever the key held is
  // dropped even if it had the same type, so the caller gets an empty object.
  set_entry(**map, key, id);
  if (type == ObjType::Text) {
    objects.emplace(id.value, TextObject{});
  } else {
    objects.emplace(id.value, MapObject{});
  }
  record_change();
  return id;
}

std::expected<void, DocumentError> StateDocument::remove(ObjId object, std::string_view key) {
  auto map = writable_map(object);
  if (!map) {
    return std::unexpected(map.error());
  }
  auto& entries = (*map)->entries;
  auto it = entries.find(key);
  if (it == entries.end()) {
    // Removing an absent key succeeds and records no change.
    return {};
  }
  Entry old = std::move(it->second);
  entries.erase(it);
  drop_entry(old);
  record_change();
  return {};
}

std::expected<void, DocumentError>
StateDocument::splice_text(ObjId text, std::size_t position, std::size_t delete_count, std::string_view insert) {
  auto found = text_object(text);
  if (!found) {
    return std::unexpected(found.error());
  }
  // text_object gives read access only, so the object is looked up again for writing; its check
  // means neither at nor get can throw here.
  std::string& content = std::get<TextObject>(objects.at(text.value)).text;
  auto start = byte_offset(content, position);
  if (!start) {
    return std::unexpected(DocumentError{DocumentError::Kind::OutOfRange,
                                         "position " + std::to_string(position) + " is beyond the end of the text"});
  }
  // Guards against the sum wrapping around: position 2 with the largest delete_count adds up to 1,
  // which is below 2 and is refused.
  auto end = position + delete_count < position ? std::nullopt : byte_offset(content, position + delete_count);
  if (!end) {
    return std::unexpected(DocumentError{DocumentError::Kind::OutOfRange,
                                         "cannot delete " + std::to_string(delete_count) + " characters at position " +
                                             std::to_string(position)});
  }
  // Comes after the range checks, so an empty edit beyond the end is still an error, while one in
  // range records no change.
  if (delete_count == 0 && insert.empty()) {
    return {};
  }
  // Deleting one character at position 1 of "aéb" gives start 1 and end 3, so both bytes of "é" go
  // together.
  content.replace(*start, *end - *start, insert);
  record_change();
  return {};
}

std::expected<std::string, DocumentError> StateDocument::text(ObjId text) const {
  auto found = text_object(text);
  if (!found) {
    return std::unexpected(found.error());
  }
  return (*found)->text;
}

std::expected<std::size_t, DocumentError> StateDocument::length(ObjId text) const {
  auto found = text_object(text);
  if (!found) {
    return std::unexpected(found.error());
  }
  return code_points((*found)->text);
}

std::vector<std::string> StateDocument::keys(ObjId object) const {
  std::vector<std::string> out;
  // An unknown id or a text yields an empty list here, not an error.
  if (const MapObject* map = map_object(object)) {
    for (const auto& [key, entry] : map->entries) {
      out.push_back(key);
    }
  }
  return out;
}

void StateDocument::clear_root() {
  MapObject* root = map_object(ObjId::root());
  if (root->entries.empty()) {
    return;
  }
  auto gone = std::move(root->entries);
  // A moved-from container may still hold elements, so it is emptied explicitly.
  root->entries.clear();
  for (const auto& [key, entry] : gone) {
    drop_entry(entry);
  }
  record_change();
}

std::vector<ChangeHash> StateDocument::get_heads() const {
  if (changes == 0) {
    return {};
  }
  ChangeHash hash;
  std::copy(actor.bytes.begin(), actor.bytes.end(), hash.bytes.begin());
  for (std::size_t i = 0; i < 8; ++i) {
    // The count goes in with its highest byte first: 258 changes put 1 in byte 22 and 2 in byte
    // 23.
    hash.bytes[16 + i] = static_cast<std::uint8_t>((changes >> (8 * (7 - i))) & 0xFFU);
  }
  return {hash};
}

StateDocument StateDocument::take() {
  // The move leaves this document without dependable content, so it is replaced by a fresh one
  // with its own random actor and an empty root.
  StateDocument taken = std::move(*this);
  *this = StateDocument();
  return taken;
}

} // namespace kavo_ui
