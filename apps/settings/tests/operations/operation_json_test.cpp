/*
 * Pins down the JSON form of the settings operations, both as written and as read. Known values
 * are compared with exact text, and documents are read through a table that gives either the value
 * written out again or the exact error with its line and column. A generator then fills every
 * field of every variant of the listed enums and sends the result through writing and reading in
 * both object and array form. The last tests feed in very deep, very large or malformed input, and
 * text that cannot be written as it stands.
 */
#include "operations/operation_json.hpp"
#include "operations/operations.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace {

using namespace settings;
using settings_store::hardware::OutputMode;
using settings_store::hardware::OutputTransform;

TEST(OperationJson, WritesTheWorkedExamplesByteForByte) {
  // A variant without fields is written as a bare string. One with fields becomes an object with a
  // single member named after the variant, as in the cases that follow.
  EXPECT_EQ(operation_json(UpdateOperation{update_operation::Check{}}), R"("Check")");
  EXPECT_EQ(operation_json(NetworkOperation{network_operation::Refresh{}}), R"("Refresh")");
  EXPECT_EQ(operation_json(NetworkOperation{network_operation::SetWifiEnabled{true}}),
            R"({"SetWifiEnabled":{"enabled":true}})");
  EXPECT_EQ(operation_json(TimeDateOperation{time_date_operation::SetTimezone{"Europe/Amsterdam"}}),
            R"({"SetTimezone":{"timezone":"Europe/Amsterdam"}})");
  // An absent optional is written as null and not left out, so the member list of a variant stays
  // the same whatever its values.
  EXPECT_EQ(operation_json(AudioOperation{audio_operation::RouteStream{42, true, std::nullopt}}),
            R"({"RouteStream":{"stream_id":42,"playback":true,"device_id":null}})");
  EXPECT_EQ(operation_json(DisplayOperation{display_operation::SetMode{"eDP-1", OutputMode{1920, 1080, 60000}}}),
            R"({"SetMode":{"connector":"eDP-1","mode":{"width":1920,"height":1080,"refresh_mhz":60000}}})");
  EXPECT_EQ(operation_json(DisplayOperation{display_operation::SetTransform{"eDP-1", OutputTransform::rotate90}}),
            R"({"SetTransform":{"connector":"eDP-1","transform":"rotate90"}})");
  EXPECT_EQ(operation_json(PowerOperation{power_operation::SetSuspendTimeout{"default", "15 minutes"}}),
            R"({"SetSuspendTimeout":{"profile":"default","label":"15 minutes"}})");
  EXPECT_EQ(operation_json(DisplayOperation{display_operation::SetColorProfile{"eDP-1", std::nullopt}}),
            R"({"SetColorProfile":{"connector":"eDP-1","profile":null}})");
  // The variants of a setting value hold their content directly: {"Bool":true}, with no field name
  // in between.
  EXPECT_EQ(operation_json(
                SettingsAction{settings_action::SetSetting{"appearance.high_contrast", setting_value::Bool{true}}}),
            R"({"SetSetting":{"key":"appearance.high_contrast","value":{"Bool":true}}})");
}

TEST(OperationJson, WritesFieldValuesInTheirOneForm) {
  EXPECT_EQ(operation_json(TimeDateOperation{time_date_operation::SetTimezone{"a\tb\"c\\d\x01/é\x7f\b\f\n\r"}}),
            "{\"SetTimezone\":{\"timezone\":\"a\\tb\\\"c\\\\d\\u0001/é\x7f\\b\\f\\n\\r\"}}");
  // The largest 64-bit value fits neither a signed integer nor a double exactly, so it has to be
  // written as an unsigned integer.
  EXPECT_EQ(operation_json(KeyboardSourceOperation{keyboard_source_operation::Remove{UINT64_MAX}}),
            R"({"Remove":{"index":18446744073709551615}})");
  EXPECT_EQ(operation_json(DisplayOperation{display_operation::SetBrightness{0.5}}),
            R"({"SetBrightness":{"value":0.5}})");
  // JSON has no spelling for NaN, so null takes its place.
  EXPECT_EQ(operation_json(DisplayOperation{display_operation::SetBrightness{std::nan("")}}),
            R"({"SetBrightness":{"value":null}})");
  EXPECT_EQ(operation_json(SettingValue{setting_value::Int{-3}}), R"({"Int":-3})");
  EXPECT_EQ(operation_json(SettingValue{setting_value::Float{1e16}}), R"({"Float":1e+16})");
  EXPECT_EQ(operation_json(SettingValue{setting_value::Text{"x"}}), R"({"Text":"x"})");
}

// One row: a document read as one enum, and either the value it gives (as
// its written form) or the error text.
struct ReadCase {
  const char* name;
  // Wrapping the reader in a std::function hides which enum it reads, so rows for different enums
  // can share one table.
  std::function<std::expected<std::string, std::string>(std::string_view)> read;
  std::string document;
  std::string expected; // written form of the value, or the error text
};

// Writes the value out again after reading, so a row can state its result as text. This also shows
// normalisation: the array form comes back as an object, members return to their declared order,
// and a left-out optional comes back as null.
template <OperationEnum E> std::expected<std::string, std::string> read_and_write(std::string_view document) {
  auto value = read_operation<E>(document);
  if (!value) {
    return std::unexpected(value.error());
  }
  return operation_json(*value);
}

// The brackets sit inside two objects, so the total nesting is depth + 2. With 125 that makes 127
// levels, which is accepted; with 126 the 128th opening is refused. The 36 characters before the
// brackets put that one at column 36 + 126 = 162.
std::string deep_unknown_member(int depth) {
  return R"({"SetAutomatic":{"enabled":true,"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}}";
}

// Columns start at 1 and count bytes, and an error about a wrong type is placed at the last byte
// consumed. In {"Check":{}} the brace at column 10 has been looked at but not taken, so the error
// says column 9. In {"SetChargeLimit":{"percent":80.0}} the number has been read to its end, at
// column 33. An empty document reports column 0.
TEST(OperationJson, ReadsEdgeCasesToAValueOrTheErrorText) {
  const auto update = read_and_write<UpdateOperation>;
  // The power rows test a u32. A number with a fraction or exponent is a float to the reader even
  // when its value is whole, so 80.0 and 1e2 are refused. So is -0, since an integer cannot keep
  // its sign. 4294967296 is 2^32, one past the range.
  const auto power = read_and_write<PowerOperation>;
  // The display rows test floats and nested values. An integer is accepted in a float field and
  // written back as 1.0, and -0 keeps its sign. 1e400 is an error in a field that is read but
  // passes in an unknown member, while 1e-400 becomes 0.0.
  const auto display = read_and_write<DisplayOperation>;
  // The audio rows test an optional field. In object form it may be missing, but in array form the
  // position counts, so an explicit null has to fill its place.
  const auto audio = read_and_write<AudioOperation>;
  // The keyboard rows test a u64. One past the maximum no longer fits an integer and is reported
  // as a float of the wrong type, while -1 is still an integer and is refused for its value.
  const auto keyboard = read_and_write<KeyboardSourceOperation>;
  // The time rows test strings: a surrogate pair is joined into one character, but half a pair, a
  // raw tab and a byte that is not UTF-8 are errors.
  const auto time = read_and_write<TimeDateOperation>;
  // This enum has a single variant, so its unknown variant message reads "expected `SetSetting`"
  // without "one of".
  const auto action = read_and_write<SettingsAction>;
  const auto value = read_and_write<SettingValue>;
  // The message lists the variant names in a fixed order, so adding or moving an update variant
  // changes this text.
  const std::string update_names = "expected one of `Check`, `Restart`, `ReviewRollback`, `Rollback`, "
                                   "`RefreshFirmware`, `InstallFirmware`, `SetAutomatic`, `SetSchedule`, `SetMetered`";
  const std::vector<ReadCase> cases = {
      {"unit variant as null content", update, R"({"Check":null})", R"("Check")"},
      {"unit variant as string", update, R"("Check")", R"("Check")"},
      {"unit variant with a map", update, R"({"Check":{}})", "invalid type: map, expected unit at line 1 column 9"},
      {"record variant as string",
       update,
       R"("SetAutomatic")",
       "invalid type: unit variant, expected struct variant at line 1 column 14"},
      {"record in array form", update, R"({"SetAutomatic":[true]})", R"({"SetAutomatic":{"enabled":true}})"},
      {"array too short",
       update,
       R"({"SetAutomatic":[]})",
       "invalid length 0, expected struct variant UpdateOperation::SetAutomatic with 1 element at line 1 column 18"},
      {"array too long", update, R"({"SetAutomatic":[true,false]})", "trailing characters at line 1 column 23"},
      {"content neither object nor array",
       update,
       R"({"SetAutomatic":1})",
       "invalid type: integer `1`, expected struct variant UpdateOperation::SetAutomatic at line 1 column 17"},
      {"unknown member skipped",
       update,
       R"({"SetAutomatic":{"enabled":true,"note":[1,2]}})",
       R"({"SetAutomatic":{"enabled":true}})"},
      {"unknown member repeated",
       update,
       R"({"SetAutomatic":{"x":1,"x":{},"enabled":false}})",
       R"({"SetAutomatic":{"enabled":false}})"},
      {"duplicate field",
       update,
       R"({"SetAutomatic":{"enabled":true,"enabled":false}})",
       "duplicate field `enabled` at line 1 column 41"},
      {"missing field", update, R"({"SetAutomatic":{}})", "missing field `enabled` at line 1 column 18"},
      {"missing field on a later line",
       update,
       "{\n  \"SetAutomatic\":\n  {}\n}",
       "missing field `enabled` at line 3 column 4"},
      {"second member",
       update,
       R"({"SetAutomatic":{"enabled":true},"Check":null})",
       "expected value at line 1 column 32"},
      {"variant name in another case",
       update,
       R"("check")",
       "unknown variant `check`, " + update_names + " at line 1 column 7"},
      {"unknown variant as key",
       update,
       R"({"Nope":null})",
       "unknown variant `Nope`, " + update_names + " at line 1 column 7"},
      {"null for a boolean",
       update,
       R"({"SetAutomatic":{"enabled":null}})",
       "invalid type: null, expected a boolean at line 1 column 31"},
      {"string for a boolean",
       update,
       R"({"SetAutomatic":{"enabled":"yes"}})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 32"},
      {"broken literal", update, R"({"SetAutomatic":{"enabled":tru}})", "expected ident at line 1 column 31"},
      {"trailing comma in record",
       update,
       R"({"SetAutomatic":{"enabled":true,}})",
       "trailing comma at line 1 column 33"},
      {"white space around", update, " \n\t\"Check\"\r\n ", R"("Check")"},
      {"second document", update, R"("Check" "Check")", "trailing characters at line 1 column 9"},
      {"empty document", update, "", "EOF while parsing a value at line 1 column 0"},
      {"not an enum", update, "[]", "expected value at line 1 column 1"},
      {"unfinished object", update, R"({"Check":)", "EOF while parsing a value at line 1 column 9"},
      {"u32 out of range",
       power,
       R"({"SetChargeLimit":{"percent":4294967296}})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 39"},
      {"u32 with a fraction",
       power,
       R"({"SetChargeLimit":{"percent":80.0}})",
       "invalid type: floating point `80.0`, expected u32 at line 1 column 33"},
      {"u32 with an exponent",
       power,
       R"({"SetChargeLimit":{"percent":1e2}})",
       "invalid type: floating point `100.0`, expected u32 at line 1 column 32"},
      {"u32 negative zero",
       power,
       R"({"SetChargeLimit":{"percent":-0}})",
       "invalid type: floating point `-0.0`, expected u32 at line 1 column 31"},
      {"u32 leading zero", power, R"({"SetChargeLimit":{"percent":080}})", "invalid number at line 1 column 31"},
      {"u64 max",
       keyboard,
       R"({"Remove":{"index":18446744073709551615}})",
       R"({"Remove":{"index":18446744073709551615}})"},
      {"u64 past max",
       keyboard,
       R"({"Remove":{"index":18446744073709551616}})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 39"},
      {"u64 negative",
       keyboard,
       R"({"Remove":{"index":-1}})",
       "invalid value: integer `-1`, expected u64 at line 1 column 21"},
      {"integer in a float field", display, R"({"SetBrightness":{"value":1}})", R"({"SetBrightness":{"value":1.0}})"},
      {"negative zero in a float field",
       display,
       R"({"SetBrightness":{"value":-0}})",
       R"({"SetBrightness":{"value":-0.0}})"},
      {"float out of range",
       display,
       R"({"SetBrightness":{"value":1e400}})",
       "number out of range at line 1 column 31"},
      {"float underflow", display, R"({"SetBrightness":{"value":1e-400}})", R"({"SetBrightness":{"value":0.0}})"},
      {"float out of range in a skipped member",
       display,
       R"({"SetBrightness":{"x":1e400,"value":0.25}})",
       R"({"SetBrightness":{"value":0.25}})"},
      {"fraction without digits", display, R"({"SetBrightness":{"value":1.}})", "invalid number at line 1 column 29"},
      {"optional missing",
       audio,
       R"({"RouteStream":{"stream_id":7,"playback":false}})",
       R"({"RouteStream":{"stream_id":7,"playback":false,"device_id":null}})"},
      {"optional null",
       audio,
       R"({"RouteStream":{"stream_id":7,"playback":false,"device_id":null}})",
       R"({"RouteStream":{"stream_id":7,"playback":false,"device_id":null}})"},
      {"optional needs its array element",
       audio,
       R"({"RouteStream":[7,false]})",
       "invalid length 2, expected struct variant AudioOperation::RouteStream with 3 elements at line 1 column 24"},
      {"optional as null element",
       audio,
       R"({"RouteStream":[7,false,null]})",
       R"({"RouteStream":{"stream_id":7,"playback":false,"device_id":null}})"},
      {"members in another order",
       display,
       R"({"SetEnabled":{"enabled":true,"connector":"eDP-1"}})",
       R"({"SetEnabled":{"connector":"eDP-1","enabled":true}})"},
      {"mode as array",
       display,
       R"({"SetMode":{"connector":"e","mode":[1920,1080,60000]}})",
       R"({"SetMode":{"connector":"e","mode":{"width":1920,"height":1080,"refresh_mhz":60000}}})"},
      {"mode members in any order",
       display,
       R"({"SetMode":{"connector":"e","mode":{"refresh_mhz":3,"x":0,"height":2,"width":1}}})",
       R"({"SetMode":{"connector":"e","mode":{"width":1,"height":2,"refresh_mhz":3}}})"},
      {"mode array too short",
       display,
       R"({"SetMode":{"connector":"e","mode":[1,2]}})",
       "invalid length 2, expected struct OutputMode with 3 elements at line 1 column 40"},
      {"mode member missing",
       display,
       R"({"SetMode":{"connector":"e","mode":{"width":1,"height":2}}})",
       "missing field `refresh_mhz` at line 1 column 57"},
      {"transform as object",
       display,
       R"({"SetTransform":{"connector":"e","transform":{"rotate180":null}}})",
       R"({"SetTransform":{"connector":"e","transform":"rotate180"}})"},
      {"transform unknown",
       display,
       R"({"SetTransform":{"connector":"e","transform":"Rotate90"}})",
       "unknown variant `Rotate90`, expected one of `normal`, `rotate90`, `rotate180`, `rotate270` at line 1 "
       "column 55"},
      {"escapes decoded",
       time,
       R"({"SetTimezone":{"timezone":"\u00e9\ud83d\ude00\/\n"}})",
       "{\"SetTimezone\":{\"timezone\":\"é😀/\\n\"}}"},
      {"invalid UTF-8",
       time,
       "{\"SetTimezone\":{\"timezone\":\"\xff\"}}",
       "invalid unicode code point at line 1 column 30"},
      {"lone surrogate",
       time,
       R"({"SetTimezone":{"timezone":"\ud800"}})",
       "unexpected end of hex escape at line 1 column 35"},
      {"control character in a string",
       time,
       "{\"SetTimezone\":{\"timezone\":\"a\tb\"}}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 30"},
      {"setting value",
       action,
       R"({"SetSetting":{"key":"a.b","value":{"Int":-9223372036854775808}}})",
       R"({"SetSetting":{"key":"a.b","value":{"Int":-9223372036854775808}}})"},
      {"setting value as bare string",
       action,
       R"({"SetSetting":{"key":"k","value":"Bool"}})",
       "invalid type: unit variant, expected newtype variant at line 1 column 40"},
      {"setting value in array form",
       action,
       R"({"SetSetting":["k",{"Text":"v"}]})",
       R"({"SetSetting":{"key":"k","value":{"Text":"v"}}})"},
      {"action variant listed alone",
       action,
       R"("Set")",
       "unknown variant `Set`, expected `SetSetting` at line 1 column 5"},
      {"int negative zero",
       value,
       R"({"Int":-0})",
       "invalid type: floating point `-0.0`, expected i64 at line 1 column 9"},
      {"int past range",
       value,
       R"({"Int":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 26"},
      {"float from integer", value, R"({"Float":2})", R"({"Float":2.0})"},
      {"deep unknown member within the limit",
       update,
       deep_unknown_member(125),
       R"({"SetAutomatic":{"enabled":true}})"},
      {"deep unknown member past the limit",
       update,
       deep_unknown_member(126),
       "recursion limit exceeded at line 1 column 162"},
  };
  for (const auto& c : cases) {
    const auto result = c.read(c.document);
    EXPECT_EQ(result ? *result : result.error(), c.expected) << c.name;
  }
}

// ---- every variant round-trips ----

// Field values for a profile: 0 gives zeros, empty texts and absent
// optionals; 1 gives extremes and present-but-empty optionals; 2 gives
// ordinary values with escapes and non-ASCII text.
struct Generator {
  // Must be 0, 1 or 2, because the overloads below use it as an array index without a check.
  int profile;

  void fill(bool& v) const { v = profile == 1; }
  void fill(std::uint32_t& v) const { v = std::array<std::uint32_t, 3>{0, UINT32_MAX, 42}[profile]; }
  void fill(std::uint64_t& v) const { v = std::array<std::uint64_t, 3>{0, UINT64_MAX, 1234567890123}[profile]; }
  void fill(std::int64_t& v) const { v = std::array<std::int64_t, 3>{0, INT64_MIN, INT64_MAX}[profile]; }
  // These are the largest finite double, the smallest positive one, and a zero whose sign must
  // survive. Infinity and NaN are left out because they are written as null and could not be read
  // back.
  void fill(double& v) const { v = std::array<double, 3>{-0.0, 1.7976931348623157e308, 5e-324}[profile]; }
  void fill(std::string& v) const {
    v = std::array<std::string, 3>{"", "\"\\/\b\f\n\r\t\x01\x1f", "Ünïcødé 日本 \xF0\x9F\x98\x80"}[profile];
  }
  void fill(std::optional<std::string>& v) const {
    v = profile == 0 ? std::nullopt : std::optional<std::string>(profile == 1 ? "" : "sRGB");
  }
  // Profile 1 gives a present 0, which a writer testing the number instead of the optional would
  // lose.
  void fill(std::optional<std::uint32_t>& v) const {
    v = profile == 0 ? std::nullopt : std::optional<std::uint32_t>(profile == 1 ? 0 : UINT32_MAX);
  }
  void fill(OutputMode& v) const {
    v = std::array<OutputMode, 3>{
        OutputMode{}, OutputMode{UINT32_MAX, UINT32_MAX, UINT32_MAX}, OutputMode{1, 2, 3}}[profile];
  }
  void fill(OutputTransform& v) const { v = static_cast<OutputTransform>(profile + 1); }
  // Each profile picks another alternative, so nested setting values go through the round trip
  // with differing content.
  void fill(SettingValue& v) const {
    const SettingValue values[] = {setting_value::Bool{false}, setting_value::Float{0.1}, setting_value::Text{"é"}};
    v = values[profile];
  }
};

// The array form of a written record variant, built with nlohmann; modes
// become arrays too.
std::string array_form(const std::string& written) {
  // The ordered variant of the library keeps members as written. The plain one sorts them by name,
  // which would put values at the wrong positions in the array.
  auto document = nlohmann::ordered_json::parse(written);
  if (!document.is_object()) {
    // A variant without fields is a bare string and has no array form, so it is returned unchanged
    // and simply read a second time.
    return written;
  }
  // This is a reference into the document, so the assignment further down replaces the content in
  // place.
  auto& content = document.begin().value();
  if (!content.is_object()) {
    return written;
  }
  auto array = nlohmann::ordered_json::array();
  for (auto& [key, member] : content.items()) {
    // The nested mode is rebuilt by name in the order width, height, refresh_mhz, because its
    // array form is read by position too.
    if (key == "mode") {
      array.push_back(nlohmann::ordered_json::array({member["width"], member["height"], member["refresh_mhz"]}));
    } else {
      // A null member is pushed as well, since the array form needs one element for each field.
      array.push_back(member);
    }
  }
  content = array;
  // With its default settings nlohmann throws on text that is not UTF-8. The generator's strings
  // are all valid, so this does not happen here.
  return document.dump();
}

// Takes its list of variants from the type itself, so a new alternative of a tested enum is
// covered without a change here. A field of a new type needs a fill overload in the generator, or
// this does not compile.
template <OperationEnum E> void check_every_variant_round_trips() {
  // The index sequence gives one number per alternative, and the fold calls the inner lambda once
  // for each. ASSERT returns from the function it stands in, here that inner lambda, so a failing
  // variant ends its own checks and the next one still runs.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          using V = std::variant_alternative_t<I, E>;
          for (int profile = 0; profile < 3; ++profile) {
            V variant{};
            // The tuple holds references to the fields, so filling them changes the variant
            // itself. For a variant without fields the pack is empty and nothing is filled.
            std::apply([&](auto&... fields) { (Generator{profile}.fill(fields), ...); }, tie_fields(variant));
            // The alternative is chosen by position, so the value holds the variant under test
            // without relying on a conversion from its type.
            const E value{std::in_place_index<I>, variant};
            const std::string written = operation_json(value);
            const auto back = read_operation<E>(written);
            // The error text is evaluated only when the assertion fails, and the lines below may
            // dereference the result only because it held.
            ASSERT_TRUE(back.has_value()) << written << ": " << back.error();
            EXPECT_TRUE(*back == value) << written;
            // The text is compared as well because -0.0 == 0.0 is true: a lost sign would pass the
            // check on the values but not this one.
            EXPECT_EQ(operation_json(*back), written);
            const auto from_array = read_operation<E>(array_form(written));
            ASSERT_TRUE(from_array.has_value()) << array_form(written) << ": " << from_array.error();
            // The array form is judged by what it reads back to, so it does not matter how
            // nlohmann spells the numbers.
            EXPECT_EQ(operation_json(*from_array), written);
          }
        }(),
        ...);
  }
  (std::make_index_sequence<std::variant_size_v<E>>{});
}

// The enums are listed by hand, so a new one needs a line here. Output modes and setting values
// have no line because they are reached as fields of the display operations and the settings
// action.
TEST(OperationJson, EveryVariantOfEveryEnumRoundTrips) {
  check_every_variant_round_trips<AccountOperation>();
  check_every_variant_round_trips<UpdateOperation>();
  check_every_variant_round_trips<KeyboardSourceOperation>();
  check_every_variant_round_trips<InputOperation>();
  check_every_variant_round_trips<TimeDateOperation>();
  check_every_variant_round_trips<PowerOperation>();
  check_every_variant_round_trips<NetworkOperation>();
  check_every_variant_round_trips<BluetoothOperation>();
  check_every_variant_round_trips<StorageOperation>();
  check_every_variant_round_trips<AudioOperation>();
  check_every_variant_round_trips<DisplayOperation>();
  check_every_variant_round_trips<PrinterOperation>();
  check_every_variant_round_trips<UserOperation>();
  check_every_variant_round_trips<AgentModelOperation>();
  check_every_variant_round_trips<DeviceMeshOperation>();
  check_every_variant_round_trips<AgentProviderOperation>();
  check_every_variant_round_trips<SettingsAction>();
}

TEST(OperationJson, AbsentAndEmptyOptionalsStayDistinct) {
  const AudioOperation absent = audio_operation::RouteStream{7, true, std::nullopt};
  // The device id is present with the value 0, which must not be taken for the absent one above.
  const AudioOperation zero = audio_operation::RouteStream{7, true, 0u};
  EXPECT_FALSE(absent == zero);
  EXPECT_TRUE(*read_operation<AudioOperation>(operation_json(zero)) == zero);
  const AgentProviderOperation no_model = agent_provider_operation::SetDetails{"p", "L", "https://x", std::nullopt};
  const AgentProviderOperation empty_model = agent_provider_operation::SetDetails{"p", "L", "https://x", ""};
  // The two values must already differ as text, since a reader could not tell them apart
  // otherwise. An absent model is null and an empty one is "".
  EXPECT_NE(operation_json(no_model), operation_json(empty_model));
  EXPECT_TRUE(*read_operation<AgentProviderOperation>(operation_json(empty_model)) == empty_model);
}

TEST(OperationJson, ExpectationTextsNameEnumVariantAndCount) {
  // The count is the number of fields in the variant, here 4, and the noun follows it: the table
  // above has a variant with "1 element". The column is that of the closing bracket.
  EXPECT_EQ(read_operation<AgentProviderOperation>(R"({"SetDetails":[]})").error(),
            "invalid length 0, expected struct variant AgentProviderOperation::SetDetails with 4 elements at line 1 "
            "column 16");
  EXPECT_EQ(read_operation<SettingsAction>(R"({"SetSetting":true})").error(),
            "invalid type: boolean `true`, expected struct variant SettingsAction::SetSetting at line 1 column 18");
  EXPECT_EQ(read_operation<UpdateOperation>(R"({"SetSchedule":"x"})").error(),
            "invalid type: string \"x\", expected struct variant UpdateOperation::SetSchedule at line 1 column 18");
}

TEST(OperationJson, NonFiniteFloatIsWrittenAsNullAndDoesNotReadBack) {
  const std::string written =
      operation_json(InputOperation{input_operation::SetKeyRepeat{std::numeric_limits<double>::infinity()}});
  // Writing does not fail on such a value, but the null left in its place is no number, so this is
  // a one-way trip and the reader reports it.
  EXPECT_EQ(written, R"({"SetKeyRepeat":{"value":null}})");
  EXPECT_EQ(read_operation<InputOperation>(written).error(), "invalid type: null, expected f64 at line 1 column 29");
}

// ---- hostile input ends in a value or an error ----

TEST(OperationJson, HostileInputEndsInAValueOrAnError) {
  const std::string deep_arrays = std::string(100000, '[') + std::string(100000, ']');
  // An enum has to start with a string or an object, so the first bracket is refused and the
  // reader never goes deeper.
  EXPECT_EQ(read_operation<UpdateOperation>(deep_arrays).error(), "expected value at line 1 column 1");
  // The objects are opened but not closed, so the reader has to stop by its depth limit long
  // before it could reach the end of the text.
  const std::string deep_objects = [] {
    std::string text;
    for (int i = 0; i < 100000; ++i) {
      text += R"({"SetAutomatic":)";
    }
    return text;
  }();
  // Each repetition is 16 characters long. After 127 of them, 2032 characters in, the 128th brace
  // stands at column 2033 and goes over the limit.
  EXPECT_EQ(read_operation<UpdateOperation>(deep_objects).error(), "recursion limit exceeded at line 1 column 2033");
  const std::string deep_member = deep_unknown_member(100000);
  // The column is the same as for a depth of 126 in the table: the reader stops at the first
  // bracket too many, however many follow.
  EXPECT_EQ(read_operation<UpdateOperation>(deep_member).error(), "recursion limit exceeded at line 1 column 162");
  const std::string deep_setting = [] {
    std::string text = R"({"SetSetting":{"key":"k","value":)";
    for (int i = 0; i < 100000; ++i) {
      text += R"({"Bool":)";
    }
    return text;
  }();
  // Only failure is asked for here, not a particular text: a Bool cannot hold an object, and the
  // document is not closed either.
  EXPECT_FALSE(read_operation<SettingsAction>(deep_setting).has_value());

  // Ten MiB in a single string must be read in full, and the same text without its closing quote
  // must end in an error.
  const std::string big(10 * 1024 * 1024, 'x');
  const auto read_big = read_operation<TimeDateOperation>(R"({"SetTimezone":{"timezone":")" + big + R"("}})");
  ASSERT_TRUE(read_big.has_value());
  EXPECT_EQ(std::get<time_date_operation::SetTimezone>(*read_big).timezone.size(), big.size());
  EXPECT_FALSE(read_operation<TimeDateOperation>(R"({"SetTimezone":{"timezone":")" + big).has_value());

  EXPECT_EQ(read_operation<DisplayOperation>(R"({"SetBrightness":{"value":1e400}})").error(),
            "number out of range at line 1 column 31");
  // These two bytes are an overlong spelling of the slash, which UTF-8 forbids although the bit
  // patterns look like a lead byte and a continuation byte.
  EXPECT_EQ(read_operation<DisplayOperation>("{\"SetScale\":{\"label\":\"\xc0\xaf\"}}").error(),
            "invalid unicode code point at line 1 column 25");
  // The explicit length keeps the zero byte in the string: quote, five letters, zero and quote
  // make 8. Without it the text would end at the zero, and the test would be about an unclosed
  // string.
  EXPECT_FALSE(read_operation<DisplayOperation>(std::string("\"Apply\0\"", 8)).has_value());
}

TEST(OperationJson, InvalidUtf8InAValueIsWrittenAsReplacementCharacters) {
  // The byte 0xFF is replaced with U+FFFD, which is EF BF BD in UTF-8, so the output can be read
  // back. The name that comes back is the replaced one, so this value does not make the round trip
  // unchanged.
  const std::string written = operation_json(PrinterOperation{printer_operation::SetDefault{"Office\xff"}});
  EXPECT_EQ(written, "{\"SetDefault\":{\"name\":\"Office\xEF\xBF\xBD\"}}");
  EXPECT_TRUE(read_operation<PrinterOperation>(written).has_value());
}

} // namespace
