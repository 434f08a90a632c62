/*
 * Fills the targets behind a list of Fields from one JSON array or object. read_record peeks at
 * the opening bracket, enters a nesting level and passes the content to visit_seq or visit_map,
 * which call the fields' own readers. The first failure ends the reading and travels back as the
 * error of Read<void>. Targets are written as values arrive, so a failed read can leave some of
 * them already changed.
 */
#include "json/record_reader.hpp"

#include <optional>
#include <string>
#include <vector>

namespace settings::json {
namespace {

std::string counted(std::string_view expected, std::size_t count) {
  return std::string(expected) + " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
}

// Pairs elements with fields by position and asks for no element past the last field; whatever
// follows is left to end_seq in read_record.
Read<void> visit_seq(Reader& reader, std::span<const Field> fields, std::string_view expected) {
  bool first = true;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto has_next = reader.has_next_element(first);
    if (!has_next) {
      return std::unexpected(std::move(has_next.error()));
    }
    if (!*has_next) {
      // The array ended before field i. Defaulted fields are passed over, and the index of the
      // first other one is the length reported: with three fields, one element read and only the
      // second defaulted, j stops at 2.
      for (std::size_t j = i; j < fields.size(); ++j) {
        if (fields[j].presence != Presence::defaulted) {
          return std::unexpected(invalid_length(j, counted(expected, fields.size())));
        }
      }
      return {};
    }
    if (auto read = fields[i].read(reader); !read) {
      return read;
    }
  }
  return {};
}

ReadError unlisted_key(std::string_view key, std::span<const Field> fields) {
  std::vector<std::string_view> names;
  for (const auto& field : fields) {
    names.push_back(field.name);
  }
  return unknown_field(key, names);
}

Read<void> visit_map(Reader& reader, std::span<const Field> fields, UnlistedKeys unlisted) {
  std::vector<bool> seen(fields.size(), false);
  bool first = true;
  while (true) {
    auto key = reader.next_key(first);
    if (!key) {
      return std::unexpected(std::move(key.error()));
    }
    if (!*key) {
      break;
    }
    std::optional<std::size_t> index;
    // The search stops at the first match, so of two fields sharing a name the later one would
    // never be read.
    for (std::size_t i = 0; i < fields.size() && !index; ++i) {
      if (fields[i].name == **key) {
        index = i;
      }
    }
    // Checked before the value is read, so the target still holds the first value. Repeated keys
    // that name no field are not tracked.
    if (index && seen[*index]) {
      return std::unexpected(duplicate_field(fields[*index].name));
    }
    if (!index && unlisted == UnlistedKeys::refused) {
      return std::unexpected(unlisted_key(**key, fields));
    }
    if (auto colon = reader.parse_object_colon(); !colon) {
      return colon;
    }
    // A skipped key's value must still be consumed, or the next next_key would start in front of
    // it.
    auto read = index ? fields[*index].read(reader) : reader.ignore_value();
    if (!read) {
      return read;
    }
    if (index) {
      seen[*index] = true;
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Reports the first gap in field order, not text order. Other absent fields pass, and their
    // targets keep what they held before.
    if (!seen[i] && fields[i].presence == Presence::required) {
      return std::unexpected(missing_field(fields[i].name));
    }
  }
  return {};
}

} // namespace

// The Field keeps a view of the name and a reference to the target, so both must outlive it.
Field text_field(std::string_view name, std::string& target, Presence presence) {
  return {name, presence, into(target, &Reader::read_string)};
}

Field flag_field(std::string_view name, bool& target, Presence presence) {
  return {name, presence, into(target, &Reader::read_bool)};
}

Read<void>
read_record(Reader& reader, std::span<const Field> fields, std::string_view expected, UnlistedKeys unlisted) {
  const auto next = reader.parse_whitespace();
  if (!next) {
    return std::unexpected(reader.peek_error(message::eof_value));
  }
  if (*next != '[' && *next != '{') {
    return std::unexpected(reader.peek_invalid_type(expected));
  }
  // A refused entry returns before anything is consumed and without leave_nested. Once entered, no
  // path returns before leave_nested, which keeps the two calls paired on failure too.
  if (auto entered = reader.enter_nested(); !entered) {
    return entered;
  }
  reader.eat_char();
  const bool is_array = *next == '[';
  auto content = is_array ? visit_seq(reader, fields, expected) : visit_map(reader, fields, unlisted);
  reader.leave_nested();
  // The closing bracket is looked for even after a failure, so that an
  // unplaced failure is placed where reading stopped.
  auto closed = is_array ? reader.end_seq() : reader.end_map();
  // A content failure comes first and hides one from the closing bracket, which is often only its
  // consequence.
  if (!content) {
    return std::unexpected(reader.fix_position(std::move(content.error())));
  }
  if (!closed) {
    return std::unexpected(reader.fix_position(std::move(closed.error())));
  }
  return {};
}

Read<void> read_sequence(Reader& reader, const std::function<Read<void>(Reader&)>& element) {
  const auto next = reader.parse_whitespace();
  if (!next) {
    return std::unexpected(reader.peek_error(message::eof_value));
  }
  if (*next != '[') {
    return std::unexpected(reader.peek_invalid_type("a sequence"));
  }
  if (auto entered = reader.enter_nested(); !entered) {
    return entered;
  }
  reader.eat_char();
  // Starts out as success so that the loop is entered; an empty array then succeeds without
  // calling `element`.
  Read<void> content;
  bool first = true;
  while (content) {
    auto has_next = reader.has_next_element(first);
    if (!has_next) {
      content = std::unexpected(std::move(has_next.error()));
    } else if (!*has_next) {
      break;
    } else {
      content = element(reader);
    }
  }
  reader.leave_nested();
  auto closed = reader.end_seq();
  if (!content) {
    return std::unexpected(reader.fix_position(std::move(content.error())));
  }
  if (!closed) {
    return std::unexpected(reader.fix_position(std::move(closed.error())));
  }
  return {};
}

Read<void> read_record_text(std::string_view text,
                            std::span<const Field> fields,
                            std::string_view expected,
                            UnlistedKeys unlisted) {
  Reader reader(text);
  if (auto read = read_record(reader, fields, expected, unlisted); !read) {
    return read;
  }
  // Reached only after the record was read, so text refused for what trails it has already filled
  // the targets.
  return reader.end();
}

} // namespace settings::json
