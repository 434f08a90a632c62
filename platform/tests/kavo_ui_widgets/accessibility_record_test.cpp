/*
 * Checks that the builder calls on an accessibility record fill its fields, and that setting an
 * action address also derives the record's id and its node key.
 */
#include <kavo_ui/accessibility.hpp>

#include <gtest/gtest.h>

namespace {

using kavo_ui::AccessibilityRecord;

TEST(AccessibilityRecord, TheEmptyAddressKeysTheSingleByteFF) {
  EXPECT_EQ(kavo_ui::action_address_node_key(""), 0xaf64724c8602eb6eULL);
  auto record = AccessibilityRecord{}.with_action_address("");
  EXPECT_EQ(record.node_key, 0xaf64724c8602eb6eULL);
}

TEST(AccessibilityRecord, AnActionAddressAlsoSetsTheIdAndTheKey) {
  const std::string address = "settings.section:network#open";
  // The id set first gives way to the address, because with_action_address overwrites whatever id
  // stands.
  auto record = AccessibilityRecord{}.with_id("earlier").with_action_address(address);
  EXPECT_EQ(record.action_address, address);
  EXPECT_EQ(record.id, address);
  EXPECT_EQ(record.node_key, kavo_ui::action_address_node_key(address));
  // Equal addresses give equal keys whatever id came before, and one more character changes the
  // key.
  EXPECT_EQ(AccessibilityRecord{}.with_action_address(address).node_key, record.node_key);
  EXPECT_NE(AccessibilityRecord{}.with_action_address(address + "x").node_key, record.node_key);
}

TEST(AccessibilityRecord, SettersChainAndReplace) {
  AccessibilityRecord record;
  record.with_name("Wi-Fi").with_description("Wireless").with_value("on");
  record.with_name("Wired").with_value("off");
  EXPECT_EQ(record.name, "Wired");
  EXPECT_EQ(record.description, "Wireless");
  EXPECT_EQ(record.value, "off");
  EXPECT_FALSE(record.node_key);
}

} // namespace
