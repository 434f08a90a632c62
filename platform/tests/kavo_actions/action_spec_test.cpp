/*
 * Checks how an action's description is used: arguments are validated against its parameters, an
 * input schema is derived from them, and the action is encoded for sending. Also covers the check
 * of an encoded action's type, the functions that return a marked copy of a spec, and the labels
 * made from identifiers. The two helpers below build the parameters and specs that several of the
 * tests share.
 */
#include <kavo_actions/action_spec.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace kavo_actions;
using Json = nlohmann::ordered_json;

// Parameters are required unless the caller passes 0. The fixed description "Value" reappears in
// the derived schema text further down.
ActionParam param(std::string name, ParamKind kind, std::uint8_t required = 1) {
  ActionParam p;
  p.name = std::move(name);
  p.description = "Value";
  p.kind = kind;
  p.required = required;
  return p;
}

ActionSpec spec_with(std::vector<ActionParam> params) {
  ActionSpec spec;
  spec.id = "set-details";
  spec.label = "Set details";
  spec.params = std::move(params);
  return spec;
}

TEST(BuildJson, ChecksArgumentsAgainstTheParameters) {
  const ActionSpec toggle = spec_with({param("value", ParamKind::boolean)});
  const ActionSpec level = spec_with({param("value", ParamKind::number)});
  ActionParam choice = param("choice", ParamKind::text);
  // Options don't limit what build_json accepts: the last case passes "Turbo" through unchanged.
  // They do appear as the enum of the derived schema.
  choice.options = {"Balanced", "Power saver"};
  const ActionSpec chooser = spec_with({choice});
  const ActionSpec details = spec_with({param("label", ParamKind::text), param("model", ParamKind::text, 0)});
  // nlohmann writes NaN and infinity as null, so without a check at build time such a number would
  // vanish from the text unnoticed.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();

  const struct {
    const char* name;
    // Only a reference, so the specs above must be named locals that outlive the table.
    const ActionSpec& spec;
    // A braced list of pairs that each start with a string becomes a JSON object; the array case
    // therefore has to say Json::array.
    Json args;
    std::string outcome; // the checked arguments, or the error text
  } cases[] = {
      {"missing required parameter",
       toggle,
       Json::object(),
       "invalid arguments for action \"set-details\": the required argument \"value\" is missing"},
      {"wrong kind",
       toggle,
       {{"value", "yes"}},
       "invalid arguments for action \"set-details\": the argument \"value\" must be a boolean, not a text"},
      {"null",
       toggle,
       {{"value", nullptr}},
       "invalid arguments for action \"set-details\": the argument \"value\" must be a boolean, not null"},
      {"number as text",
       level,
       {{"value", "0.5"}},
       "invalid arguments for action \"set-details\": the argument \"value\" must be a number, not a text"},
      {"not a number",
       level,
       {{"value", nan}},
       "invalid arguments for action \"set-details\": the argument \"value\" must be a finite number"},
      {"infinite",
       level,
       {{"value", -infinity}},
       "invalid arguments for action \"set-details\": the argument \"value\" must be a finite number"},
      {"arguments not an object",
       toggle,
       Json::array({true}),
       "invalid arguments for action \"set-details\": the arguments must be a JSON object"},
      {"optional parameter absent", details, {{"label", "Claude"}}, R"({"label":"Claude"})"},
      {"optional parameter null", details, {{"label", "Claude"}, {"model", nullptr}}, R"({"label":"Claude"})"},
      {"optional parameter of the wrong kind",
       details,
       {{"label", "x"}, {"model", 3}},
       "invalid arguments for action \"set-details\": the argument \"model\" must be a text, not a number"},
      {"unknown extra argument ignored", toggle, {{"value", true}, {"note", "x"}}, R"({"value":true})"},
      {"integer for a number", level, {{"value", 1}}, R"({"value":1})"},
      {"text outside the options", chooser, {{"choice", "Turbo"}}, R"({"choice":"Turbo"})"},
  };
  for (const auto& c : cases) {
    ActionArgs args;
    args.values = c.args;
    const auto built = ActionSpec::build_json(c.spec, args);
    // Success and failure are folded into one string, so a case that succeeds where an error is
    // expected fails with both texts visible. An optional null is dropped: label "Claude" with
    // model null gives only the label. A null for a required parameter is reported as the wrong
    // kind, not as missing.
    EXPECT_EQ(built ? built->dump() : built.error().display(), c.outcome) << c.name;
  }
}

// The action's type is compared with the declared one. The error names the type found first and
// the declared one second.
TEST(EnforceOperationType, PassesAMatchUnchangedAndRefusesAMismatch) {
  const EncodedAction wifi{"settings.network-operation", R"({"SetWifiEnabled":{"enabled":true}})"};
  const auto passed = enforce_operation_type(wifi, "settings.network-operation");
  // Stops the test here on failure, since the next line dereferences the result.
  ASSERT_TRUE(passed.has_value());
  EXPECT_EQ(*passed, wifi);

  const auto refused = enforce_operation_type(wifi, "settings.power-operation");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ActionError::Kind::operation_type_mismatch);
  EXPECT_EQ(refused.error().display(),
            "the action produced an operation of type \"settings.network-operation\" where "
            "\"settings.power-operation\" was declared");
}

TEST(ActionSpecMarks, ChangeOnlyTheNamedPart) {
  ActionSpec spec = spec_with({param("value", ParamKind::boolean)});
  spec.contract = ActionContract::default_for_mode(mode_effect);
  // Each mark returns a spec, so the calls nest and both flags have to survive in the result.
  const ActionSpec marked = ActionSpec::destructive(ActionSpec::privileged(spec));
  EXPECT_TRUE(marked.is_privileged && marked.is_destructive);
  ActionSpec unmarked = marked;
  // Clearing the two flags must give back the starting spec, which shows that the marks touched
  // nothing else that the comparison covers. It also relies on both flags being false at first.
  unmarked.is_privileged = false;
  unmarked.is_destructive = false;
  EXPECT_EQ(unmarked, spec);

  ActionContract settings{{"configuration", "system-setting"}, std::nullopt, {1, 0, 0, 1, 3}};
  const ActionSpec contracted = ActionSpec::with_contract(spec, settings);
  EXPECT_EQ(contracted.contract, settings);
  EXPECT_EQ(contracted.params, spec.params);
  // Markers are compared by position, so adding or reordering one means changing these arrays too.
  EXPECT_EQ(ActionContract::default_for_mode(mode_no_effect).markers, (std::array<std::uint8_t, 5>{0, 0, 0, 0, 1}));
  EXPECT_EQ(ActionContract::default_for_mode(mode_set_setting).markers, (std::array<std::uint8_t, 5>{0, 2, 0, 1, 3}));
}

TEST(ActionParamSchema, SetsOnlyTheSchema) {
  const ActionParam level = param("value", ParamKind::number);
  // The bounds are written as 0.0 and 1.0 because nlohmann keeps floating-point numbers apart from
  // integers and dumps them with the decimal.
  const ActionParam bounded = ActionParam::with_schema(level, Json{{"minimum", 0.0}, {"maximum", 1.0}});
  EXPECT_EQ(bounded.schema->dump(), R"({"minimum":0.0,"maximum":1.0})");
  EXPECT_EQ(bounded.name, level.name);
  EXPECT_EQ(bounded.required, 1);
}

TEST(DeriveInput, DescribesTheParametersAsASchema) {
  ActionParam choice = param("choice", ParamKind::text);
  choice.options = {"60%", "80%"};
  const ActionParam level = ActionParam::with_schema(param("value", ParamKind::number), Json{{"minimum", 0.0}});
  // Each parameter becomes a property in the order given, with options as enum and its own schema
  // members, here minimum, after the description. The optional model is listed among the
  // properties but left out of required.
  const auto input = derive_input({choice, level, param("model", ParamKind::text, 0)}, nullptr, "Pick one");
  EXPECT_EQ(
      std::get<Json>(input).dump(),
      R"({"type":"object","description":"Pick one","properties":{"choice":{"type":"string","description":"Value",)"
      R"("enum":["60%","80%"]},"value":{"type":"number","description":"Value","minimum":0.0},)"
      R"("model":{"type":"string","description":"Value"}},"required":["choice","value"]})");
}

// Words split at hyphens, underscores and case changes, and only the first keeps a capital. A run
// of capitals stays together up to the one that starts the next word: SetHDRMode splits into Set,
// HDR and Mode.
TEST(HumanizeIdentifier, MakesALabel) {
  const struct {
    const char* identifier;
    const char* label;
  } cases[] = {
      {"SetSetting", "Set setting"},
      {"set-charge-cap", "Set charge cap"},
      {"do_not_disturb", "Do not disturb"},
      {"SetHDRMode", "Set hdr mode"},
      {"open", "Open"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(humanize_identifier(c.identifier), c.label) << c.identifier;
  }
}

TEST(ActionSpecEncode, UsesTheEncoderOrTheFixedAction) {
  ActionSpec fixed;
  fixed.operation_kind = "settings.network-operation";
  fixed.input = EncodedAction{"settings.network-operation", R"("Refresh")"};
  EXPECT_EQ(fixed.encode({}).payload, R"("Refresh")");
  // The fixed input stays set, so the result "1" below shows that an encoder takes precedence over
  // it. A missing or non-boolean value would give "0".
  fixed.encoder = std::make_shared<const ActionEncoder>([](const ActionArgs& args) {
    return EncodedAction{"k", args.boolean("value").value_or(false) ? "1" : "0"};
  });
  ActionArgs on;
  on.set("value", true);
  EXPECT_EQ(fixed.encode(on).payload, "1");
}

} // namespace
