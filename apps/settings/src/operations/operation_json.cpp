/*
 * Converts the operation enums to and from JSON with one set of templates driven by each variant's
 * info. Writing visits the active alternative and appends to a single string. Reading finds the
 * variant index by name, then reads the content into a fresh alternative and puts it in the
 * result. The write_value and read_value overloads recurse through optionals, records and nested
 * enums, so a new field type needs one of each. Errors pass upward as unexpected values and end in
 * read_operation_detailed.
 */
#include "operations/operation_json.hpp"

#include "operations/operation_enums.hpp"
#include "json/float_format.hpp"
#include "json/record_reader.hpp"
#include "json/writer.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>

namespace settings {
namespace {

using json::Read;
using json::Reader;
using json::ReadError;
using settings_store::hardware::OutputMode;
using settings_store::hardware::OutputTransform;

// Decides in record_fields whether a field may be left out.
template <typename T> constexpr bool is_optional = false;
template <typename T> constexpr bool is_optional<std::optional<T>> = true;

// Both arrays follow the variant's alternative order, so a position found in value also indexes
// shapes and is the alternative's index.
template <typename E> struct VariantNames;
template <typename... Vs> struct VariantNames<std::variant<Vs...>> {
  static constexpr std::array<std::string_view, sizeof...(Vs)> value{Vs::info.name...};
  static constexpr std::array<VariantShape, sizeof...(Vs)> shapes{Vs::info.shape...};
};

// Compares exactly, including case. For BluetoothOperation "Refresh" gives 2, and an unknown name
// gives nullopt.
std::optional<std::size_t> find_name(std::span<const std::string_view> names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) {
      return i;
    }
  }
  return std::nullopt;
}

// The order must match output_mode_member_names, because names and members are paired by position.
// This overload gives writable references for reading; the const one serves writing.
auto tie_mode(OutputMode& mode) {
  return std::tie(mode.width, mode.height, mode.refresh_mhz);
}
auto tie_mode(const OutputMode& mode) {
  return std::tie(mode.width, mode.height, mode.refresh_mhz);
}

// ---- writing ----

template <OperationEnum E> void write_enum(std::string& out, const E& value);
// Declared ahead because the templates below call it for OutputMode fields, and argument-dependent
// lookup would not search this namespace for that type.
void write_value(std::string& out, const OutputMode& mode);

void write_value(std::string& out, bool value) {
  json::append_bool(out, value);
}
void write_value(std::string& out, std::uint32_t value) {
  json::append_u64(out, value);
}
void write_value(std::string& out, std::uint64_t value) {
  json::append_u64(out, value);
}
void write_value(std::string& out, std::int64_t value) {
  json::append_i64(out, value);
}
void write_value(std::string& out, double value) {
  json::append_f64(out, value);
}
void write_value(std::string& out, const std::string& value) {
  json::append_string(out, value);
}
void write_value(std::string& out, OutputTransform value) {
  json::append_string(out, settings_store::hardware::output_transform_name(value));
}
template <typename T> void write_value(std::string& out, const std::optional<T>& value) {
  if (value) {
    write_value(out, *value);
  } else {
    out.append("null");
  }
}
template <OperationEnum E> void write_value(std::string& out, const E& value) {
  write_enum(out, value);
}

// N comes from the names, so a tuple with more members than names would compile and leave the
// extra ones unwritten.
template <typename Tuple, std::size_t N>
void write_fields(std::string& out, const Tuple& fields, const std::array<std::string_view, N>& names) {
  out.push_back('{');
  // The fold over the comma operator runs strictly left to right, which keeps the fields in order
  // and puts a comma before every field but the first.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((out.append(I == 0 ? "" : ","),
      json::append_string(out, names[I]),
      out.push_back(':'),
      write_value(out, std::get<I>(fields))),
     ...);
  }
  (std::make_index_sequence<N>{});
  out.push_back('}');
}

void write_value(std::string& out, const OutputMode& mode) {
  write_fields(out, tie_mode(mode), settings_store::hardware::output_mode_member_names);
}

// Produces one of three forms by shape: "Refresh" for a unit, {"Name":value} for a newtype, and
// {"SetPowered":{"enabled":true}} for a record.
template <OperationEnum E> void write_enum(std::string& out, const E& value) {
  std::visit(
      [&out]<typename V>(const V& variant) {
        if constexpr (V::info.shape == VariantShape::unit) {
          json::append_string(out, V::info.name);
          return;
        } else {
          out.push_back('{');
          json::append_string(out, V::info.name);
          out.push_back(':');
          if constexpr (V::info.shape == VariantShape::newtype) {
            write_value(out, std::get<0>(tie_fields(variant)));
          } else {
            write_fields(out, tie_fields(variant), V::info.fields);
          }
          out.push_back('}');
        }
      },
      value);
}

// ---- reading ----

template <typename T, typename Target> Read<void> store(Read<T> read, Target& target) {
  // On failure the target keeps its old value.
  if (!read) {
    return std::unexpected(std::move(read.error()));
  }
  target = std::move(*read);
  return {};
}

// Declared ahead because enum fields read through read_enum, which itself comes back to read_value
// for its content.
template <OperationEnum E> Read<E> read_enum(Reader& reader);

Read<void> read_value(Reader& reader, bool& value) {
  return store(reader.read_bool(), value);
}
Read<void> read_value(Reader& reader, std::uint32_t& value) {
  return store(reader.read_u32(), value);
}
Read<void> read_value(Reader& reader, std::uint64_t& value) {
  return store(reader.read_u64(), value);
}
Read<void> read_value(Reader& reader, std::int64_t& value) {
  return store(reader.read_i64(), value);
}
Read<void> read_value(Reader& reader, double& value) {
  return store(reader.read_f64(), value);
}
Read<void> read_value(Reader& reader, std::string& value) {
  return store(reader.read_string(), value);
}
Read<void> read_value(Reader& reader, OutputMode& value);
Read<void> read_value(Reader& reader, OutputTransform& value);
template <typename T> Read<void> read_value(Reader& reader, std::optional<T>& value) {
  // Two results are in play: null itself may be an error, while *null says whether a null was
  // there and consumed.
  auto null = reader.take_null();
  if (!null) {
    return std::unexpected(std::move(null.error()));
  }
  if (*null) {
    value.reset();
    return {};
  }
  // Read into a local first, so a failed read leaves the caller's optional unchanged.
  T inner{};
  auto read = read_value(reader, inner);
  if (read) {
    value = std::move(inner);
  }
  return read;
}
template <OperationEnum E> Read<void> read_value(Reader& reader, E& value) {
  return store(read_enum<E>(reader), value);
}

// The tied fields as the strict reader's record: each required unless it
// holds an optional, which may be left out of an object (an array must
// still hold it).
template <typename Tuple, std::size_t N>
std::array<json::Field, N> record_fields(Tuple& fields, const std::array<std::string_view, N>& names) {
  // The tuple holds references, so each lambda writes straight into the struct's member. The
  // presence test strips the reference first, or is_optional would never match.
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<json::Field, N>{
        json::Field{names[I],
                    is_optional<std::remove_cvref_t<std::tuple_element_t<I, Tuple>>> ? json::Presence::optional
                                                                                     : json::Presence::required,
                    [&member = std::get<I>(fields)](Reader& reader) { return read_value(reader, member); }}...};
  }
  (std::make_index_sequence<N>{});
}

// A record's content: an object of its fields, or an array of them in order.
// `expected` names it ("struct OutputMode").
template <typename Tuple, std::size_t N>
Read<void>
read_record(Reader& reader, Tuple fields, const std::array<std::string_view, N>& names, std::string_view expected) {
  const auto listed = record_fields(fields, names);
  return json::read_record(reader, listed, expected);
}

Read<void> read_value(Reader& reader, OutputMode& value) {
  return read_record(reader, tie_mode(value), settings_store::hardware::output_mode_member_names, "struct OutputMode");
}

// An externally tagged enum: a string naming a unit variant, or an object
// with the variant name as its single key and the content as its value.
// read_content(index) reads the content of the object form.
template <typename ReadContent>
Read<std::size_t> read_tagged(Reader& reader,
                              std::span<const std::string_view> names,
                              std::span<const VariantShape> shapes,
                              ReadContent&& read_content) {
  constexpr std::string_view identifier = "variant identifier";
  // Looks at the next character without consuming it; the opening brace is eaten separately below.
  // Empty means the input has ended.
  const auto next = reader.parse_whitespace();
  if (!next) {
    return std::unexpected(reader.peek_error(json::message::eof_value));
  }
  if (*next == '"') {
    auto name = reader.read_identifier(identifier);
    if (!name) {
      return std::unexpected(std::move(name.error()));
    }
    const auto index = find_name(names, *name);
    if (!index) {
      return std::unexpected(reader.fix_position(json::unknown_variant(*name, names)));
    }
    // The string form is valid only for units. "SetPowered" alone names a known variant but lacks
    // its content, so it fails as a type error rather than as an unknown name.
    switch (shapes[*index]) {
    case VariantShape::unit:
      return *index;
    case VariantShape::record:
      return std::unexpected(json::invalid_type("unit variant", "struct variant"));
    case VariantShape::newtype:
      break;
    }
    return std::unexpected(json::invalid_type("unit variant", "newtype variant"));
  }
  if (*next != '{') {
    return std::unexpected(reader.peek_error(json::message::expected_value));
  }
  if (auto entered = reader.enter_nested(); !entered) {
    return std::unexpected(std::move(entered.error()));
  }
  reader.eat_char();
  // Wrapped in a lambda so that every early return inside still reaches leave_nested below,
  // keeping the nesting balanced.
  auto index = [&]() -> Read<std::size_t> {
    auto name = reader.read_identifier(identifier);
    if (!name) {
      return std::unexpected(std::move(name.error()));
    }
    const auto found = find_name(names, *name);
    if (!found) {
      return std::unexpected(reader.fix_position(json::unknown_variant(*name, names)));
    }
    if (auto colon = reader.parse_object_colon(); !colon) {
      return std::unexpected(std::move(colon.error()));
    }
    if (auto content = read_content(*found); !content) {
      return std::unexpected(std::move(content.error()));
    }
    return *found;
  }();
  reader.leave_nested();
  if (!index) {
    return index;
  }
  // Only one key is allowed, so a closing brace must follow the content.
  // {"Refresh":null,"Pair":null} stops at the comma with expected_value, and input that ends here
  // gives eof_object.
  const auto after = reader.parse_whitespace();
  if (after == '}') {
    reader.eat_char();
    return index;
  }
  return std::unexpected(reader.error(after ? json::message::expected_value : json::message::eof_object));
}

Read<void> read_value(Reader& reader, OutputTransform& value) {
  // Indexed by the position of the name found, so it needs an entry for every name in
  // output_transform_names.
  static constexpr std::array<VariantShape, 4> shapes{
      VariantShape::unit, VariantShape::unit, VariantShape::unit, VariantShape::unit};
  auto index = read_tagged(reader, settings_store::hardware::output_transform_names, shapes, [&](std::size_t) {
    return reader.read_null();
  });
  if (!index) {
    return std::unexpected(std::move(index.error()));
  }
  // The cast relies on output_transform_names listing the names in the order of the enumerator
  // values, counted from 0.
  value = static_cast<OutputTransform>(*index);
  return {};
}

template <typename E, std::size_t I> Read<void> read_content(Reader& reader, E& value) {
  using V = std::variant_alternative_t<I, E>;
  // Filled apart from value, so a failed read never leaves a half-read alternative in the result.
  V variant{};
  Read<void> read;
  if constexpr (V::info.shape == VariantShape::unit) {
    // A unit in object form must hold null, as in {"Refresh":null}.
    read = reader.read_null();
  } else if constexpr (V::info.shape == VariantShape::newtype) {
    read = read_value(reader, std::get<0>(tie_fields(variant)));
  } else {
    const std::string expected = "struct variant " + std::string(EnumInfo<E>::name) + "::" + std::string(V::info.name);
    read = read_record(reader, tie_fields(variant), V::info.fields, expected);
  }
  if (read) {
    value.template emplace<I>(std::move(variant));
  }
  return read;
}

template <OperationEnum E> Read<E> read_enum(Reader& reader) {
  using Names = VariantNames<E>;
  // Starts as the first alternative, so that one must be default-constructible.
  E value;
  auto index = read_tagged(reader, Names::value, Names::shapes, [&](std::size_t found) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      Read<void> read;
      ((found == I ? (void)(read = read_content<E, I>(reader, value)) : (void)0), ...);
      return read;
    }
    (std::make_index_sequence<std::variant_size_v<E>>{});
  });
  if (!index) {
    return std::unexpected(std::move(index.error()));
  }
  // The string form never calls the content callback, so value still holds alternative 0.
  // "Refresh" in BluetoothOperation has index 2 and is emplaced here, while in NetworkOperation it
  // is 0 and already in place.
  if (Names::shapes[*index] == VariantShape::unit && value.index() != *index) {
    // The string form names a unit variant without content to read.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((*index == I ? (void)value.template emplace<I>() : (void)0), ...);
    }
    (std::make_index_sequence<std::variant_size_v<E>>{});
  }
  return value;
}

} // namespace

template <OperationEnum E> std::string operation_json(const E& operation) {
  std::string out;
  write_enum(out, operation);
  return out;
}

// Reads exactly one value from the document. Errors raised without a position, such as a type
// mismatch, pass through fix_position before they are returned.
template <OperationEnum E> std::expected<E, ReadError> read_operation_detailed(std::string_view document) {
  Reader reader(document);
  auto value = read_enum<E>(reader);
  if (!value) {
    return std::unexpected(reader.fix_position(std::move(value.error())));
  }
  // Without this check, text after a complete value would go unnoticed.
  if (auto end = reader.end(); !end) {
    return std::unexpected(std::move(end.error()));
  }
  return value;
}

namespace instances {

// Instantiated below for every enum: naming each codec in a member
// compiles it in this file, where its definition is.
template <class List> struct CodecsOf;
template <class... Es> struct CodecsOf<TypeList<Es...>> {
  static auto entries() { return std::tuple{std::pair{&operation_json<Es>, &read_operation_detailed<Es>}...}; }
};

// The explicit instantiation also instantiates entries(), which nothing here calls. An implicit
// use of the class would leave that body, and so the codecs it names, uninstantiated.
template struct CodecsOf<OperationEnums>;

} // namespace instances

} // namespace settings
