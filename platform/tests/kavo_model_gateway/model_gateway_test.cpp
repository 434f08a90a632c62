/*
 * Checks how provider API keys are stored, removed and looked up, by running the gateway calls
 * against a simulated device document. load() writes that document with two known keys and, if
 * asked, scripted faults; a test then calls the gateway, and stored_keys() reads the document back
 * from disk. So the assertions see what was persisted, not only what a call returned.
 */
#include <kavo_model_gateway/model_gateway.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

using sim::Json;

namespace {

class ModelGatewayTest : public ::testing::Test {
protected:
  // A fault maps the name of a call to the message it must fail with:
  // {"model_gateway.set_api_key": "vault is locked"} makes set_api_key report that text.
  void load(const Json& faults = Json::object()) {
    kavo_test::write_file(
        device_file(),
        Json{{"model_gateway", {{"keys", {{"claude", "sk-one"}, {"local", "sk-two"}}}}}, {"faults", faults}}.dump(2));
  }
  Json stored_keys() const { return Json::parse(kavo_test::read_file(device_file()))["model_gateway"]["keys"]; }
  std::filesystem::path device_file() const { return sandbox.state / "kavo" / "device.json"; }

  kavo_test::XdgSandbox sandbox;
};

TEST_F(ModelGatewayTest, RemovesOneProvidersKey) {
  load();
  ASSERT_TRUE(kavo_model_gateway::remove_api_key("claude"));
  EXPECT_EQ(stored_keys(), (Json{{"local", "sk-two"}}));
  EXPECT_TRUE(kavo_model_gateway::remove_api_key("claude")) << "a key that is gone is removed";
}

TEST_F(ModelGatewayTest, AFailureIsReportedAndKeepsTheKey) {
  load(Json{{"model_gateway.remove_api_key", "vault is locked"}});
  auto removed = kavo_model_gateway::remove_api_key("claude");
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().display(), "vault is locked");
  EXPECT_EQ(stored_keys().size(), 2U);
}

TEST_F(ModelGatewayTest, StoresAKeyInPlaceOfTheStoredOne) {
  load();
  ASSERT_TRUE(kavo_model_gateway::set_api_key("claude", "sk-new"));
  ASSERT_TRUE(kavo_model_gateway::set_api_key("fresh", "sk-three"));
  EXPECT_EQ(stored_keys(), (Json{{"claude", "sk-new"}, {"local", "sk-two"}, {"fresh", "sk-three"}}));
  EXPECT_EQ(kavo_model_gateway::secret_configured("fresh"), true);
  ASSERT_TRUE(kavo_model_gateway::remove_api_key("fresh"));
  EXPECT_EQ(kavo_model_gateway::secret_configured("fresh"), false);
}

TEST_F(ModelGatewayTest, ARefusedKeyLeavesTheStoredOne) {
  struct Case {
    std::string key;
    Json faults;
    std::string error;
  };
  // The two blank keys are refused with no fault scripted, so set_api_key itself judges them, and
  // whitespace alone counts as empty.
  const std::vector<Case> cases = {
      {"", Json::object(), "the API key is empty"},
      {" \t\n ", Json::object(), "the API key is empty"},
      {"sk-new", Json{{"model_gateway.set_api_key", "vault is locked"}}, "vault is locked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // load() rewrites the whole document, so each case starts from sk-one again and without the
    // previous case's fault.
    load(c.faults);
    auto stored = kavo_model_gateway::set_api_key("claude", c.key);
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().display(), c.error);
    EXPECT_EQ(stored_keys()["claude"], "sk-one");
  }
}

TEST_F(ModelGatewayTest, SecretConfiguredOnAnEmptyOrFailingVault) {
  kavo_test::write_file(device_file(), Json{{"model_gateway", Json::object()}}.dump());
  EXPECT_EQ(kavo_model_gateway::secret_configured("claude"), false) << "a vault with no keys yet";
  load(Json{{"model_gateway.secret_configured", "vault is locked"}});
  auto configured = kavo_model_gateway::secret_configured("claude");
  // A failing lookup must come back as an error; told as false, it would look like a key that was
  // not configured.
  ASSERT_FALSE(configured);
  EXPECT_EQ(configured.error().display(), "vault is locked");
}

} // namespace
