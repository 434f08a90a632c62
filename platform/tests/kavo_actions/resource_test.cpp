/*
 * Builds a small resource tree and checks how bindings turn its actions into invocations. A unit
 * binding looks up an action without parameters on one node; a value binding runs an encoder and
 * checks the arguments it makes against the spec. The tests share the tree from network(), so a
 * change to its ids or order affects them together.
 */
#include <kavo_actions/action_binding.hpp>
#include <kavo_actions/resource.hpp>

#include <gtest/gtest.h>

namespace {

using namespace kavo_actions;

ActionSpec action(std::string id, std::vector<ActionParam> params = {}) {
  ActionSpec spec;
  spec.id = std::move(id);
  // Copied from spec.id because id has already been moved from.
  spec.label = spec.id;
  spec.params = std::move(params);
  return spec;
}

ActionParam boolean_value() {
  ActionParam p;
  p.name = "value";
  p.kind = ParamKind::boolean;
  return p;
}

// The node holds two actions with the id refresh, told apart by label, and forget sits only on the
// child. The lookup tests depend on both.
Resource network() {
  Resource child{"settings.wifi:home", "settings.wifi", "Home", {}, {}};
  child = Resource::with_action(std::move(child), action("forget"));
  Resource node{"settings.section:network", "settings.section", "Network", {}, {}};
  // The node is moved in and the result assigned back; dropping the assignment would lose the
  // action.
  node = Resource::with_action(std::move(node), action("open"));
  node = Resource::with_action(std::move(node), action("wifi", {boolean_value()}));
  node = Resource::with_action(std::move(node), action("refresh"));
  auto second = action("refresh");
  second.label = "Second refresh";
  node = Resource::with_action(std::move(node), second);
  return Resource::with_child(std::move(node), std::move(child));
}

TEST(Resource, AppendsActionsAndChildrenInCallOrder) {
  const Resource node = network();
  ASSERT_EQ(node.actions.size(), 4u);
  EXPECT_EQ(node.actions[0].id, "open");
  EXPECT_EQ(node.actions[3].label, "Second refresh");
  ASSERT_EQ(node.children.size(), 1u);
  EXPECT_EQ(node.children[0].actions[0].id, "forget");
}

TEST(UnitBinding, BindsTheFirstParameterlessActionOfTheNodeItself) {
  const Resource node = network();
  const auto refresh = ActionBinding<void>::unit_for(node, "refresh");
  ASSERT_TRUE(refresh.has_value());
  // The label equals the id only on the first refresh, so this tells it from "Second refresh".
  EXPECT_EQ(refresh->spec.label, "refresh");
  EXPECT_EQ(refresh->resource_id, "settings.section:network");
  const auto invocation = refresh->invocation();
  ASSERT_TRUE(invocation.has_value());
  EXPECT_EQ(*invocation, (ControlInvocation{"settings.section:network", "refresh", {}}));

  EXPECT_FALSE(ActionBinding<void>::unit_for(node, "wifi").has_value()) << "parameterised";
  EXPECT_FALSE(ActionBinding<void>::unit_for(node, "missing").has_value());
  EXPECT_FALSE(ActionBinding<void>::unit_for(node, "forget").has_value()) << "only on a child";
}

TEST(ValueBinding, MakesAnInvocationOnlyFromArgumentsTheSpecAccepts) {
  const Resource node = network();
  // Plays the encoder's part: true becomes {"value":true}, which fits the boolean parameter of
  // wifi.
  const auto bool_args = [](bool value) {
    ActionArgs args;
    args.set("value", value);
    return args;
  };
  // The result of find_action is dereferenced directly, so network() must keep an action with the
  // id wifi.
  const ActionBinding<bool> wifi{
      node.id, "wifi", *node.find_action("wifi"), std::make_shared<const ActionBinding<bool>::ValueEncoder>(bool_args)};
  const auto on = wifi.invocation(true);
  ASSERT_TRUE(on.has_value());
  EXPECT_EQ(on->args.values.dump(), R"({"value":true})");

  const ActionBinding<bool> broken{
      node.id, "wifi", *node.find_action("wifi"), std::make_shared<const ActionBinding<bool>::ValueEncoder>([](bool) {
        // With no arguments the value is missing, and the spec check refuses it. That relies on a
        // parameter being required by default, as boolean_value() doesn't set it.
        return ActionArgs{};
      })};
  const auto refused = broken.invocation(true);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ActionError::Kind::invalid_arguments);
}

} // namespace
