/*
 * Pins the tags, schema and marker bytes that the two contract builders give.
 */
#include "actions/action_contracts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settings;

TEST(ContractTags, KeepsTheTagsInOrderWithTheStringSchema) {
  const auto contract = contract_tags({"device-local", "network"});
  EXPECT_EQ(contract.tags, (std::vector<std::string>{"device-local", "network"}));
  ASSERT_TRUE(contract.schema.has_value());
  EXPECT_EQ(contract.schema->dump(), R"({"type":"string"})");
  EXPECT_EQ(contract.markers, (std::array<std::uint8_t, 5>{0, 2, 0, 1, 3}));
}

TEST(SettingContract, HasTheConfigurationTagsAndNoSchema) {
  const auto contract = setting_contract();
  EXPECT_EQ(contract.tags, (std::vector<std::string>{"configuration", "system-setting"}));
  EXPECT_FALSE(contract.schema.has_value());
  // Differs from the markers of contract_tags in the first two bytes, 1 and 0 against 0 and 2; the
  // last three agree.
  EXPECT_EQ(contract.markers, (std::array<std::uint8_t, 5>{1, 0, 0, 1, 3}));
}

} // namespace
