// The agent-provider edits through the root's entry points, against a small
// provider configuration and key vault on a fixture device.

#include "stand_in_pane.hpp"

#include <kavo_test/device.hpp>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace settings {
namespace {

using namespace kavo_ui;
using kavo_ui::testing::Driver;
using test::StandInWindow;
using Json = nlohmann::ordered_json;

// Kind string passed along with each provider document, both to `start` and to `invoke`. The
// document is a JSON object whose single key names the edit, as in
// {"SetEnabled":{"id":"claude","enabled":true}}.
constexpr std::string_view provider_kind = "settings.agent-provider-operation";

// The three providers differ so that refusals and successes each have a subject: `claude` has a
// model but is disabled, `lan` is enabled but has no model and no key, and `work` is enabled with
// a model and a key. Of the three, only `work` is accepted as default, so changing these flags
// changes what the `SetDefault` cases prove.
Json fixture_device(const Json& faults) {
  auto device = Json::parse(R"({
    "agent_providers": {
      "providers": [
        {"id": "claude", "label": "Claude", "endpoint": "https://api.anthropic.com/v1",
         "models": [{"id": "opus", "display_name": "Opus"}], "selected_model": "opus",
         "protocol": "anthropic", "enabled": false, "placement": "hosted"},
        {"id": "lan", "label": "Basement", "endpoint": "http://10.0.0.2/v1", "models": [],
         "selected_model": null, "protocol": "openai-compatible", "enabled": true, "placement": "private-network"},
        {"id": "work", "label": "Work", "endpoint": "https://api.openai.com/v1",
         "models": [{"id": "gpt-4o", "display_name": "GPT-4o"}], "selected_model": "gpt-4o",
         "protocol": "openai-compatible", "enabled": true, "placement": "hosted"}
      ],
      "default_provider": null
    },
    "model_gateway": {"keys": {"claude": "sk-claude", "work": "sk-work"}}
  })");
  // Faults map an operation name to the message it fails with. {"agent_providers.save": "disk
  // full"} comes back in the outcome as "provider settings were not saved: disk full".
  device["faults"] = faults;
  return device;
}

// A window whose sandbox holds the fixture device. The base is constructed first, so the sandbox
// exists by the time the constructor body writes into it.
struct ProviderWindow : StandInWindow {
  explicit ProviderWindow(const Json& faults = Json::object()) : StandInWindow(SettingsSection::agent_models) {
    kavo_test::write_device(sandbox, fixture_device(faults).dump(2));
    // Read back from the file instead of kept from the fixture, so later comparisons set one parse
    // of the stored file against another.
    before = device();
  }
  // Parses the file anew on each call, so a check sees what was stored and not what the window may
  // hold in memory.
  Json device() const { return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox))); }
  // Returns a copy, since the parsed device is local. An unknown id gives JSON null, which is how
  // the removal case recognises that `work` is gone; indexing that null yields null again, so a
  // missing provider fails a comparison instead of crashing.
  Json provider(std::string_view id) const {
    const Json stored = device();
    for (const auto& profile : stored["agent_providers"]["providers"]) {
      if (profile["id"] == id) {
        return profile;
      }
    }
    return nullptr;
  }
  // Uses the fixed ticket 1, which is enough because the table starts one operation per window.
  // The default class is the one provider edits require.
  StartOutcome start(std::string_view document, OperationClass operation_class = OperationClass::Effect) {
    return driver->start(Driver::ticket(1), operation_class, provider_kind, document);
  }

  // The whole device as it was before any operation, the `faults` entry included.
  Json before;
};

// Each case runs one document in a window of its own, so no edit or fault carries over to the
// next. The outcome is compared whole, message included, and `check` then looks at the stored
// device.
TEST(ProviderOperations, EditsAreSavedAndShowAgentModelsOnlyWhenTheySucceed) {
  struct Case {
    const char* name;
    std::string_view document;
    Json faults;
    StartOutcome outcome;
    std::function<void(const ProviderWindow&)> check;
  };
  // Compares the entire device, so a refused edit may not touch the key vault or another provider
  // either. `ordered_json` also compares key order, so a rewrite that merely reordered keys would
  // fail here.
  const auto unchanged = [](const ProviderWindow& w) { EXPECT_EQ(w.device(), w.before); };
  const std::vector<Case> cases = {
      {"a blank name is refused before the provider is looked up",
       R"({"SetDetails":{"id":"nowhere","label":" \t","endpoint":"https://x/v1","model":null}})",
       {},
       StartOutcome::rejected("provider name and endpoint are required"),
       unchanged},
      {"an endpoint agents cannot call is stored nowhere",
       R"({"SetDetails":{"id":"lan","label":"LAN box","endpoint":"not a url","model":"llama-3"}})",
       {},
       StartOutcome::rejected("provider \"LAN box\" has an endpoint that is not an http or https URL with a host"),
       unchanged},
      {"a new model id is appended and selected",
       R"({"SetDetails":{"id":"lan","label":"LAN box","endpoint":"http://10.0.0.3/v1","model":"llama-3"}})",
       {},
       StartOutcome::completed(),
       [](const ProviderWindow& w) {
         // `lan` starts with an empty model list and a null selection, so the id "llama-3" can
         // match nothing and has to be added.
         auto lan = w.provider("lan");
         EXPECT_EQ(lan["label"], "LAN box");
         EXPECT_EQ(lan["endpoint"], "http://10.0.0.3/v1");
         EXPECT_EQ(lan["selected_model"], "llama-3");
         // The full list is compared, which pins the defaults given to a model known by its id
         // alone: the id doubles as display name, the revision is null, the context window is 0
         // and the model is enabled.
         EXPECT_EQ(lan["models"], Json::parse(R"([{"id":"llama-3","display_name":"llama-3","revision":null,
             "context_window":0,"vision":false,"face_recognition":false,"enabled":true}])"));
       }},
      {"an unknown protocol",
       R"({"Add":{"protocol":"gemini"}})",
       {},
       StartOutcome::rejected("unsupported provider protocol"),
       unchanged},
      {"a new hosted provider",
       R"({"Add":{"protocol":"anthropic"}})",
       {},
       StartOutcome::completed(),
       [](const ProviderWindow& w) {
         auto providers = w.device()["agent_providers"]["providers"];
         // The fixture has three providers, so the new one must be at index 3. A failed ASSERT
         // returns from this lambda only; the checks that follow `c.check(w)` in the loop still
         // run.
         ASSERT_EQ(providers.size(), 4U);
         EXPECT_EQ(providers[3]["protocol"], "anthropic");
         EXPECT_EQ(providers[3]["placement"], "hosted");
         // Adding must leave the existing entries in place, down to the nested model names.
         EXPECT_EQ(providers[0]["id"], "claude");
         EXPECT_EQ(providers[0]["models"][0]["display_name"], "Opus");
       }},
      {"a disabled provider as default",
       R"({"SetDefault":{"id":"claude"}})",
       {},
       StartOutcome::rejected("provider cannot currently be selected as default"),
       unchanged},
      {"a provider without a model as default",
       R"({"SetDefault":{"id":"lan"}})",
       {},
       StartOutcome::rejected("provider cannot currently be selected as default"),
       unchanged},
      {"an enabled provider with a model as default",
       R"({"SetDefault":{"id":"work"}})",
       {},
       StartOutcome::completed(),
       [](const ProviderWindow& w) { EXPECT_EQ(w.device()["agent_providers"]["default_provider"], "work"); }},
      {"a removal whose key stays in the vault",
       R"({"Remove":{"id":"work"}})",
       Json{{"model_gateway.remove_api_key", "vault is locked"}},
       StartOutcome::rejected("provider vault key was not removed: vault is locked"),
       unchanged},
      {"a removal",
       R"({"Remove":{"id":"work"}})",
       {},
       StartOutcome::completed(),
       [](const ProviderWindow& w) {
         EXPECT_EQ(w.provider("work"), nullptr);
         // A removal takes the vault key along with the profile: the keys start as `claude` and
         // `work`, and just `claude` remains. The preceding case shows the reverse, where a key
         // that cannot be removed keeps the profile too.
         EXPECT_EQ(w.device()["model_gateway"]["keys"], (Json{{"claude", "sk-claude"}}));
       }},
      {"a save that fails",
       R"({"SetEnabled":{"id":"claude","enabled":true}})",
       Json{{"agent_providers.save", "disk full"}},
       StartOutcome::rejected("provider settings were not saved: disk full"),
       unchanged},
      {"a configuration that cannot be read is not edited",
       R"({"Remove":{"id":"work"}})",
       Json{{"agent_providers.load", "permission denied"}},
       StartOutcome::rejected("provider settings were not saved: the stored provider configuration could not be read "
                              "(permission denied), so it is not replaced"),
       unchanged},
      {"an unknown provider",
       R"({"SetEnabled":{"id":"gone","enabled":true}})",
       {},
       StartOutcome::rejected("provider is no longer available"),
       unchanged},
      {"the other protocol",
       R"({"SetProtocol":{"id":"claude","protocol":"openai-compatible"}})",
       {},
       StartOutcome::completed(),
       [](const ProviderWindow& w) { EXPECT_EQ(w.provider("claude")["protocol"], "openai-compatible"); }},
      {"a document of another kind",
       R"({"SetWifiEnabled":{"enabled":true}})",
       {},
       StartOutcome::rejected("unknown variant `SetWifiEnabled`, expected one of `Add`, `SetProtocol`, `SetEnabled`, "
                              "`Remove`, `SetDefault`, `SetDetails` at line 1 column 17"),
       unchanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A `{}` in the table makes a null Json, not an empty object, so it is replaced to keep
    // `faults` an object in the device file.
    ProviderWindow w(c.faults.is_null() ? Json::object() : c.faults);
    EXPECT_EQ(w.start(c.document), c.outcome);
    // The window is on the network section beforehand. A completed edit moves it to agent models,
    // while a refused one leaves the user where they were.
    EXPECT_EQ(w.app().current_section(),
              c.outcome == StartOutcome::completed() ? SettingsSection::agent_models : SettingsSection::network);
    c.check(w);
    EXPECT_FALSE(w.app().is_busy());
    // Holds for refusals as well: their message travels in the outcome and leaves nothing in the
    // status line.
    EXPECT_EQ(w.app().held().status_line(), "");
  }
}

// The document is valid throughout, so the operation class alone decides: the same bytes that are
// refused three times are accepted at the end.
TEST(ProviderOperations, OnlyAnEffectOperationEditsProviders) {
  ProviderWindow w;
  const std::string_view enable = R"({"SetEnabled":{"id":"claude","enabled":true}})";
  for (auto operation_class : {OperationClass::Update, OperationClass::None, OperationClass{7}}) {
    EXPECT_EQ(w.driver->invoke(operation_class, provider_kind, enable),
              OperationOutcome::rejected("provider configuration requires an effect operation"));
  }
  // The three refusals share one window, so this single comparison covers them all.
  EXPECT_EQ(w.device(), w.before);
  EXPECT_EQ(w.app().current_section(), SettingsSection::network);

  // Running in the same window also shows that the earlier refusals do not block a later edit.
  EXPECT_EQ(w.driver->invoke(OperationClass::Effect, provider_kind, enable), OperationOutcome::completed());
  // `claude` starts disabled in the fixture, so true here can only come from the edit.
  EXPECT_EQ(w.provider("claude")["enabled"], true);
  EXPECT_EQ(w.app().current_section(), SettingsSection::agent_models);
}

} // namespace
} // namespace settings
