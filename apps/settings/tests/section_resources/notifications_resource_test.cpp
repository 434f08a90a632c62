/*
 * Checks the notification section, which is built from two sources: a state document with live
 * values and a stored preferences record. For the switches a document value wins over the record,
 * and the result decides both the label and the value an action sends. The schedule choices take
 * their fallback from the document or else from a fixed label, not from the record. Edits go out
 * as SetSetting payloads with a key and a typed value.
 */
#include "section_resources/notifications_resource.hpp"

#include <kavo_actions/action_spec.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_ui::ObjId;
using kavo_ui::ScalarValue;
using kavo_ui::StateDocument;

// Returns a reference into node, so it must not outlive the node or be kept across a reassignment
// of it.
const kavo_actions::ActionSpec& node_action(const kavo_actions::Resource& node, std::string_view id) {
  const auto* found = node.find_action(id);
  EXPECT_NE(found, nullptr) << id;
  return *found;
}

// Without args it encodes an empty object, which is how the tests reach an action's fallback
// value.
std::string node_payload(const kavo_actions::ActionSpec& spec, const char* args = "{}") {
  return spec.encode(ActionArgs{nlohmann::ordered_json::parse(args)}).payload;
}

TEST(NotificationsSection, PublishesSevenSwitchesThenTheThreeScheduleChoices) {
  StateDocument document;
  const auto node = notifications_section(document, NotificationPrefs{});
  EXPECT_EQ(node.id, "settings.section:notifications");
  EXPECT_EQ(node.title, "Notifications");
  std::vector<std::string> ids;
  for (const auto& spec : node.actions) {
    ids.push_back(spec.id);
    EXPECT_EQ(spec.mode, kavo_actions::mode_set_setting) << spec.id;
  }
  EXPECT_EQ(ids,
            (std::vector<std::string>{"dnd",
                                      "banners",
                                      "previews",
                                      "sounds",
                                      "lock_screen",
                                      "badges",
                                      "focus-enabled",
                                      "focus-start",
                                      "focus-end",
                                      "focus-days"}));
  // Quiet hours may run past midnight, so start and end share one list, which is in
  // evening-to-morrow order rather than sorted by clock time.
  const std::vector<std::string> times = {
      "18:00", "20:00", "22:00", "23:00", "00:00", "06:00", "07:00", "08:00", "09:00"};
  EXPECT_EQ(node_action(node, "focus-start").params.at(0).options, times);
  EXPECT_EQ(node_action(node, "focus-end").params.at(0).options, times);
  EXPECT_EQ(node_action(node, "focus-days").params.at(0).options,
            (std::vector<std::string>{"Every day", "Weekdays", "Weekends"}));
  // Choices are sent as Text with the label itself, while switches are sent as Bool.
  EXPECT_EQ(node_payload(node_action(node, "focus-days"), R"({"choice":"Weekends"})"),
            R"({"SetSetting":{"key":"notifications.focus.days","value":{"Text":"Weekends"}}})");
}

TEST(NotificationsSection, SwitchesFallBackToTheRecordAndChoicesToFixedLabels) {
  NotificationPrefs stored;
  stored.show_banners = false;
  stored.focus.enabled = true;
  // 1080 minutes is 18:00, yet focus-start below still falls back to 22:00; likewise weekdays is
  // set but focus-days falls back to "Every day". Both values differ from the fallbacks so that
  // reading the record would show up.
  stored.focus.start_minute = 1080;
  stored.focus.weekdays = 96;
  StateDocument empty;
  auto node = notifications_section(empty, stored);
  // Banners are off in the record, so the label offers to turn them on and the payload carries
  // true, the state to reach.
  EXPECT_EQ(node_action(node, "banners").label, "Turn on notification banners");
  EXPECT_EQ(node_payload(node_action(node, "banners")),
            R"({"SetSetting":{"key":"notifications.show_banners","value":{"Bool":true}}})");
  EXPECT_EQ(node_action(node, "focus-enabled").label, "Turn off scheduled quiet hours");
  // Not set above, so this label shows the record's default, which is off.
  EXPECT_EQ(node_action(node, "lock_screen").label, "Turn on lock-screen notifications");
  EXPECT_EQ(node_payload(node_action(node, "focus-start")),
            R"({"SetSetting":{"key":"notifications.focus.start","value":{"Text":"22:00"}}})");
  EXPECT_EQ(node_payload(node_action(node, "focus-days")),
            R"({"SetSetting":{"key":"notifications.focus.days","value":{"Text":"Every day"}}})");

  StateDocument document;
  // Contradicts the record, which has banners off, so the label can read "Turn off" just when the
  // document takes precedence.
  ASSERT_TRUE(document.put(ObjId::root(), "notifications.show_banners", ScalarValue(true)));
  // A choice does follow the document: with no argument, focus-end sends this stored label.
  ASSERT_TRUE(document.put(ObjId::root(), "notifications.focus.end", ScalarValue("08:00")));
  node = notifications_section(document, stored);
  EXPECT_EQ(node_action(node, "banners").label, "Turn off notification banners");
  EXPECT_EQ(node_payload(node_action(node, "focus-end")),
            R"({"SetSetting":{"key":"notifications.focus.end","value":{"Text":"08:00"}}})");
}

} // namespace
