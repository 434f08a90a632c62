/*
 * Checks the path from a settings action, typed or as JSON, to a scalar under a root key of a
 * state document. The executor first matches the key and the type of its value; a refusal names
 * the key and leaves the document untouched, while an accepted value is written only if it differs
 * from what is there. The registered handler decodes a JSON payload into an executable action that
 * ends in the same kind of write. The tests cover the executor directly, then the handler, then
 * dispatch through the registry.
 */
#include "actions/set_setting.hpp"

#include "actions/settings_action_encoding.hpp"

#include <kavo_test/temp_dir.hpp>
#include <settings_store/shortcuts.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

using kavo_ui::ObjId;
using kavo_ui::ScalarValue;
using kavo_ui::StateDocument;

const std::string refusal = "settings target is stale, unknown, or has an invalid value: ";

SettingsAction set(std::string key, SettingValue value) {
  return settings_action::SetSetting{std::move(key), std::move(value)};
}

SettingValue text(std::string value) {
  return setting_value::Text{std::move(value)};
}

SettingValue boolean(bool value) {
  return setting_value::Bool{value};
}

// Each row runs on a fresh document, so a refused row can be checked for having left nothing
// behind.
TEST(ExecuteSetSetting, AcceptsEachKeyWithItsOneValueType) {
  // The two ids sit on either side of the length limit: 160 bytes is accepted and 161 is refused.
  // The limit applies to the application id, not to the whole key.
  const std::string app_160(160, 'a');
  const std::string app_161(161, 'a');
  struct Case {
    std::string name;
    std::string key;
    SettingValue value;
    bool accepted;
  };
  // An application id may contain dots, and the last segment is the field: in
  // "notifications.app.desk.editor.banners" the id is "desk.editor" and the field "banners". That
  // is why "notifications.app.editor" is refused, as no field is left after an id. The field also
  // fixes the type: banners, sounds and badges take a Bool, mute takes a Text. The ".edit" and
  // ".error" keys beside a setting are not settings themselves and are refused.
  const std::vector<Case> cases = {
      {"an exact text key", "appearance.theme", text("Dark"), true},
      {"a text of 1024 bytes", "appearance.theme", text(std::string(1024, 'x')), true},
      {"a text of 1025 bytes", "appearance.theme", text(std::string(1025, 'x')), false},
      {"an empty text", "region.currency", text(""), false},
      {"a text key given a Bool", "region.currency", boolean(true), false},
      {"an exact boolean key", "appearance.high_contrast", boolean(true), true},
      {"a boolean key given a Text", "appearance.high_contrast", text("true"), false},
      {"Int is never accepted", "appearance.theme", setting_value::Int{1}, false},
      {"Float is never accepted", "a11y.large_cursor", setting_value::Float{1.0}, false},
      {"Int on a boolean key", "a11y.large_cursor", setting_value::Int{1}, false},
      {"a per-application switch", "notifications.app.desk.editor.banners", boolean(false), true},
      {"an application id of 160 bytes", "notifications.app." + app_160 + ".sounds", boolean(true), true},
      {"an application id of 161 bytes", "notifications.app." + app_161 + ".sounds", boolean(true), false},
      {"an empty application id", "notifications.app..banners", boolean(true), false},
      {"an application id with a space", "notifications.app.desk editor.banners", boolean(true), false},
      {"an application id with a slash", "notifications.app.desk/editor.banners", boolean(true), false},
      {"a per-application switch given a Text", "notifications.app.desk.editor.badges", text("on"), false},
      {"a per-application mute text", "notifications.app.desk.editor.mute", text("1 hour"), true},
      {"a per-application mute given a Bool", "notifications.app.desk.editor.mute", boolean(true), false},
      {"an unknown per-application field", "notifications.app.desk.editor.volume", boolean(true), false},
      {"a per-application key without a field", "notifications.app.editor", boolean(true), false},
      {"a default application", "default_apps.text.html", text("Web — browser"), true},
      {"a default application's edit key", "default_apps.text.html.edit", text("Web"), false},
      {"a default application's error key", "default_apps.text.html.error", text("x"), false},
      {"a shortcut", "shortcuts.search", text("Super+Space"), true},
      {"the last shortcut", "shortcuts.resize_wider", text("Super+="), true},
      {"a shortcut given a Bool", "shortcuts.search", boolean(true), false},
      {"a shortcut's edit key", "shortcuts.search.edit", text("Super+S"), false},
      {"a shortcut no definition names", "shortcuts.launch_terminal", text("Super+T"), false},
      {"the Vim switch", "shortcuts.vim_mode", boolean(true), true},
      {"the Vim switch given a Text", "shortcuts.vim_mode", text("on"), false},
      {"a meta key of an exact key", "appearance.theme.edit", text("Dark"), false},
      {"an error flag", "text.check_spelling.error", boolean(true), false},
      {"an unknown key", "appearance.wallpaper", text("beach.png"), false},
      {"a key without a dot", "theme", text("Dark"), false},
      {"the empty key", "", boolean(true), false},
  };
  for (const auto& c : cases) {
    StateDocument document;
    auto done = execute_set_setting(set(c.key, c.value), document);
    EXPECT_EQ(done.has_value(), c.accepted) << c.name;
    if (done) {
      auto stored = document.get(ObjId::root(), c.key);
      // The first test is for a failed read, the second for an absent key.
      ASSERT_TRUE(stored && *stored) << c.name;
      // Accepted rows hold a Bool or a Text. If an Int or Float row were ever marked accepted,
      // std::get would throw std::bad_variant_access here.
      const ScalarValue expected = std::holds_alternative<setting_value::Bool>(c.value)
                                       ? ScalarValue(std::get<setting_value::Bool>(c.value).value)
                                       : ScalarValue(std::get<setting_value::Text>(c.value).value);
      // scalar() is null when the key holds an object, so a default value stands in for it instead
      // of dereferencing null.
      EXPECT_EQ((*stored)->scalar() ? *(*stored)->scalar() : ScalarValue(), expected) << c.name;
    } else {
      EXPECT_EQ(done.error().display(), refusal + c.key) << c.name;
      // Both checks are needed: a key written and then removed again would leave the document
      // empty but could still count as a change.
      EXPECT_TRUE(document.empty()) << c.name;
      EXPECT_EQ(document.change_count(), 0U) << c.name;
    }
  }
}

// The executor does not judge a chord: the Keyboard Shortcuts pane takes
// the text, and answers one it cannot use as a failure with the reason.
TEST(ExecuteSetSetting, AShortcutsTextIsWrittenForItsPaneToJudge) {
  // Declared before the store is touched, so that the save and load below happen while the sandbox
  // is in place.
  kavo_test::XdgSandbox sandbox;
  auto stored = settings_store::ShortcutConfig::defaults();
  // Super+K is now taken in the stored shortcuts, which makes the "Super+K" row below a chord that
  // is already in use.
  ASSERT_TRUE(stored.set(0, *settings_store::KeyChord::parse("Super+K")));
  ASSERT_TRUE(stored.save());
  // The texts include a lower-case spelling, a chord already in use, "Hyper+Q" and a chord of
  // modifiers alone. The executor accepts them all.
  for (const char* written : {"Super+Shift+L", "super+l", "Super+K", "Hyper+Q", "Super+Shift"}) {
    StateDocument document;
    ASSERT_TRUE(document.put(ObjId::root(), "shortcuts.lock", "Super+L"));
    EXPECT_TRUE(execute_set_setting(set("shortcuts.lock", text(written)), document)) << written;
    // The text arrives exactly as given: "super+l" is not normalised to "Super+L".
    EXPECT_EQ(*document.get(ObjId::root(), "shortcuts.lock")->value().scalar()->as_str(), written);
  }
  EXPECT_EQ(settings_store::ShortcutConfig::load(), stored) << "the executor never writes the store";
}

TEST(ExecuteSetSetting, WritesOnlyWhatDiffers) {
  StateDocument document;
  const SettingsAction dark = set("appearance.theme", text("Dark"));
  ASSERT_TRUE(execute_set_setting(dark, document));
  // The heads identify the document's latest changes, so equal heads after the second run mean
  // that no change was recorded.
  const auto heads = document.get_heads();
  ASSERT_TRUE(execute_set_setting(dark, document));
  EXPECT_EQ(document.get_heads(), heads) << "an equal value is not written again";

  ASSERT_TRUE(execute_set_setting(set("appearance.theme", text("Light")), document));
  EXPECT_NE(document.get_heads(), heads);

  // A string where a boolean goes is a different value.
  ASSERT_TRUE(document.put(ObjId::root(), "text.auto_correct", "true"));
  ASSERT_TRUE(execute_set_setting(set("text.auto_correct", boolean(true)), document));
  // The string "true" was replaced by a real boolean. Comparing by text alone would have skipped
  // this write and left the wrong type under the key.
  EXPECT_EQ(document.get(ObjId::root(), "text.auto_correct")->value().scalar()->as_bool(), true);
}

// The value is compared by kind as well as by content. A Text object that already reads "EUR"
// still counts as different from the scalar "EUR", so the key ends up holding a plain scalar.
TEST(ExecuteSetSetting, ATextObjectIsReplacedByTheScalar) {
  StateDocument document;
  auto object = document.put_object(ObjId::root(), "region.currency", kavo_ui::ObjType::Text);
  ASSERT_TRUE(object);
  ASSERT_TRUE(document.splice_text(*object, 0, 0, "EUR"));

  ASSERT_TRUE(execute_set_setting(set("region.currency", text("EUR")), document));
  auto stored = document.get(ObjId::root(), "region.currency");
  ASSERT_TRUE(stored && *stored);
  ASSERT_NE((*stored)->scalar(), nullptr) << "the same text as an object is still replaced";
  EXPECT_EQ(*(*stored)->scalar()->as_str(), "EUR");
}

// Decoding and executing are separate steps: the handler only turns a payload into an action, and
// the document changes when that action is executed.
TEST(SettingsActionHandler, DecodesOneWholeSettingsAction) {
  kavo_ui::ActionRegistry registry;
  register_settings_action(registry);
  const kavo_ui::ActionHandler* handler = registry.handler("settings.action");
  ASSERT_NE(handler, nullptr);

  // The value is tagged with its type, as in {"Text":"Dark"}, and the debug text below keeps that
  // tag.
  auto action = (*handler)(R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Dark"}}})");
  ASSERT_TRUE(action) << action.error().display();
  EXPECT_EQ((*action)->debug_text(), R"(SetSetting { key: "appearance.theme", value: Text("Dark") })");
  EXPECT_FALSE((*action)->reserved_flag());
  StateDocument document;
  ASSERT_TRUE((*action)->execute(document));
  EXPECT_EQ(*document.get(ObjId::root(), "appearance.theme")->value().scalar()->as_str(), "Dark");

  // Refused payloads: nothing at all, a bare string without the key and value, and a complete
  // action followed by more text. The last two show that the whole payload must be one JSON value,
  // so a valid beginning is not enough.
  for (std::string_view payload : {
           "",
           R"("SetSetting")",
           R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Dark"}}}x)",
           R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Dark"}}} {})",
       }) {
    auto refused = (*handler)(payload);
    ASSERT_FALSE(refused) << payload;
    EXPECT_EQ(refused.error().kind, kavo_actions::ActionError::Kind::undecodable_payload) << payload;
    EXPECT_EQ(refused.error().action_namespace, "settings.action") << payload;
    // Only the presence of a detail is checked, so the wording of the JSON error may change
    // freely.
    EXPECT_FALSE(refused.error().detail.empty()) << payload;
  }
  EXPECT_TRUE((*handler)(R"(  {"SetSetting":{"key":"text.auto_correct","value":{"Bool":false}}} )"
                         "\n"))
      << "white space around the value is fine";
}

// Registering a namespace again swaps its handler and adds no second entry.
TEST(SettingsActionHandler, ASecondRegistrationReplacesTheFirst) {
  kavo_ui::ActionRegistry registry;
  // This handler refuses whatever it is given, so the successful execution below proves that it is
  // no longer in use.
  registry.register_handler("settings.action", [](std::string_view) {
    return std::expected<std::unique_ptr<kavo_ui::ExecutableAction>, kavo_actions::ActionError>(
        std::unexpected(kavo_actions::ActionError::refused("the first handler")));
  });
  register_settings_action(registry);
  // The same decoder under another namespace. It has to report the namespace it was registered
  // with, not a fixed one.
  register_action_handler(registry, "settings.other");
  EXPECT_EQ(registry.namespaces(), (std::vector<std::string>{"settings.action", "settings.other"}));

  StateDocument document;
  auto done = registry.execute(
      "settings.action", R"({"SetSetting":{"key":"text.check_spelling","value":{"Bool":false}}})", document);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(document.get(ObjId::root(), "text.check_spelling")->value().scalar()->as_bool(), false);

  // "[]" is valid JSON but not a settings action, so the refusal comes from the decoder and must
  // name "settings.other" in quotes.
  auto refused = registry.execute("settings.other", "[]", document);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("\"settings.other\""), std::string::npos) << refused.error();
}

} // namespace
} // namespace settings
