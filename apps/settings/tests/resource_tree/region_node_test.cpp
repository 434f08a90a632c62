// The Region & Formats node as the published tree carries it: six set-setting
// choices whose current values come from the state document alone.

#include "actions/set_setting.hpp"
#include "actions/state_values.hpp"
#include "prefs/settings_document.hpp"
#include "resource_tree/section_resource.hpp"

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace settings;

// Loads the prefs from the store instead of using default ones, so a stored record is within reach
// of the section when a test has saved one. The node is built anew on each call and shows the
// document as it is at that moment.
kavo_actions::Resource region_node(const kavo_ui::StateDocument& document) {
  const auto prefs = SettingsPrefs::load();
  std::vector<accounts::Account> accounts;
  KeyboardLayoutCatalog keyboard_layouts;
  return section_resource(SettingsSection::region_formats, SectionSources{document, prefs, accounts, keyboard_layouts});
}

// Invokes the node's action with the arguments and runs what it encodes on
// the document, as the "settings.action" handler does.
void invoke(kavo_ui::StateDocument& document, std::string_view action_id, const char* args) {
  // The node stays alive to the end of the function because spec points into it.
  const auto node = region_node(document);
  const auto* spec = node.find_action(action_id);
  ASSERT_NE(spec, nullptr) << action_id;
  // With "{}" the choice is left out, and the encoder still has to yield a payload that can be
  // decoded and executed, although the parameter is marked as required. It then falls back to the
  // current value.
  const auto encoded = spec->encode(kavo_actions::ActionArgs{nlohmann::ordered_json::parse(args)});
  auto action = decode_settings_action_payload(encoded.operation_type, encoded.payload);
  // A failed ASSERT here ends only this helper; the calling test carries on with a document that
  // was not changed by the action.
  ASSERT_TRUE(action) << encoded.payload;
  ASSERT_TRUE((*action)->execute(document)) << encoded.payload;
}

TEST(RegionFormatsNode, PublishesSixChoicesAfterOpen) {
  kavo_ui::StateDocument document;
  const auto node = region_node(document);
  EXPECT_EQ(node.id, "settings.section:region_formats");
  EXPECT_EQ(node.type, "settings.section");
  EXPECT_EQ(node.title, "Region & Formats");
  EXPECT_TRUE(node.children.empty());
  // Rows stand in the order of the published actions, so one index serves both. The loop starts at
  // 1, which leaves the label and option count of the "open" row unchecked; only its id is
  // compared, further down.
  const struct {
    std::string id;
    std::string label;
    std::size_t options;
  } expected[] = {
      {"open", "Open Region & Formats", 0},
      {"currency", "Set currency", 9},
      {"date", "Set date format", 4},
      {"time", "Set time format", 2},
      {"measurement", "Set measurement units", 2},
      {"number", "Set number format", 2},
      {"first-day", "Set first day of week", 3},
  };
  // Has to hold before the loop, which uses the same index for the actions and the table.
  ASSERT_EQ(node.actions.size(), std::size(expected));
  for (std::size_t i = 1; i < node.actions.size(); ++i) {
    const auto& spec = node.actions[i];
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(spec.id, expected[i].id);
    EXPECT_EQ(spec.label, expected[i].label);
    EXPECT_EQ(spec.mode, kavo_actions::mode_set_setting);
    EXPECT_EQ(std::get<nlohmann::ordered_json>(spec.input)["description"], expected[i].label)
        << "the label is also the input description";
    ASSERT_EQ(spec.params.size(), 1u);
    EXPECT_EQ(spec.params[0].name, "choice");
    EXPECT_EQ(spec.params[0].required, 1);
    EXPECT_EQ(spec.params[0].options.size(), expected[i].options);
  }
  EXPECT_EQ(node.actions[0].id, "open");
  EXPECT_EQ(node.find_action("measurement")->params[0].options,
            (std::vector<std::string>{"Metric (°C, km, kg)", "Imperial (°F, mi, lb)"}));
}

TEST(RegionFormatsNode, TheCurrentValueIsTheDocumentsNeverTheStoredRecord) {
  // Comes before save_locale so that the stored record lands in the sandbox and the later loads
  // read it from there.
  kavo_test::XdgSandbox sandbox;
  Locale stored;
  stored.currency = Currency::EUR;
  stored.date_format = DateFormat::Long;
  ASSERT_TRUE(save_locale(stored));

  // This document is empty while the store holds EUR and the long date format. Invoking without a
  // choice writes the current value into the document, so getting USD and the ISO format shows
  // that the defaults were used and not the stored record.
  kavo_ui::StateDocument document;
  invoke(document, "date", "{}");
  invoke(document, "currency", "{}");
  EXPECT_EQ(state_text_at(document, "region.date_format"), "ISO (2023-03-15)");
  EXPECT_EQ(state_text_at(document, "region.currency"), "USD");

  kavo_ui::StateDocument holding_eur;
  // Here the document itself holds values. Without a choice EUR is written back as it was, while
  // an explicit "Saturday" replaces the "Sunday" put in beforehand.
  ASSERT_TRUE(holding_eur.put(kavo_ui::ObjId::root(), "region.currency", "EUR"));
  ASSERT_TRUE(holding_eur.put(kavo_ui::ObjId::root(), "region.first_day", "Sunday"));
  invoke(holding_eur, "currency", "{}");
  invoke(holding_eur, "first-day", R"({"choice": "Saturday"})");
  EXPECT_EQ(state_text_at(holding_eur, "region.currency"), "EUR");
  EXPECT_EQ(state_text_at(holding_eur, "region.first_day"), "Saturday");
}

} // namespace
