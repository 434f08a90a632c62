/*
 * Parses bootc's status text and picks out labels and a link, without throwing on malformed JSON.
 * Each text reader parses its own copy, then walks it through raw pointers that are valid only
 * while that document lives, and returns copied strings. The two label readers follow fixed member
 * paths and end in a fixed text when the deployment exists but names nothing. The link search
 * visits the whole tree instead, because its labels may sit at any level.
 */
#include "update_system/status_document.hpp"

#include <text_forms/json_nesting.hpp>

#include <array>
#include <initializer_list>
#include <vector>

namespace settings {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view previous_image_fallback = "the previous image";
constexpr std::string_view staged_fallback = "Update staged for next boot";
constexpr std::size_t link_limit = 512;
constexpr std::array<std::string_view, 5> link_labels = {
    "org.opencontainers.image.documentation",
    "org.opencontainers.image.url",
    "org.opencontainers.image.source",
    "documentation",
    "releaseNotes",
};

// The nesting check comes before the parser, so text nested too deeply is refused without being
// parsed. Exceptions are switched off, which makes a syntax error come back as a discarded value.
std::optional<Json> parse(std::string_view text) {
  if (text_forms::json_nests_too_deep(text)) {
    return std::nullopt;
  }
  auto document = Json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    return std::nullopt;
  }
  return document;
}

// The value at the path of member names, each step through an object.
const Json* member_at(const Json& value, std::initializer_list<std::string_view> path) {
  // An empty path yields the value itself. The returned pointer refers into that value, so the
  // caller must keep the document alive and unchanged while using it.
  const Json* current = &value;
  for (auto name : path) {
    if (!current->is_object()) {
      return nullptr;
    }
    auto found = current->find(name);
    if (found == current->end()) {
      return nullptr;
    }
    current = &*found;
  }
  return current;
}

std::optional<std::string> string_at(const Json& value, std::initializer_list<std::string_view> path) {
  const Json* found = member_at(value, path);
  return found != nullptr && found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
}

// The deployment entry "status"."<entry>"; null, missing or not an object is none.
const Json* deployment(const Json& document, std::string_view entry) {
  const Json* found = member_at(document, {"status", entry});
  return found != nullptr && found->is_object() ? found : nullptr;
}

bool qualifies_as_link(const Json& value) {
  if (!value.is_string()) {
    return false;
  }
  const auto& text = value.get_ref<const std::string&>();
  auto scheme_end = text.find("://");
  return scheme_end != std::string::npos && text.substr(0, scheme_end) == "https" && text.size() <= link_limit;
}

} // namespace

std::optional<std::string> rollback_target_label(std::string_view status_document) {
  auto document = parse(status_document);
  const Json* rollback = document ? deployment(*document, "rollback") : nullptr;
  if (rollback == nullptr) {
    return std::nullopt;
  }
  // The path starts at the deployment entry: {"image":{"image":{"image":"example/os:41"}}} gives
  // "example/os:41".
  if (auto reference = string_at(*rollback, {"image", "image", "image"})) {
    return reference;
  }
  if (auto version = string_at(*rollback, {"image", "version"})) {
    return version;
  }
  return std::string(previous_image_fallback);
}

std::optional<std::string> staged_update_label(std::string_view status_document) {
  auto document = parse(status_document);
  const Json* staged = document ? deployment(*document, "staged") : nullptr;
  if (staged == nullptr) {
    return std::nullopt;
  }
  if (auto version = string_at(*staged, {"version"})) {
    return version;
  }
  if (auto reference = string_at(*staged, {"image", "image", "image"})) {
    return reference;
  }
  return std::string(staged_fallback);
}

std::optional<std::string> release_notes_link(std::string_view status_document) {
  auto document = parse(status_document);
  return document ? find_release_notes_link(*document) : std::nullopt;
}

std::optional<std::string> find_release_notes_link(const Json& value) {
  // Depth first with a stack of its own, so a deeply nested document cannot
  // exhaust the thread's stack; children are pushed last-first to keep the
  // printed order.
  std::vector<const Json*> pending = {&value};
  while (!pending.empty()) {
    const Json* current = pending.back();
    pending.pop_back();
    if (current->is_object()) {
      // An object's own labels are tried before any of its children, in the order of link_labels
      // rather than the printed order. A label whose value does not qualify is passed over, and
      // the next one is tried.
      for (auto label : link_labels) {
        if (auto found = current->find(label); found != current->end() && qualifies_as_link(*found)) {
          return found->get<std::string>();
        }
      }
    }
    if (current->is_object() || current->is_array()) {
      // With children a and b, b is pushed first and a is popped first, so everything beneath a is
      // visited before b. Strings, numbers and other scalars push nothing.
      for (auto child = current->rbegin(); child != current->rend(); ++child) {
        pending.push_back(&*child);
      }
    }
  }
  return std::nullopt;
}

} // namespace settings
