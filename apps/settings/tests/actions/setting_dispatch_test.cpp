/*
 * Checks how a dispatch ties together the host, the document and the log. A successful one writes
 * the setting, records the encoded action on the host and keeps the document heads from before the
 * first dispatch. A refused one leaves host and document as they were. dispatch_setting_action
 * reports a refusal as a logged warning, whereas dispatch_typed_action returns the error to its
 * caller.
 */
#include "actions/setting_dispatch.hpp"

#include "actions/settings_action_encoding.hpp"

#include <logging/log.hpp>

#include <gtest/gtest.h>

namespace settings {
namespace {

using kavo_ui::ObjId;
using kavo_ui::StateDocument;

TEST(SettingDispatch, ASuccessfulDispatchWritesTheKeyAndKeepsTheStartingHeads) {
  logging::Capture capture;
  StateDocument document;
  // Gives the document a change of its own, so that the starting heads come from a document with
  // history.
  ASSERT_TRUE(document.put(ObjId::root(), "appearance.theme.edit", "Dark"));
  // Must be read before the first dispatch, because these are the heads the host is expected to
  // keep.
  const auto before = document.get_heads();
  kavo_ui::ActionHost host;

  dispatch_setting_action(host, document, settings_action::set_text("appearance.theme", "Dark"));
  EXPECT_EQ(*document.get(ObjId::root(), "appearance.theme")->value().scalar()->as_str(), "Dark");
  EXPECT_EQ(host.starting_heads, before);
  EXPECT_EQ(host.last_action,
            (kavo_actions::EncodedAction{"settings.action",
                                         R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Dark"}}})"}));

  // The second dispatch replaces last_action but not starting_heads, which still mark the state
  // before the first one.
  dispatch_setting_action(host, document, settings_action::set_bool("appearance.high_contrast", true));
  EXPECT_EQ(document.get(ObjId::root(), "appearance.high_contrast")->value().scalar()->as_bool(), true);
  EXPECT_EQ(host.starting_heads, before) << "the first heads stay";
  EXPECT_EQ(host.last_action,
            (kavo_actions::EncodedAction{
                "settings.action", R"({"SetSetting":{"key":"appearance.high_contrast","value":{"Bool":true}}})"}));
  // Success is silent; the log is kept for refusals.
  EXPECT_TRUE(capture.events().empty());
}

TEST(SettingDispatch, ARefusedDispatchLogsOnceAndChangesNothing) {
  logging::Capture capture;
  StateDocument document;
  kavo_ui::ActionHost host;
  // A successful dispatch first, so the host has heads and a last action that a refusal could
  // wrongly clear or overwrite.
  dispatch_setting_action(host, document, settings_action::set_text("appearance.theme", "Dark"));
  const kavo_ui::ActionHost host_before = host;
  const auto heads_before = document.get_heads();
  const auto keys_before = document.keys();

  // The key exists but takes a boolean, so the text "yes" is refused for its type.
  dispatch_setting_action(host, document, settings_action::set_text("appearance.high_contrast", "yes"));
  EXPECT_EQ(host, host_before);
  EXPECT_EQ(document.get_heads(), heads_before);
  EXPECT_EQ(document.keys(), keys_before);

  auto warnings = capture.with_message("action dispatch failed");
  ASSERT_EQ(warnings.size(), 1U);
  // Counts all events, not just those with the expected message, so a second log line under
  // another text would fail here.
  EXPECT_EQ(capture.events().size(), 1U);
  // field() gives a pointer that is null when the field is missing, so it is checked before it is
  // dereferenced.
  ASSERT_NE(warnings.front().field("error"), nullptr);
  EXPECT_EQ(*warnings.front().field("error"),
            "settings target is stale, unknown, or has an invalid value: appearance.high_contrast");
  ASSERT_NE(warnings.front().field("namespace"), nullptr);
  EXPECT_EQ(*warnings.front().field("namespace"), "settings.action");
}

TEST(SettingDispatch, AHostWithAContextOfItsOwnDispatchesAlike) {
  StateDocument document;
  kavo_ui::ActionHost host;
  // The context names a resource of its own; neither the write nor the refusal below depends on
  // it.
  host.context = kavo_actions::ActionContext{
      "Host label",
      std::nullopt,
      kavo_actions::ContextResource{"settings.preference:appearance", "settings.preference-pane", "Appearance"},
      {}};
  auto done = dispatch_typed_action(
      host, document, "settings.action", settings_action::set_bool("appearance.reduce_motion", true), std::nullopt);
  ASSERT_TRUE(done) << done.error().display();
  EXPECT_EQ(document.get(ObjId::root(), "appearance.reduce_motion")->value().scalar()->as_bool(), true);

  // "nowhere.flag" is not a known key, so the refusal comes back as an error carrying the same
  // text that the logged variant reports.
  auto refused = dispatch_typed_action(
      host, document, "settings.action", settings_action::set_bool("nowhere.flag", true), std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "settings target is stale, unknown, or has an invalid value: nowhere.flag");
}

} // namespace
} // namespace settings
