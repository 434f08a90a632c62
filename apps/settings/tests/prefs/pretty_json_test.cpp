#include "prefs/pretty_json.hpp"

#include <kavo_test/utf8_cases.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::ordered_json;
using settings::pretty_json_text;

TEST(PrettyJson, IndentsByTwoWithoutFinalNewline) {
  auto value = ordered_json::parse(R"({"b": {"x": [1, -2, {}], "y": []}, "a": null, "c": {"t": true}})");
  EXPECT_EQ(*pretty_json_text(value),
            "{\n"
            "  \"b\": {\n"
            "    \"x\": [\n"
            "      1,\n"
            "      -2,\n"
            "      {}\n"
            "    ],\n"
            "    \"y\": []\n"
            "  },\n"
            "  \"a\": null,\n"
            "  \"c\": {\n"
            "    \"t\": true\n"
            "  }\n"
            "}");
  EXPECT_EQ(*pretty_json_text(ordered_json::object()), "{}");
}

TEST(PrettyJson, WritesFloatsWithTheProgramsFormatter) {
  struct Case {
    double value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {1.0, "1.0"}, {0.00001, "0.00001"}, {1e15, "1000000000000000.0"}, {1e16, "1e+16"}, {-0.0, "-0.0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(*pretty_json_text(ordered_json(c.value)), c.text);
  }
  EXPECT_EQ(*pretty_json_text(ordered_json(18446744073709551615ULL)), "18446744073709551615");
}

TEST(PrettyJson, EscapesOnlyWhatJsonNeeds) {
  EXPECT_EQ(*pretty_json_text(ordered_json("q\"b\\n\n\t\x01\x1f\x7f é ☃")),
            R"("q\"b\\n\n\t\u0001\u001f)"
            "\x7f é ☃\"");
}

// The JSON writer and the text field judge the same table.
TEST(PrettyJson, RefusesTextThatIsNotUtf8) {
  for (const auto& c : kavo_test::utf8_cases()) {
    const std::string text = "a" + c.bytes + "b";
    ordered_json value = ordered_json::object();
    value["k"] = text;
    EXPECT_EQ(pretty_json_text(value).has_value(), c.valid) << c.name;
    ordered_json keyed = ordered_json::object();
    keyed[text] = 1;
    EXPECT_EQ(pretty_json_text(keyed).has_value(), c.valid) << c.name << " in a key";
    if (c.valid) {
      EXPECT_EQ(*pretty_json_text(ordered_json(text)), "\"" + text + "\"") << c.name;
    }
  }
}

} // namespace
