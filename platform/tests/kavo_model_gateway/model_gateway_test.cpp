#include <kavo_model_gateway/model_gateway.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

using sim::Json;

namespace {

class ModelGatewayTest : public ::testing::Test {
protected:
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

} // namespace
