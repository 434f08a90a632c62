/*
 * Checks how settings operations turn into text made of a kind, a colon and compact JSON.
 * Normalization starts from a kind and a loosely written JSON document, while the encoders start
 * from typed operation values; both paths have to end in the same bytes, and one test compares
 * them directly. The action builders yield the same compact JSON but keep the kind in a field of
 * its own. Most expected texts are written out byte for byte, so member order, number format and
 * spacing all count.
 */
#include "operations/operation_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settings;

TEST(NormalizeDeviceLocalOperation, GivesOneTextForEveryWayOfWritingAnOperation) {
  struct Case {
    const char* name;
    std::string kind;
    std::string document;
    std::string expected; // canonical text, or the error text
  };
  const std::string wifi_on = R"(settings.network-operation:{"SetWifiEnabled":{"enabled":true}})";
  // Spacing, unknown members, positional fields and needless escapes leave no trace in an accepted
  // text, while an absent optional is spelled out as null and the integer 1 in a float field
  // becomes 1.0. The id 18446744073709551615 is 2^64 - 1, so reading it as a signed integer or a
  // double would change it. Error columns count from 1: in {"SetWifiEnabled":{}} the inner closing
  // brace is character 20, and in "Refresh" "Refresh" the second document starts at character 11.
  const std::vector<Case> cases = {
      {"compact", "settings.network-operation", R"({"SetWifiEnabled":{"enabled":true}})", wifi_on},
      {"white space and an extra member",
       "settings.network-operation",
       R"( { "SetWifiEnabled" : { "enabled" : true , "extra" : 1 } } )",
       wifi_on},
      {"array form", "settings.network-operation", R"({"SetWifiEnabled":[true]})", wifi_on},
      {"integer in a float field",
       "settings.display-operation",
       R"({"SetBrightness":{"value":1}})",
       R"(settings.display-operation:{"SetBrightness":{"value":1.0}})"},
      {"missing optional written as null",
       "settings.audio-operation",
       R"({"RouteStream":{"stream_id":7,"playback":false}})",
       R"(settings.audio-operation:{"RouteStream":{"stream_id":7,"playback":false,"device_id":null}})"},
      {"escapes undone",
       "settings.time-date-operation",
       R"({"SetTimezone":{"timezone":"Europe\/Amsterdam"}})",
       R"(settings.time-date-operation:{"SetTimezone":{"timezone":"Europe/Amsterdam"}})"},
      {"unit variant as object",
       "settings.storage-operation",
       R"({"OpenDisks":null})",
       R"(settings.storage-operation:"OpenDisks")"},
      {"last device-local kind",
       "settings.device-mesh-operation",
       R"({"SetWorkspace":[18446744073709551615,true]})",
       R"(settings.device-mesh-operation:{"SetWorkspace":{"id":18446744073709551615,"enabled":true}})"},
      {"account kind", "settings.account-operation", R"({"Open":{"id":"a"}})", "unknown device-local operation type"},
      {"provider kind",
       "settings.agent-provider-operation",
       R"({"Remove":{"id":"a"}})",
       "unknown device-local operation type"},
      {"open-pane kind", "settings.open-pane", R"("network")", "unknown device-local operation type"},
      {"kind in another case", "settings.Network-operation", R"("Refresh")", "unknown device-local operation type"},
      {"missing field",
       "settings.network-operation",
       R"({"SetWifiEnabled":{}})",
       "missing field `enabled` at line 1 column 20"},
      {"empty document", "settings.network-operation", "", "EOF while parsing a value at line 1 column 0"},
      {"second document",
       "settings.network-operation",
       R"("Refresh" "Refresh")",
       "trailing characters at line 1 column 11"},
  };
  for (const auto& c : cases) {
    const auto result = normalize_device_local_operation(c.kind, c.document);
    // Text and error share one comparison, so a document wrongly accepted or wrongly refused shows
    // up as a mismatch under its case name.
    EXPECT_EQ(result ? *result : result.error(), c.expected) << c.name;
  }
}

TEST(CanonicalText, EncodersJoinTheGivenKindAndTheJson) {
  EXPECT_EQ(encode_network_operation(network_operation::kind, network_operation::Refresh{}),
            R"(settings.network-operation:"Refresh")");
  // An audio operation under the power kind shows that the prefix comes from the argument and is
  // not derived from the operation's type.
  EXPECT_EQ(encode_audio_operation(power_operation::kind, audio_operation::SetMono{true}),
            R"(settings.power-operation:{"SetMono":{"enabled":true}})");
  const DisplayOperation operation = display_operation::SetBrightness{0.25};
  // The array document gets its field name during normalization, so both sides read
  // {"SetBrightness":{"value":0.25}} after the kind.
  EXPECT_EQ(encode_display_operation(display_operation::kind, operation),
            *normalize_device_local_operation(display_operation::kind, R"({"SetBrightness":[0.25]})"));
}

TEST(EncodedAction, CarriesTheOperationTypeAndTheCompactJson) {
  const auto refresh = encoded_action(network_operation::kind, NetworkOperation{network_operation::Refresh{}});
  ASSERT_TRUE(refresh.has_value());
  EXPECT_EQ(refresh->operation_type, "settings.network-operation");
  EXPECT_EQ(refresh->payload, R"("Refresh")");

  const auto pane = encoded_action("settings.open-pane", std::string_view("network"));
  ASSERT_TRUE(pane.has_value());
  // A plain string is encoded as a JSON string, so the quotation marks belong to the payload.
  EXPECT_EQ(pane->payload, R"("network")");

  const SettingsAction set = settings_action::SetSetting{"appearance.theme", setting_value::Text{"Dark"}};
  // Each nested variant adds one object level: the value sits under its own type name, Text,
  // inside the object of SetSetting.
  EXPECT_EQ(encoded_action("settings.action", set)->payload,
            R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Dark"}}})");
}

TEST(EncodedAction, FixedKindBuildersUseTheirOwnKind) {
  // These builders take no kind argument, so a wrong constant inside one of them would show only
  // in operation_type.
  EXPECT_EQ(audio_encoded_action(audio_operation::ToggleDiagnostics{}),
            (kavo_actions::EncodedAction{"settings.audio-operation", R"("ToggleDiagnostics")"}));
  EXPECT_EQ(input_encoded_action(input_operation::SetTapToClick{true}).operation_type, "settings.input-operation");
  EXPECT_EQ(power_encoded_action(power_operation::SetChargeLimit{80}).payload, R"({"SetChargeLimit":{"percent":80}})");
  EXPECT_EQ(update_encoded_action(update_operation::Check{}).operation_type, "settings.update-operation");
  EXPECT_EQ(display_encoded_action(display_operation::Apply{}).operation_type, "settings.display-operation");
  EXPECT_EQ(time_date_encoded_action(time_date_operation::SetHourCycle{true}).operation_type,
            "settings.time-date-operation");
  EXPECT_EQ(device_mesh_encoded_action(device_mesh_operation::SetRole{"hub"}).operation_type,
            "settings.device-mesh-operation");
  // The kind is free text here and unrelated to the user operation; only the payload is compared.
  EXPECT_EQ(encoded_action_or_empty("custom", UserOperation{user_operation::SetAdmin{"ana", true}}).payload,
            R"({"SetAdmin":{"username":"ana","admin":true}})");
}

} // namespace
