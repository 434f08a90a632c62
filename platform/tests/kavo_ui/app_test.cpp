/*
 * Checks how action handlers are registered, replaced and run, and that an App keeps its id and
 * flags. A handler built here turns a payload into an action, and the registry runs that action on
 * a document, where it leaves its text under one key for the tests to read back. A namespace
 * nobody registered and a payload the handler refuses both come back as error texts.
 */
#include <kavo_ui/app.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace kavo_ui;

// Writes its payload as a string at "last" of the document.
class WritePayload final : public ExecutableAction {
public:
  explicit WritePayload(std::string text) : text(std::move(text)) {}
  std::string debug_text() const override { return "WritePayload(" + text + ")"; }
  std::expected<void, kavo_actions::ActionError> execute(StateDocument& document) override {
    (void)document.put(ObjId::root(), "last", ScalarValue(text));
    return {};
  }

private:
  std::string text;
};

ActionHandler tagging(std::string tag) {
  // The tag is captured by value, so the handler stays usable after this call returns and after
  // the registry hands it back.
  return
      [tag](std::string_view payload) -> std::expected<std::unique_ptr<ExecutableAction>, kavo_actions::ActionError> {
        // Refusing here means no action is ever made, so the document stays untouched.
        if (payload.empty()) {
          return std::unexpected(kavo_actions::ActionError::serialization("empty payload"));
        }
        return std::make_unique<WritePayload>(tag + ":" + std::string(payload));
      };
}

std::string last(const StateDocument& document) {
  // An absent value reads as an empty string; a present one must be a string scalar, since it is
  // dereferenced unchecked.
  auto value = document.get(ObjId::root(), "last").value();
  return value ? *value->scalar()->as_str() : "";
}

TEST(ActionRegistry, RegisteringANamespaceAgainReplacesItsHandler) {
  App app("so.kavo.settings");
  auto& registry = app.action_registry_mut();
  EXPECT_FALSE(registry.register_handler("settings.action", tagging("first")).has_value());
  auto replaced = registry.register_handler("settings.action", tagging("second"));
  ASSERT_TRUE(replaced.has_value());
  EXPECT_EQ(registry.size(), 1U);
  EXPECT_EQ(registry.namespaces(), std::vector<std::string>{"settings.action"});

  StateDocument document;
  ASSERT_TRUE(registry.execute("settings.action", "x", document));
  // The payload "x" reached the second handler, which put its own tag in front.
  EXPECT_EQ(last(document), "second:x");
  // The handler handed back is the first one, still usable.
  EXPECT_EQ((*replaced)("y").value()->debug_text(), "WritePayload(first:y)");
}

TEST(ActionRegistry, ExecutionErrorsAreTexts) {
  ActionRegistry registry;
  registry.register_handler("settings.action", tagging("t"));
  StateDocument document;

  auto unknown = registry.execute("other.action", "x", document);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "no action handler is registered for \"other.action\"");

  auto undecodable = registry.execute("settings.action", "", document);
  ASSERT_FALSE(undecodable);
  EXPECT_EQ(undecodable.error(), "could not serialize the action: empty payload");
  EXPECT_TRUE(document.empty());
}

TEST(App, KeepsItsIdAndFlags) {
  App app("so.kavo.settings");
  EXPECT_EQ(app.app_id(), "so.kavo.settings");
  EXPECT_EQ(app.flag_a, 0);
  app.flag_a = 1;
  app.flag_b = 1;
  EXPECT_EQ(app.flag_b, 1);
}

} // namespace
