/*
 * Builds the updates section from blank sources and pins the complete list of its action ids, with
 * "open" at the front.
 */
#include "resource_tree/section_resource.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settings;

TEST(UpdatesNode, TheTreeCarriesOpenFirst) {
  kavo_ui::StateDocument document;
  SettingsPrefs prefs;
  std::vector<accounts::Account> accounts;
  KeyboardLayoutCatalog keyboard_layouts;
  const auto node =
      section_resource(SettingsSection::updates, SectionSources{document, prefs, accounts, keyboard_layouts});
  std::vector<std::string> ids;
  for (const auto& spec : node.actions) {
    ids.push_back(spec.id);
  }
  // Compares the whole list at once, so an action that is added, removed or moved fails the test;
  // a new one has to be entered here at its published place.
  EXPECT_EQ(ids,
            (std::vector<std::string>{"open",
                                      "automatic",
                                      "check",
                                      "restart",
                                      "rollback",
                                      "refresh-firmware",
                                      "install-firmware",
                                      "review-rollback",
                                      "schedule",
                                      "metered"}));
}

} // namespace
