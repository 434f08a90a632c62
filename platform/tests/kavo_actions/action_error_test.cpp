/*
 * Checks the text shown for several forms of action error, and that the factories also keep their
 * arguments as separate fields.
 */
#include <kavo_actions/action_error.hpp>

#include <gtest/gtest.h>

namespace {

using kavo_actions::ActionError;

TEST(ActionError, EachFormHasADisplayText) {
  // A refused error shows its message as it stands, while the serialization and document forms put
  // their own words in front. Namespaces, resources and action ids appear in double quotes.
  const struct {
    ActionError error;
    const char* text;
  } cases[] = {
      {ActionError::serialization("key must be a string"), "could not serialize the action: key must be a string"},
      {ActionError::undecodable_payload("settings.action", "EOF while parsing a value at line 1 column 0"),
       "could not decode the payload of \"settings.action\": EOF while parsing a value at line 1 column 0"},
      {ActionError::refused("settings target is stale, unknown, or has an invalid value: a.b"),
       "settings target is stale, unknown, or has an invalid value: a.b"},
      {ActionError::document("no such object"), "the state document refused the change: no such object"},
      {ActionError::not_found("settings.section:power", "wifi"),
       "resource \"settings.section:power\" has no action \"wifi\""},
      {ActionError::needs_confirmation("set-charge-cap"),
       "this action needs confirmation by the person at the device; use the Settings window"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.display(), c.text);
  }
  // Callers can read the namespace or action id from its field and need not parse the display
  // text.
  EXPECT_EQ(ActionError::undecodable_payload("settings.action", "x").action_namespace, "settings.action");
  EXPECT_EQ(ActionError::not_found("r", "a").action_id, "a");
}

} // namespace
