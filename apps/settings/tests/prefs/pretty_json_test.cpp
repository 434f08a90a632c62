#include "prefs/pretty_json.hpp"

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

TEST(PrettyJson, RefusesTextThatIsNotUtf8) {
  for (std::string bad : {"\xff", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
    EXPECT_FALSE(settings::is_valid_utf8(bad)) << bad;
    ordered_json value = ordered_json::object();
    value["k"] = bad;
    EXPECT_FALSE(pretty_json_text(value).has_value());
  }
  EXPECT_TRUE(settings::is_valid_utf8("\xf4\x8f\xbf\xbf \xe2\x82\xac \xc2\x80"));
}

} // namespace
