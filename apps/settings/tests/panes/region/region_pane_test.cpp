// The Region & Formats pane driven frame by frame on a state document: what
// its first sync publishes, what it takes from its dropdowns and from agents,
// and what it stores in "settings.json".

#include "panes/region/region_pane.hpp"

#include "actions/settings_action_encoding.hpp"
#include "actions/state_values.hpp"
#include "page_texts.hpp"
#include "panes/frame/save_failure.hpp"
#include "prefs/settings_document.hpp"

#include <kavo_test/temp_dir.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace settings::panes {
namespace {

using kavo_ui::ObjId;
using Texts = std::vector<std::string>;

// In the order of locale_fields: currency, date, time, measurement, numbers, first weekday. Tests
// pair the two lists by index and pick rows by number, such as 3 for the measurement, so a new row
// has to keep this order.
const Texts default_choices = {
    "USD", "ISO (2023-03-15)", "24-hour (14:05)", "Metric (°C, km, kg)", "1,234,567.89", "Monday"};

// Needs no window: one call of sync stands for one frame, and the document carries the state from
// frame to frame. The pane is made by each test, because when it is constructed relative to the
// stored file matters.
class RegionPaneTest : public ::testing::Test {
protected:
  void sync(RegionPane& pane) {
    kavo_ui::SyncContext context;
    pane.sync(document, context);
  }
  // A choice in the row's dropdown, as the dropdown records it.
  void choose(std::string_view key, std::string_view label) {
    // Writes to the control's own key, "region.currency.edit" for "region.currency", while record
    // writes to the setting's key. The pane has to tell these two sources apart, so they must not
    // be swapped.
    ASSERT_TRUE(document.put(ObjId::root(), edit_control_id(key), label));
  }
  // A set-setting action of an agent, as its executor records it.
  void record(std::string_view key, std::string_view text) { ASSERT_TRUE(document.put(ObjId::root(), key, text)); }
  std::filesystem::path settings_json() const { return sandbox.config / "kavo" / "settings.json"; }
  // Replaces the whole file. The text is inserted as it is, so it has to be a complete JSON
  // object.
  void store(const std::string& locale_json) {
    kavo_test::write_file(settings_json(), R"({"version": 1, "locale": )" + locale_json + "}");
  }
  // The inode changes with every atomic write.
  ino_t stored_inode() const {
    // Gives 0 when there is no file. Two zeros compare equal, so a test should make sure that the
    // file exists before it relies on an unchanged inode.
    struct stat info {};
    return ::stat(settings_json().c_str(), &info) == 0 ? info.st_ino : 0;
  }

  kavo_test::XdgSandbox sandbox;
  kavo_ui::StateDocument document;
};

// Builds a page from the pane's present state, without a sync. The page is held in a local while
// its dropdowns are read, and just strings leave the function.
Texts choices(const RegionPane& pane) {
  auto page = pane.fresh_page();
  return testing::shown_choices(*page);
}

// Amount, date, time, temperature and first weekday, as the preview shows them.
Texts preview(const RegionPane& pane) {
  // Texts after the title alternate between label and value, so the values lie 2, 4, 6, 8 and 10
  // places after "Preview".
  const Texts texts = testing::page_texts(*pane.fresh_page());
  auto card = std::find(texts.begin(), texts.end(), "Preview");
  Texts values;
  // Steps 0, 2, 4, 6, 8 from the title and reads two places further, which gives five values. Ten
  // texts have to follow the title. Without the title the result is empty, so callers that index
  // it depend on the card being there.
  for (auto it = card; it != texts.end() && std::distance(card, it) < 10; it += 2) {
    values.push_back(*(it + 2));
  }
  return values;
}

TEST_F(RegionPaneTest, WithoutSettingsJsonItShowsTheDefaultsAndItsFirstSyncPublishesThemOnly) {
  RegionPane pane;
  EXPECT_EQ(choices(pane), default_choices);
  EXPECT_EQ(preview(pane), (Texts{"$1,234,567.89", "2023-03-15", "14:05", "21 °C", "Monday"}));

  sync(pane);
  for (std::size_t i = 0; i < locale_fields.size(); ++i) {
    EXPECT_EQ(state_text_at(document, locale_setting_key(locale_fields[i])), default_choices[i]);
  }
  ASSERT_TRUE(pane.actions().last_action);
  // The defaults are published row by row, so the last action left is that of the last row, the
  // first weekday.
  EXPECT_EQ(*pane.actions().last_action,
            encode_settings_action(settings_action::set_text("region.first_day", "Monday")));
  // Published defaults must not be taken for changes in a later frame, or merely opening the pane
  // would create the file.
  for (int frame = 0; frame < 3; ++frame) {
    sync(pane);
  }
  EXPECT_FALSE(std::filesystem::exists(settings_json()));
}

// An unknown name costs one member and not the record: with "h24" the time falls back to the
// 24-hour default while EUR stays. The preview joins symbol and number without a space and keeps
// two decimals even for the yen, so "CHF1,234,567.89" is the expected text.
TEST_F(RegionPaneTest, AStoredRecordIsShownAndAnInvalidOneGivesTheDefaults) {
  const struct {
    std::string name;
    std::string locale;
    Texts choices;
    std::string amount;
  } cases[] = {
      {"one member, the rest defaults",
       R"({"currency": "JPY"})",
       {"JPY", "ISO (2023-03-15)", "24-hour (14:05)", "Metric (°C, km, kg)", "1,234,567.89", "Monday"},
       "¥1,234,567.89"},
      {"a name in the wrong case costs only its own member",
       R"({"currency": "EUR", "time_format": "h24"})",
       {"EUR", "ISO (2023-03-15)", "24-hour (14:05)", "Metric (°C, km, kg)", "1,234,567.89", "Monday"},
       "€1,234,567.89"},
      {"a repeated member keeps the record, with the later value",
       R"({"currency": "EUR", "number_style": "DecimalComma", "currency": "GBP"})",
       {"GBP", "ISO (2023-03-15)", "24-hour (14:05)", "Metric (°C, km, kg)", "1.234.567,89", "Monday"},
       "£1.234.567,89"},
      {"euro with a decimal comma",
       R"({"currency": "EUR", "number_style": "DecimalComma", "first_day_of_week": {"Sunday": null}})",
       {"EUR", "ISO (2023-03-15)", "24-hour (14:05)", "Metric (°C, km, kg)", "1.234.567,89", "Sunday"},
       "€1.234.567,89"},
      {"franc with a decimal point",
       R"({"currency": "CHF", "date_format": "Long", "time_format": "H12", "measurement": "Imperial"})",
       {"CHF", "Long (15 Mar 2023)", "12-hour (2:05 PM)", "Imperial (°F, mi, lb)", "1,234,567.89", "Monday"},
       "CHF1,234,567.89"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store(c.locale);
    // Constructed after the record is stored and never synced, so the values shown come from what
    // the pane reads at its construction.
    RegionPane pane;
    EXPECT_EQ(choices(pane), c.choices);
    EXPECT_EQ(preview(pane).front(), c.amount);
  }
}

TEST_F(RegionPaneTest, AChoiceInADropdownIsDispatchedAndStored) {
  RegionPane pane;
  // Publishes the defaults first, which leaves the choice as the one new thing that the second
  // sync meets.
  sync(pane);
  choose("region.measurement", "Imperial (°F, mi, lb)");
  sync(pane);

  // The choice was put under the edit key, but the action and the published text carry the
  // setting's key, the same form that an agent's change takes.
  EXPECT_EQ(*pane.actions().last_action,
            encode_settings_action(settings_action::set_text("region.measurement", "Imperial (°F, mi, lb)")));
  EXPECT_EQ(state_text_at(document, "region.measurement"), "Imperial (°F, mi, lb)");
  // One changed row writes all six members, in row order and with the stored names instead of the
  // labels: "24-hour (14:05)" is kept as "H24". The comparison is exact, down to the indentation
  // and the lack of a final line break.
  EXPECT_EQ(kavo_test::read_file(settings_json()),
            R"({
  "version": 1,
  "locale": {
    "currency": "USD",
    "date_format": "ISO",
    "time_format": "H24",
    "measurement": "Imperial",
    "number_style": "DecimalPoint",
    "first_day_of_week": "Monday"
  }
})");
  EXPECT_EQ(preview(pane)[3], "70 °F");

  const auto inode = stored_inode();
  sync(pane);
  EXPECT_EQ(stored_inode(), inode) << "a choice is taken once";
}

TEST_F(RegionPaneTest, AnAgentsLowerCaseCurrencyIsTakenAndStoredOnce) {
  RegionPane pane;
  sync(pane);
  record("region.currency", "gbp");
  sync(pane);
  EXPECT_EQ(choices(pane)[0], "GBP");
  EXPECT_EQ(load_locale().value_or(Locale{}).currency, Currency::GBP);

  // Equal bytes alone would not reveal a file rewritten with the same content, so the inode is
  // compared as well.
  const auto bytes = kavo_test::read_file(settings_json());
  const auto inode = stored_inode();
  for (int frame = 0; frame < 10; ++frame) {
    sync(pane);
  }
  EXPECT_EQ(kavo_test::read_file(settings_json()), bytes);
  EXPECT_EQ(stored_inode(), inode) << "settings.json was written again";
}

// A recorded text that is not its row's label once taken would otherwise win
// over every later choice in the dropdown.
TEST_F(RegionPaneTest, AfterAnAgentsTextTheNextChoiceInTheDropdownStillCounts) {
  // The first text names a currency in the wrong case and is brought to its label; the second
  // names none, so the default stays.
  const struct {
    std::string recorded;
    std::string shown;
  } cases[] = {{"gbp", "GBP"}, {"Pound sterling", "USD"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recorded);
    // Both cases share the fixture's document and sandbox, so each begins by clearing what the
    // former left: the recorded texts and the file. Removing a file that does not exist yet is no
    // error.
    document.clear_root();
    std::filesystem::remove(settings_json());
    RegionPane pane;
    sync(pane);
    record("region.currency", c.recorded);
    sync(pane);
    EXPECT_EQ(state_text_at(document, "region.currency"), c.shown);
    EXPECT_EQ(state_text_at(document, "region.currency.edit"), c.shown);
    EXPECT_EQ(std::filesystem::exists(settings_json()), c.shown != "USD") << "a text naming nothing stores nothing";

    choose("region.currency", "EUR");
    // Synced twice because the earlier text, if it were still pending, could win back the row in
    // the frame after the choice.
    sync(pane);
    sync(pane);
    EXPECT_EQ(choices(pane)[0], "EUR");
    EXPECT_EQ(load_locale().value_or(Locale{}).currency, Currency::EUR);
  }
}

TEST_F(RegionPaneTest, AFailedSaveIsLoggedPutsTheStoredValueBackAndTheNextChangeIsStored) {
  // A directory in the place of the file makes the save fail, since a file cannot be written or
  // renamed over it.
  std::filesystem::create_directories(settings_json());
  RegionPane pane;
  sync(pane);
  logging::Capture capture;
  choose("region.measurement", "Imperial (°F, mi, lb)");
  sync(pane);
  const auto warnings = capture.with_message("failed to persist region settings");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].target, "kavo::settings");
  EXPECT_EQ(*warnings[0].field("op"), "region_save");
  EXPECT_NE(warnings[0].field("error"), nullptr);
  // The document had already received the choice, so the pane has to return both the dropdown and
  // the preview to the metric value.
  EXPECT_EQ(choices(pane)[3], "Metric (°C, km, kg)");
  EXPECT_EQ(preview(pane)[3], "21 °C");
  ASSERT_TRUE(pane.shown_status().has_value());
  EXPECT_TRUE(pane.shown_status()->starts_with(setting_not_saved_prefix)) << *pane.shown_status();

  // The directory is empty, so remove can delete it and the path is free for the next save.
  std::filesystem::remove(settings_json());
  choose("region.first_day", "Sunday");
  sync(pane);
  const auto stored = load_locale();
  ASSERT_TRUE(stored);
  // The refused imperial value must not slip in with the next successful save; the stored record
  // holds the new weekday alone as its change, and the failure message disappears.
  EXPECT_EQ(stored->measurement, Measurement::Metric);
  EXPECT_EQ(stored->first_day_of_week, FirstDayOfWeek::Sunday);
  EXPECT_FALSE(pane.shown_status().has_value());
}

} // namespace
} // namespace settings::panes
