/*
 * Builds the printers section through section_resource for two device descriptions and checks that
 * the same three actions come out each time. Labels, tags, modes and one encoded operation are
 * compared as exact values.
 */
#include "resources/section_resource.hpp"

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settings;

TEST(PrintersSection, RefreshAndDiscoverAreOfferedWhetherOrNotPrintingAnswers) {
  for (const std::string device : {R"({})", R"({"printers": {"available": false}})"}) {
    SCOPED_TRACE(device);
    // Made anew for each description, so that nothing written in the first round is left for the
    // second.
    kavo_test::XdgSandbox sandbox;
    kavo_test::write_device(sandbox, device);
    kavo_ui::StateDocument document;
    SettingsPrefs prefs;
    std::vector<accounts::Account> accounts;
    KeyboardLayoutCatalog keyboard_layouts;
    const auto node =
        section_resource(SettingsSection::printers, SectionSources{document, prefs, accounts, keyboard_layouts});
    EXPECT_EQ(node.id, "settings.section:printers");
    std::vector<std::string> ids;
    for (const auto& spec : node.actions) {
      ids.push_back(spec.id);
    }
    // Ends the test on a mismatch, because actions 1 and 2 are indexed below.
    ASSERT_EQ(ids, (std::vector<std::string>{"open", "refresh", "discover"}));
    EXPECT_EQ(node.actions[1].label, "Refresh printers");
    EXPECT_EQ(node.actions[2].label, "Find network printers");
    // Index 0 is "open", which is left out since only the two printer operations are held to these
    // tags and this mode.
    for (std::size_t index = 1; index < 3; ++index) {
      EXPECT_EQ(node.actions[index].contract.tags, (std::vector<std::string>{"device-local", "printers"}));
      EXPECT_EQ(node.actions[index].mode, kavo_actions::mode_effect);
      EXPECT_FALSE(node.actions[index].is_destructive);
    }
    // The inner quotes are part of the payload: an operation without fields is a JSON string.
    EXPECT_EQ(node.actions[1].encode(kavo_actions::ActionArgs{}),
              (kavo_actions::EncodedAction{"settings.printer-operation", R"("Refresh")"}));
  }
}

} // namespace
