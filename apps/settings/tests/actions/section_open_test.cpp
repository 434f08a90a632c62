/*
 * Checks the resource node and the action address built for the sections of the settings sidebar.
 * The node publishes one parameterless "open" action whose encoding carries the section id, and
 * the binding names that same node and action. Both sides derive the resource id from the section,
 * so an address from the binding leads to the node's action.
 */
#include "actions/section_open.hpp"

#include <kavo_actions/action_address.hpp>

#include <gtest/gtest.h>

namespace settings {
namespace {

TEST(SectionOpen, EverySectionNodeCarriesOpenWithItsIdAsPayload) {
  for (SettingsSection section : SIDEBAR_ORDER) {
    const auto node = section_open_resource(section);
    const std::string id = "settings.section:" + std::string(section.id());
    EXPECT_EQ(section_resource_id(section), id);
    EXPECT_EQ(node.id, id);
    EXPECT_EQ(node.type, "settings.section");
    EXPECT_EQ(node.title, section.title());
    // Stops the test here on a wrong count, because front() on an empty list is undefined.
    ASSERT_EQ(node.actions.size(), 1U) << id;
    const auto& open = node.actions.front();
    EXPECT_EQ(open.id, "open");
    EXPECT_EQ(open.label, "Open " + std::string(section.title()));
    EXPECT_EQ(open.mode, kavo_actions::mode_no_effect);
    EXPECT_TRUE(open.params.empty());
    EXPECT_EQ(open.operation_kind, "settings.open-pane");
    // The payload is a JSON string, so the quotes belong to it: the about section encodes as
    // "about" with its quotes.
    EXPECT_EQ(open.encode({}),
              (kavo_actions::EncodedAction{"settings.open-pane", "\"" + std::string(section.id()) + "\""}));
  }
  // A literal check, since the loop builds its expected ids from section.id() itself. The id is
  // spelled with a dash although the enumerator has an underscore.
  EXPECT_EQ(section_resource_id(SettingsSection::default_apps), "settings.section:default-apps");
}

TEST(SectionOpen, TheBindingAddressesTheSectionsOpen) {
  auto binding = section_open_binding(SettingsSection::about);
  ASSERT_TRUE(binding);
  EXPECT_EQ(binding->resource_id, "settings.section:about");
  EXPECT_EQ(binding->action_id, "open");
  EXPECT_EQ((kavo_actions::ActionAddress{binding->resource_id, binding->action_id}.encode()),
            "settings.section:about#open");
}

} // namespace
} // namespace settings
