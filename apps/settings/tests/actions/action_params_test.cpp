/*
 * Checks the parameter builders for actions and the helpers that set a parameter's list of
 * options.
 */
#include "actions/action_params.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ParamKind;

TEST(ActionParams, BuildTheSharedShapes) {
  const auto number = number_param();
  EXPECT_EQ(number.name, "value");
  EXPECT_EQ(number.description, "Value");
  EXPECT_EQ(number.kind, ParamKind::number);
  // The dumped text is compared, so the bounds must be stored as floating-point numbers: an
  // integer 0 would print as 0, not 0.0.
  EXPECT_EQ(number.schema->dump(), R"({"minimum":0.0,"maximum":1.0})");
  EXPECT_EQ(number.required, 1);

  const auto toggle = boolean_param(enabled_description);
  EXPECT_EQ(toggle.name, "value");
  EXPECT_EQ(toggle.description, "Enabled");
  EXPECT_EQ(toggle.kind, ParamKind::boolean);
  EXPECT_FALSE(toggle.schema.has_value());
}

TEST(ActionParams, OptionSettersReplaceTheOptionsInOrder) {
  auto choice = param_with_options(text_param("choice", "Choice"), {"b", "a"});
  EXPECT_EQ(choice.options, (std::vector<std::string>{"b", "a"}));
  choice = param_with_static_options(std::move(choice), {"60%", "80%", "100%"});
  EXPECT_EQ(choice.options, (std::vector<std::string>{"60%", "80%", "100%"}));
  // An empty list clears the three earlier options; it does not mean "leave them as they are".
  EXPECT_TRUE(param_with_static_options(std::move(choice), {}).options.empty());
}

} // namespace
