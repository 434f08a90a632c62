/*
 * Checks three lookups: taking a node out of a tree by its id, finding a section from a resource
 * id, and binding a toggle to an action of a node. Each runs on small hand-made input, so no
 * settings have to be loaded. The cases share one theme, that ids match exactly and that the scope
 * of the search is part of the contract: the tree search goes into descendants, while the toggle
 * binding stays on the node it is given.
 */
#include "resource_tree/resource_lookup.hpp"

#include "actions/setting_actions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_actions::Resource;

// Gives a bare node of type "test" without actions or children; the tests extend it through
// with_child and with_action.
Resource node(std::string id) {
  return Resource{std::move(id), "test", "Test", {}, {}};
}

// a ─┬─ b ── c
//    └─ c      (a second "c": pre-order finds the deeper one first)
Resource sample_tree() {
  // The two nodes with the id "c" differ in type, "first" and "second", so the type of the result
  // tells which of them was found. b receives its child before it is moved into a.
  Resource b = Resource::with_child(node("b"), Resource{"c", "first", "First c", {}, {}});
  Resource a = Resource::with_child(node("a"), std::move(b));
  return Resource::with_child(std::move(a), Resource{"c", "second", "Second c", {}, {}});
}

TEST(TakeResourceById, FindsTheFirstNodeInPreOrder) {
  struct Case {
    std::string id;
    std::optional<std::string> type;
  };
  // No type means that no node may be found. "C" shows that case matters, and the empty id matches
  // nothing.
  const std::vector<Case> cases = {
      {"a", "test"},
      {"b", "test"},
      {"c", "first"},
      {"C", std::nullopt},
      {"d", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // Each lookup gets a tree of its own because the function takes the node out of the tree
    // handed to it.
    auto found = take_resource_by_id(sample_tree(), c.id);
    // Comparing presence first makes it valid to read c.type inside the branch below.
    ASSERT_EQ(found.has_value(), c.type.has_value()) << c.id;
    if (found) {
      EXPECT_EQ(found->id, c.id);
      EXPECT_EQ(found->type, *c.type);
    }
  }
  auto self = take_resource_by_id(sample_tree(), "a");
  ASSERT_TRUE(self);
  EXPECT_EQ(*self, sample_tree()) << "the node itself comes back whole";
}

TEST(FindSectionByResourceId, ComparesTheWholeIdExactly) {
  // The id text is not always the enumerator's name: default_apps is found as "default-apps", and
  // the spelling with an underscore is among the refused ids below.
  EXPECT_EQ(find_section_by_resource_id(SIDEBAR_ORDER, "settings.section:about"), SettingsSection::about);
  EXPECT_EQ(find_section_by_resource_id(SIDEBAR_ORDER, "settings.section:default-apps"), SettingsSection::default_apps);
  // Each is a near miss: another case, a trailing space, nothing after the colon, a prefix in
  // another case, no prefix, and an underscore for the hyphen.
  for (std::string_view id : {"settings.section:About",
                              "settings.section:about ",
                              "settings.section:",
                              "Settings.section:about",
                              "about",
                              "settings.section:default_apps"}) {
    EXPECT_FALSE(find_section_by_resource_id(SIDEBAR_ORDER, id)) << id;
  }
  const std::vector<SettingsSection> only_network = {SettingsSection::network};
  EXPECT_FALSE(find_section_by_resource_id(only_network, "settings.section:about"))
      << "only the listed sections are searched";
}

TEST(ToggleBinding, BindsTheNodesOwnActionOnly) {
  // The two actions have different ids and sit on different nodes, so a search that went down into
  // the children would find "deep" and fail the test.
  Resource child = Resource::with_action(node("child"), bool_setting_action("deep", "Deep", "a11y.large_cursor"));
  Resource parent = Resource::with_action(node("parent"), bool_setting_action("flag", "Flag", "a11y.sticky_keys"));
  parent = Resource::with_child(std::move(parent), std::move(child));

  auto binding = toggle_binding(parent, "flag");
  ASSERT_TRUE(binding);
  EXPECT_EQ(binding->resource_id, "parent");
  EXPECT_EQ(binding->action_id, "flag");
  // The toggle's new state travels as a single argument named "value".
  auto invocation = binding->invocation(true);
  ASSERT_TRUE(invocation) << invocation.error().display();
  EXPECT_EQ(invocation->args.values, (nlohmann::ordered_json{{"value", true}}));

  EXPECT_FALSE(toggle_binding(parent, "deep")) << "children are not searched";
  EXPECT_FALSE(toggle_binding(parent, "missing"));
}

} // namespace
} // namespace settings
