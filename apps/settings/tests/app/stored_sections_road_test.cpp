// Every section of the settings store, each stored with one member this
// version does not know and one of the wrong type, changed on the action
// road as an agent or a click would: the members that read back keep their
// stored values, the wrong-typed one takes its default, the unknown one
// stays in the file, and the file is kept beside itself once, with a
// warning naming it, before the first write replaces what did not read back.

#include "actions/section_open.hpp"
#include "app/launch_description.hpp"
#include "app/settings_app.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/temp_dir.hpp>
#include <logging/log.hpp>
#include <settings_store/sections.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace settings {
namespace {

using Json = nlohmann::ordered_json;
using kavo_ui::RoadOutcome;

struct StoredSectionCase {
  std::string section;
  // The section as stored: members with values other than their defaults,
  // one this version does not know and one of the wrong type.
  std::string stored;
  std::string unknown;
  std::string wrong_typed;
  // The change, and a second one after it.
  SettingsSection shown;
  std::string action;
  Json args;
  Json again;
  // By JSON pointer into the section, what it holds after the change; none:
  // the member is gone.
  std::vector<std::pair<std::string, std::optional<Json>>> after;
};

std::string test_name(const ::testing::TestParamInfo<StoredSectionCase>& info) {
  return info.param.section;
}

// "/bindings/4" is "shortcuts.bindings.4" in the warning.
std::string member_name(const std::string& section, std::string pointer) {
  std::ranges::replace(pointer, '/', '.');
  return section + pointer;
}

const StoredSectionCase stored_section_cases[] = {
    {"continuity",
     R"({"enabled": true, "clipboard": true, "media": "yes", "handoff_v2": {"on": true},)"
     R"( "audit": [{"recorded_at_secs": 1700000000, "capability": "clipboard", "enabled": true}]})",
     "/handoff_v2",
     "/media",
     SettingsSection::devices_sync,
     "continuity-notifications",
     {{"value", true}},
     {{"value", false}},
     {{"/enabled", true},
      {"/clipboard", true},
      {"/notifications", true},
      {"/media", false},
      {"/audit/0", Json::parse(R"({"recorded_at_secs": 1700000000, "capability": "clipboard", "enabled": true})")},
      {"/audit/1/capability", "notifications"}}},
    {"text_assistance",
     R"({"check_spelling": false, "auto_correct": "no", "dictionary": "en-GB"})",
     "/dictionary",
     "/auto_correct",
     SettingsSection::mouse_keyboard,
     "auto-correct",
     Json::object(),
     Json::object(),
     // "no" reads as on, so the switch turns it off.
     {{"/check_spelling", false}, {"/auto_correct", false}}},
    {"shortcuts",
     R"({"bindings": {"0": "Super+K", "1": "Super+Q", "4": 7, "17": "Super+J"}})",
     "/bindings/17",
     "/bindings/4",
     SettingsSection::keyboard_shortcuts,
     "lock",
     {{"choice", "Super+Shift+L"}},
     {{"choice", "Super+Alt+L"}},
     {{"/bindings/0", "Super+K"},
      {"/bindings/1", "Super+Q"},
      {"/bindings/2", "Super+Shift+L"},
      {"/bindings/4", std::nullopt}}},
    {"desktop_controls",
     R"({"vim_navigation": "on", "leader": "Space"})",
     "/leader",
     "/vim_navigation",
     SettingsSection::keyboard_shortcuts,
     "vim-mode",
     Json::object(),
     Json::object(),
     // "on" reads as off, so the switch turns it on.
     {{"/vim_navigation", true}}},
};

class StoredSectionsRoad : public kavo_test::SectionWindow, public ::testing::WithParamInterface<StoredSectionCase> {
protected:
  std::filesystem::path store() const { return *settings_store::settings_path(); }

  Json stored_section() const { return Json::parse(kavo_test::read_file(store())).at(GetParam().section); }

  std::vector<std::filesystem::path> kept_copies() const {
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(store().parent_path())) {
      if (entry.path().filename().string().starts_with("settings-store.json.invalid-")) {
        kept.push_back(entry.path());
      }
    }
    return kept;
  }

  RoadOutcome change(const Json& args) {
    const auto& c = GetParam();
    auto outcome = kavo_test::invoke_on_road(*driver,
                                             *road,
                                             section_resource_id(c.shown),
                                             c.action,
                                             kavo_actions::ActionArgs{args},
                                             kavo_test::worker_patience);
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome.value_or(RoadOutcome{});
  }

  kavo_test::XdgSandbox sandbox;
};

TEST_P(StoredSectionsRoad, AChangeKeepsWhatReadsBackAndWhatThisVersionDoesNotKnow) {
  const auto& c = GetParam();
  const std::string text = R"({"other": {"kept": [1, 2]}, ")" + c.section + R"(": )" + c.stored + "}";
  kavo_test::write_file(store(), text);
  const Json unknown = Json::parse(c.stored).at(Json::json_pointer(c.unknown));
  logging::Capture capture;
  open_section(c.shown, kavo_test::window_of(kavo_ui::SurfaceSize{1280, 3200, 1.0}));
  driver->pump();

  const auto changed = change(c.args);
  EXPECT_TRUE(changed.kind == RoadOutcome::Kind::completed || changed.kind == RoadOutcome::Kind::succeeded)
      << kavo_ui::outcome_kind_name(changed.kind) << ": " << changed.message;
  const Json section = stored_section();
  for (const auto& [pointer, value] : c.after) {
    SCOPED_TRACE(pointer);
    if (value) {
      EXPECT_EQ(section.value(Json::json_pointer(pointer), Json()), *value) << section;
    } else {
      EXPECT_FALSE(section.contains(Json::json_pointer(pointer))) << section;
    }
  }
  EXPECT_EQ(section.value(Json::json_pointer(c.unknown), Json()), unknown) << "the unknown member stays";
  EXPECT_EQ(Json::parse(kavo_test::read_file(store())).at("other"), Json::parse(R"({"kept": [1, 2]})"));

  const auto kept = kept_copies();
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kavo_test::read_file(kept[0]), text);
  const auto warnings = capture.with_message(settings_store::unread_members_kept_warning);
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_EQ(*warnings[0].field("path"), store().string());
  EXPECT_EQ(*warnings[0].field("kept"), kept[0].string());
  EXPECT_EQ(*warnings[0].field("members"), member_name(c.section, c.wrong_typed));

  // The section reads back whole now: the next change keeps nothing aside.
  const auto again = change(c.again);
  EXPECT_TRUE(again.kind == RoadOutcome::Kind::completed || again.kind == RoadOutcome::Kind::succeeded)
      << kavo_ui::outcome_kind_name(again.kind) << ": " << again.message;
  EXPECT_EQ(kept_copies().size(), 1U);
  EXPECT_EQ(capture.with_message(settings_store::unread_members_kept_warning).size(), 1U);
  EXPECT_EQ(stored_section().value(Json::json_pointer(c.unknown), Json()), unknown);
}

INSTANTIATE_TEST_SUITE_P(EverySection, StoredSectionsRoad, ::testing::ValuesIn(stored_section_cases), test_name);

} // namespace
} // namespace settings
