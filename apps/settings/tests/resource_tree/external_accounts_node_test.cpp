/*
 * Checks the node that section_resource publishes for the external accounts section, from the
 * section's own actions down to the actions of a single account. The helpers turn a few strings
 * into accounts, build the node from them with an otherwise blank document and default prefs, and
 * reduce its actions to a list of ids. The tests then compare ids, labels, modes, tags and encoded
 * payloads as exact values. The last one holds a binding made by external_account_binding against
 * the published action with the same id, so the two ways of describing one operation cannot drift
 * apart.
 */
#include "resource_tree/section_resource.hpp"
#include "section_nodes/external_accounts_resource.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settings;

// Fields other than these three keep their defaults. An empty display_name is a valid input and
// leads to the title fallback checked below.
accounts::Account account(std::string id, std::string type_id, std::string display_name) {
  accounts::Account out;
  out.id = std::move(id);
  out.type_id = std::move(type_id);
  out.display_name = std::move(display_name);
  return out;
}

// The document, prefs and keyboard catalog live only until the return, so the node has to own
// everything the tests read from it afterwards.
kavo_actions::Resource node_for(const std::vector<accounts::Account>& accounts) {
  kavo_ui::StateDocument document;
  SettingsPrefs prefs;
  KeyboardLayoutCatalog keyboard_layouts;
  return section_resource(SettingsSection::external_accounts,
                          SectionSources{document, prefs, accounts, keyboard_layouts});
}

// Keeps the published order, so comparing the result with a vector checks the order of the actions
// as well as their presence.
std::vector<std::string> action_ids(const kavo_actions::Resource& node) {
  std::vector<std::string> ids;
  for (const auto& spec : node.actions) {
    ids.push_back(spec.id);
  }
  return ids;
}

TEST(ExternalAccountsNode, PublishesTheAddsAndOneChildPerAccountInStoreOrder) {
  auto node = node_for({account("m1", "email", "Work mail"), account("c1", "caldav", "")});
  EXPECT_EQ(node.id, "settings.section:external_accounts");
  EXPECT_EQ(node.type, "settings.accounts");
  EXPECT_EQ(node.title, "External Accounts");
  EXPECT_EQ(action_ids(node),
            (std::vector<std::string>{"open", "add-mail", "add-caldav", "add-webdav", "add-nextcloud"}));
  // Starts at 1 to skip "open"; the four add actions carry neither an effect nor tags.
  for (std::size_t i = 1; i < node.actions.size(); ++i) {
    EXPECT_EQ(node.actions[i].mode, kavo_actions::mode_no_effect) << node.actions[i].id;
    EXPECT_TRUE(node.actions[i].contract.tags.empty()) << node.actions[i].id;
  }
  EXPECT_EQ(node.find_action("add-webdav")->encode({}).payload, R"({"Add":{"kind":"webdav"}})");

  // Stops the test here on a wrong count, because children 0 and 1 are indexed next.
  ASSERT_EQ(node.children.size(), 2U);
  const auto& mail = node.children[0];
  EXPECT_EQ(mail.id, "settings.account:m1");
  EXPECT_EQ(mail.type, "settings.external-account");
  EXPECT_EQ(mail.title, "Work mail");
  EXPECT_EQ(node.children[1].title, "c1") << "an empty display name is replaced by the id";
  EXPECT_EQ(action_ids(mail), (std::vector<std::string>{"open", "edit", "reauthenticate", "test", "remove"}));
}

// The label of "test" depends on the account type: an email account offers a reachability check, a
// caldav account a sign-in check.
TEST(ExternalAccountsNode, TheTestAndRemoveActions) {
  auto node = node_for({account("m1", "email", "Mail"), account("c1", "caldav", "Calendar")});
  // Both pointers refer to specs inside node, so node has to outlive them.
  const auto* mail_test = node.children[0].find_action("test");
  const auto* calendar_test = node.children[1].find_action("test");
  ASSERT_TRUE(mail_test && calendar_test);
  EXPECT_EQ(mail_test->label, "Check server reachability");
  EXPECT_EQ(calendar_test->label, "Verify sign-in");
  EXPECT_EQ(calendar_test->mode, kavo_actions::mode_effect);
  EXPECT_EQ(calendar_test->contract.tags, (std::vector<std::string>{"device-local", "accounts", "network-probe"}));
  EXPECT_EQ(calendar_test->encode({}).payload, R"({"Test":{"id":"c1"}})");

  const auto* remove = node.children[0].find_action("remove");
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->label, "Remove from this device");
  EXPECT_TRUE(remove->is_destructive);
  EXPECT_TRUE(remove->contract.tags.empty());
  EXPECT_FALSE(node.children[0].find_action("open")->is_destructive);
}

TEST(ExternalAccountsNode, PublishesAtMost256Accounts) {
  std::vector<accounts::Account> many;
  // 300 accounts overshoot the cap by 44. The accounts a0 to a255 stay and a256 to a299 are
  // dropped, so the cap cuts the tail of the store order.
  for (int i = 0; i < 300; ++i) {
    many.push_back(account("a" + std::to_string(i), "webdav", ""));
  }
  auto node = node_for(many);
  ASSERT_EQ(node.children.size(), 256U);
  EXPECT_EQ(node.children.back().id, "settings.account:a255");
}

TEST(ExternalAccountsNode, ABindingEqualsThePublishedAction) {
  auto node = node_for({account("m1", "email", "Mail")});
  // Uses the same account id, action id and label as the published "remove", so a difference found
  // below comes from how the two specs are built and not from their input.
  auto binding = external_account_binding("settings.account:m1",
                                          "Mail",
                                          "remove",
                                          "Remove from this device",
                                          kavo_actions::mode_effect,
                                          account_operation::Remove{"m1"},
                                          true);
  ASSERT_TRUE(binding);
  EXPECT_EQ(binding->resource_id, "settings.account:m1");
  const auto& published = *node.children[0].find_action("remove");
  EXPECT_EQ(binding->spec.label, published.label);
  EXPECT_EQ(binding->spec.mode, published.mode);
  EXPECT_EQ(binding->spec.contract, published.contract);
  EXPECT_EQ(binding->spec.is_destructive, published.is_destructive);
  EXPECT_EQ(binding->spec.operation_kind, published.operation_kind);
  // Encoders are compared by their output for empty arguments, which covers the operation type and
  // the payload together.
  EXPECT_EQ(binding->spec.encode({}), published.encode({}));
}

} // namespace
