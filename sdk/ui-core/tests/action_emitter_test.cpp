/*
 * Exercises the queue that turns control values into invocations: what it keeps, what it refuses
 * and in which order it gives entries back. A shared binding supplies the resource, the action and
 * the encoder; emit encodes a level into the queue, and level_of reads it back out of the stored
 * arguments. Log captures show which calls warn and which stay silent.
 */
#include <widget/action_emitter.hpp>

#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

using kavo_actions::ActionArgs;
using kavo_actions::ActionBinding;
using kavo_actions::ActionParam;
using kavo_actions::ActionSpec;
using kavo_actions::ParamKind;
using kavo_ui::ActionEmitter;

// A level control bound to "volume" of the Sound section.
ActionBinding<double> volume_binding() {
  ActionParam value;
  value.name = "value";
  value.description = "Value";
  value.kind = ParamKind::number;
  ActionSpec spec;
  spec.id = "volume";
  spec.label = "Set volume";
  spec.params = {value};
  auto encoder = std::make_shared<const ActionBinding<double>::ValueEncoder>([](double level) {
    ActionArgs args;
    // JSON has no NaN or infinity, so a non-finite level is encoded as null. The parameter is
    // declared as a number, and emitting NaN is expected to end in invalid_arguments.
    args.set("value", std::isfinite(level) ? nlohmann::ordered_json(level) : nlohmann::ordered_json());
    return args;
  });
  return ActionBinding<double>{"settings.section:sound", "volume", spec, encoder};
}

double level_of(const kavo_actions::ControlInvocation& invocation) {
  // Throws when the argument is absent or null, so a wrongly encoded entry fails the calling test
  // instead of reading as zero.
  return invocation.args.values.at("value").get<double>();
}

TEST(ActionEmitter, KeepsTheNewestSixtyFourAndWarnsOncePerEviction) {
  logging::Capture capture;
  ActionEmitter<double> emitter(volume_binding());
  for (int i = 1; i <= 65; ++i) {
    ASSERT_TRUE(emitter.emit(i / 100.0).has_value());
  }
  ASSERT_EQ(emitter.queued().size(), 64u);
  // Levels run from 0.01 to 0.65, one more than the limit of 64, so the 65th emit drops 0.01 and
  // leaves 0.02 in front.
  EXPECT_EQ(level_of(emitter.queued().entries().front()), 0.02);
  EXPECT_EQ(level_of(emitter.queued().entries().back()), 0.65);

  const auto warnings = capture.with_message("control invocation backlog full; evicting oldest intent");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].level, logging::Level::warn);
  EXPECT_EQ(*warnings[0].field("action"), R"(ActionAddress { resource: "settings.section:sound", action: "volume" })");
  EXPECT_EQ(*warnings[0].field("limit"), "64");
}

TEST(ActionEmitter, ARefusedValueLeavesTheBacklogAlone) {
  ActionEmitter<double> emitter(volume_binding());
  for (int i = 1; i <= 64; ++i) {
    ASSERT_TRUE(emitter.emit(i / 100.0).has_value());
  }
  // Capturing starts after the 64 entries are in, so an event here can only stem from the refused
  // value. A full queue must not evict for a value that is never stored.
  logging::Capture capture;
  auto refused = emitter.emit(std::numeric_limits<double>::quiet_NaN());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, kavo_actions::ActionError::Kind::invalid_arguments);
  EXPECT_EQ(emitter.queued().size(), 64u);
  EXPECT_EQ(level_of(emitter.queued().entries().front()), 0.01);
  EXPECT_TRUE(capture.events().empty());
}

TEST(ActionEmitter, HandsOutInvocationsOldestFirst) {
  ActionEmitter<double> emitter(volume_binding());
  EXPECT_FALSE(emitter.take().has_value());
  ASSERT_TRUE(emitter.emit(0.1).has_value());
  ASSERT_TRUE(emitter.emit(0.2).has_value());
  auto first = emitter.take();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->resource_id, "settings.section:sound");
  EXPECT_EQ(first->action_id, "volume");
  EXPECT_EQ(level_of(*first), 0.1);
  EXPECT_EQ(level_of(*emitter.take()), 0.2);
  EXPECT_FALSE(emitter.take().has_value());
}

TEST(ActionEmitter, ADisabledEmitterQueuesNothing) {
  ActionEmitter<double> emitter(volume_binding(), false);
  EXPECT_TRUE(emitter.emit(0.5).has_value());
  // NaN counts as a success here although an enabled emitter refuses it: being disabled settles
  // the result before the value can be rejected.
  EXPECT_TRUE(emitter.emit(std::numeric_limits<double>::quiet_NaN()).has_value());
  EXPECT_FALSE(emitter.take().has_value());
}

TEST(ActionEmitter, AUnitEmitterQueuesTheParameterlessInvocation) {
  ActionSpec spec;
  spec.id = "invoke";
  spec.label = "Press";
  ActionEmitter<void> emitter(ActionBinding<void>{"kavo.control:save", "invoke", spec});
  ASSERT_TRUE(emitter.emit().has_value());
  auto invocation = emitter.take();
  ASSERT_TRUE(invocation.has_value());
  EXPECT_EQ(*invocation, (kavo_actions::ControlInvocation{"kavo.control:save", "invoke", ActionArgs{}}));
}

} // namespace
