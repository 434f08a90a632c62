/*
 * Checks how the notifications section and its per-app nodes turn settings into actions that write
 * one key each. A switch is labelled with the change it would make and, given no argument, encodes
 * the opposite of its present state. That state comes from the StateDocument when the key is
 * there, and otherwise from the NotificationPrefs record passed in. Choices read the document too,
 * but without a value there they use fixed labels and not the record. Tests that build the whole
 * section set up a sandboxed device first, because its children depend on the listed apps.
 */
#include "section_nodes/notifications_resource.hpp"

#include <kavo_actions/action_spec.hpp>
#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace settings;
using kavo_actions::ActionArgs;
using kavo_ui::ObjId;
using kavo_ui::ScalarValue;
using kavo_ui::StateDocument;

// The id goes into the failure message because many checks share this helper, and a bare null
// report would not say which action was missing.
const kavo_actions::ActionSpec& node_action(const kavo_actions::Resource& node, std::string_view id) {
  const auto* found = node.find_action(id);
  EXPECT_NE(found, nullptr) << id;
  return *found;
}

// With the default empty arguments the payload shows what the action falls back to: the flipped
// state for a switch, the present choice for a choice.
std::string node_payload(const kavo_actions::ActionSpec& spec, const char* args = "{}") {
  return spec.encode(ActionArgs{nlohmann::ordered_json::parse(args)}).payload;
}

// A device whose registry installs nothing, and no desktop entries.
struct NoApps {
  // The sandbox member is built before this body runs, so the device file is written inside it.
  // Keep the object alive for as long as sections are built, since the sandbox ends with it.
  NoApps() { kavo_test::write_device(sandbox, R"({"launcher":{"packages":[]}})"); }
  kavo_test::XdgSandbox sandbox;
};

TEST(NotificationsSection, PublishesSevenSwitchesThenTheThreeScheduleChoices) {
  NoApps no_apps;
  StateDocument document;
  const auto node = notifications_section(document, NotificationPrefs{});
  EXPECT_EQ(node.id, "settings.section:notifications");
  EXPECT_EQ(node.title, "Notifications");
  std::vector<std::string> ids;
  for (const auto& spec : node.actions) {
    ids.push_back(spec.id);
    EXPECT_EQ(spec.mode, kavo_actions::mode_set_setting) << spec.id;
  }
  // The whole list is compared at once, so this fixes the order as well as the ids. Note that
  // lock_screen has an underscore where the focus ids have hyphens.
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
  // Start and end share one list. It runs from evening through midnight to morning, so it is not
  // in numeric order.
  const std::vector<std::string> times = {
      "18:00", "20:00", "22:00", "23:00", "00:00", "06:00", "07:00", "08:00", "09:00"};
  EXPECT_EQ(node_action(node, "focus-start").params.at(0).options, times);
  EXPECT_EQ(node_action(node, "focus-end").params.at(0).options, times);
  EXPECT_EQ(node_action(node, "focus-days").params.at(0).options,
            (std::vector<std::string>{"Every day", "Weekdays", "Weekends"}));
  // The chosen label itself is stored as text; it is not turned into a number or a day mask.
  EXPECT_EQ(node_payload(node_action(node, "focus-days"), R"({"choice":"Weekends"})"),
            R"({"SetSetting":{"key":"notifications.focus.days","value":{"Text":"Weekends"}}})");
}

TEST(NotificationsSection, SwitchesFallBackToTheRecordAndChoicesToFixedLabels) {
  NoApps no_apps;
  // The record is set to differ from the fixed labels: minute 1080 is 18 * 60, or 18:00, yet the
  // start choice below still encodes 22:00, and the stored weekdays value still leaves Every day.
  NotificationPrefs stored;
  stored.show_banners = false;
  stored.focus.enabled = true;
  stored.focus.start_minute = 1080;
  stored.focus.weekdays = 96;
  StateDocument empty;
  auto node = notifications_section(empty, stored);
  // Banners are off in the record, so the label offers to turn them on and the payload carries
  // true.
  EXPECT_EQ(node_action(node, "banners").label, "Turn on notification banners");
  EXPECT_EQ(node_payload(node_action(node, "banners")),
            R"({"SetSetting":{"key":"notifications.show_banners","value":{"Bool":true}}})");
  EXPECT_EQ(node_action(node, "focus-enabled").label, "Turn off scheduled quiet hours");
  // Nothing above sets this field, so the label also fixes the record's default, which is off.
  EXPECT_EQ(node_action(node, "lock_screen").label, "Turn on lock-screen notifications");
  EXPECT_EQ(node_payload(node_action(node, "focus-start")),
            R"({"SetSetting":{"key":"notifications.focus.start","value":{"Text":"22:00"}}})");
  EXPECT_EQ(node_payload(node_action(node, "focus-days")),
            R"({"SetSetting":{"key":"notifications.focus.days","value":{"Text":"Every day"}}})");

  // Here the document disagrees with the record: banners are true in one and false in the other.
  // The label becomes Turn off, so the document wins.
  StateDocument document;
  ASSERT_TRUE(document.put(ObjId::root(), "notifications.show_banners", ScalarValue(true)));
  ASSERT_TRUE(document.put(ObjId::root(), "notifications.focus.end", ScalarValue("08:00")));
  node = notifications_section(document, stored);
  EXPECT_EQ(node_action(node, "banners").label, "Turn off notification banners");
  EXPECT_EQ(node_payload(node_action(node, "focus-end")),
            R"({"SetSetting":{"key":"notifications.focus.end","value":{"Text":"08:00"}}})");
}

// The node id and the setting keys both contain the app id, dot included, so desk.editor gives
// keys under notifications.app.desk.editor.
TEST(NotificationsSection, AnAppNodeCarriesSevenActionsOnItsOwnKeys) {
  StateDocument document;
  const auto node = notification_app_node(document, NotificationPrefs{}, {"desk.editor", "Editor"});
  EXPECT_EQ(node.id, "settings.notification-app:desk.editor");
  EXPECT_EQ(node.type, "settings.notification-app");
  EXPECT_EQ(node.title, "Editor");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"banners", "banners"},
      {"previews", "previews"},
      {"sounds", "sounds"},
      {"badges", "badges"},
      {"priority", "priority"},
      {"priority-contacts", "priority_contacts"},
      {"mute", "mute"},
  };
  ASSERT_EQ(node.actions.size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    EXPECT_EQ(node.actions[index].id, expected[index].first);
    EXPECT_EQ(node.actions[index].mode, kavo_actions::mode_set_setting);
  }
  // The action id has a hyphen but the key has an underscore, so the key cannot be made by pasting
  // the action id onto the prefix.
  EXPECT_EQ(node_payload(node_action(node, "priority-contacts")),
            R"({"SetSetting":{"key":"notifications.app.desk.editor.priority_contacts","value":{"Bool":true}}})");
  EXPECT_EQ(node_action(node, "mute").params.at(0).options,
            (std::vector<std::string>{"Not muted", "For 1 hour", "For 8 hours", "For 24 hours"}));
  EXPECT_EQ(node_payload(node_action(node, "mute"), R"({"choice":"For 8 hours"})"),
            R"({"SetSetting":{"key":"notifications.app.desk.editor.mute","value":{"Text":"For 8 hours"}}})");
}

TEST(NotificationsSection, AnAppsSwitchesFallBackToTheGlobalSwitchesNotItsRule) {
  NotificationPrefs stored;
  stored.show_banners = false;
  StateDocument empty;
  auto node = notification_app_node(empty, stored, {"desk.editor", "Editor"});
  // The global banner switch is off and the app has no value of its own, so the app's switch reads
  // as off and offers to turn on.
  EXPECT_EQ(node_action(node, "banners").label, "Turn on notification banners");
  EXPECT_EQ(node_payload(node_action(node, "banners")),
            R"({"SetSetting":{"key":"notifications.app.desk.editor.banners","value":{"Bool":true}}})");

  // Now the global switch is on while the app's stored rule says off. The label is Turn off, which
  // shows that the rule is not consulted.
  stored.show_banners = true;
  stored.per_app["desk.editor"].banners = false;
  node = notification_app_node(empty, stored, {"desk.editor", "Editor"});
  EXPECT_EQ(node_action(node, "banners").label, "Turn off notification banners");

  // A value under the app's own key does count: false here beats the global true.
  StateDocument document;
  ASSERT_TRUE(document.put(ObjId::root(), "notifications.app.desk.editor.banners", ScalarValue(false)));
  node = notification_app_node(document, stored, {"desk.editor", "Editor"});
  EXPECT_EQ(node_action(node, "banners").label, "Turn on notification banners");
}

TEST(NotificationsSection, TheFirst256ListedAppsGetANode) {
  kavo_test::XdgSandbox sandbox;
  kavo_test::write_device(sandbox, R"({"launcher":{"packages":[]}})");
  NotificationPrefs stored;
  // Stored rules are listed too; names sort as the ids do here.
  for (int index = 0; index < 300; ++index) {
    // Three digits with leading zeros make text order equal to number order, which the checks on
    // the first and last child rely on.
    char id[16];
    std::snprintf(id, sizeof id, "app.%03d", index);
    stored.per_app[id] = {};
  }
  StateDocument document;
  const auto node = notifications_section(document, stored);
  // Of the 300 apps, numbers 0 to 255 get a node and the last 44 are left out.
  ASSERT_EQ(node.children.size(), 256u);
  EXPECT_EQ(node.children.front().id, "settings.notification-app:app.000");
  EXPECT_EQ(node.children.back().id, "settings.notification-app:app.255");
}

} // namespace
