/*
 * Builds the storage section from blank sources and compares it with a table of four expected
 * actions. Each action is checked for its label, tags, destructive flag and the operation it
 * encodes to when invoked without arguments.
 */
#include "resource_tree/section_resource.hpp"

#include <kavo_actions/action_spec.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_actions::EncodedAction;

TEST(StorageSection, PublishesTheFourStorageActionsAfterOpen) {
  kavo_ui::StateDocument document;
  SettingsPrefs prefs;
  std::vector<accounts::Account> accounts;
  KeyboardLayoutCatalog keyboard_layouts;
  const auto node =
      section_resource(SettingsSection::storage, SectionSources{document, prefs, accounts, keyboard_layouts});
  EXPECT_EQ(node.id, "settings.section:storage");
  EXPECT_EQ(node.type, "settings.section");
  EXPECT_EQ(node.title, "Storage");
  EXPECT_TRUE(node.children.empty());
  // "open" is not in the table, so row i belongs to action i + 1: row 0, "cleanup-caches", is
  // compared with action 1. The two actions that free space are marked destructive, the two that
  // open something are not.
  const struct {
    std::string id;
    std::string label;
    std::string payload;
    bool destructive;
  } expected[] = {
      {"cleanup-caches", "Clean application caches", R"("CleanupCaches")", true},
      {"free-synced-files", "Free downloaded synced files", R"("FreeSyncedFiles")", true},
      {"open-disks", "Open Disks", R"("OpenDisks")", false},
      {"open-backups", "Open Backups", R"("OpenBackups")", false},
  };
  // The extra one is "open". The exact count also guards the indexing in the loop.
  ASSERT_EQ(node.actions.size(), std::size(expected) + 1);
  EXPECT_EQ(node.actions[0].id, "open");
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& spec = node.actions[i + 1];
    const auto& want = expected[i];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(spec.id, want.id);
    EXPECT_EQ(spec.label, want.label);
    EXPECT_EQ(spec.mode, 1);
    EXPECT_TRUE(spec.params.empty());
    EXPECT_EQ(spec.is_destructive, want.destructive);
    EXPECT_EQ(spec.contract.tags, (std::vector<std::string>{"device-local", "storage"}));
    // The payloads are bare JSON strings with their quotes, since these operations have no fields.
    EXPECT_EQ(spec.encode(ActionArgs{}), (EncodedAction{"settings.storage-operation", want.payload}));
  }
}

} // namespace
