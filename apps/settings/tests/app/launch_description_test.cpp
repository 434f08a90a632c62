/*
 * Checks the settings window's launch description at three depths: its fields and the app built
 * from them, a live driver whose action registry runs JSON actions against the document, and a
 * full headless launch that leaves a screenshot. Each test declares its own sandbox before
 * anything is built or run.
 */
#include "app/launch_description.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace settings {
namespace {

// Folds four bytes, highest first: 00 00 05 00 becomes 5, then 5 << 8 = 1280. The unsigned cast
// keeps bytes from 0x80 up from sign-extending over the higher bits, and at() throws on a short
// string.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
  }
  return value;
}

TEST(LaunchDescription, DescribesTheSettingsWindow) {
  kavo_test::XdgSandbox sandbox;
  auto description = settings_launch_description();
  EXPECT_EQ(description.app_id, "so.kavo.settings");
  ASSERT_TRUE(description.default_window_size);
  EXPECT_EQ(description.default_window_size(), (kavo_ui::WindowSize{1280, 800}));
  EXPECT_EQ(description.persistence, &kavo_ui::persist::open);
  EXPECT_EQ(description.flag_a, 0);
  EXPECT_EQ(description.flag_b, 1);
  EXPECT_EQ(description.flag_c, 1);
  EXPECT_TRUE(description.list_a.empty() && description.list_b.empty() && description.list_c.empty() &&
              description.list_d.empty() && description.list_e.empty());

  auto built = kavo_ui::launch::build_app(description);
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->root->type_name(), "SettingsApp");
  EXPECT_EQ(built->app->app_id(), "so.kavo.settings");
  EXPECT_EQ(built->app->action_registry().namespaces(), (std::vector<std::string>{"settings.action"}));
  // Expected to differ from the description, where flag_a is 0.
  EXPECT_EQ(built->app->flag_a, 1);
  EXPECT_EQ(built->app->flag_b, 1);
}

TEST(LaunchDescription, TheRegisteredHandlerWritesSettingsIntoTheApplicationDocument) {
  kavo_test::XdgSandbox sandbox;
  auto driver = kavo_ui::testing::Driver::open(settings_launch_description());
  ASSERT_TRUE(driver) << driver.error();
  kavo_ui::StateDocument& document = (*driver)->document();
  auto done = (*driver)->app().action_registry().execute(
      "settings.action", R"({"SetSetting":{"key":"text.check_spelling","value":{"Bool":false}}})", document);
  ASSERT_TRUE(done) << done.error();
  auto stored = document.get(kavo_ui::ObjId::root(), "text.check_spelling");
  // Both the lookup and the entry it yields must hold before the double dereference below.
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->scalar()->as_bool(), false);

  // Same key, but an Int where a Bool was accepted above, so only the value can cause the refusal.
  auto refused = (*driver)->app().action_registry().execute(
      "settings.action", R"({"SetSetting":{"key":"text.check_spelling","value":{"Int":0}}})", document);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "settings target is stale, unknown, or has an invalid value: text.check_spelling");
}

TEST(LaunchDescription, AHeadlessScreenshotIsAPictureOfTheWholeWindow) {
  kavo_test::XdgSandbox sandbox;
  kavo_ui::launch::LaunchEnvironment environment;
  environment.headless = true;
  environment.screenshot = sandbox.dir / "shot.png";

  EXPECT_EQ(kavo_ui::launch::run(settings_launch_description(), environment), 0);

  const std::string png = kavo_test::read_file(*environment.screenshot);
  // A PNG has an 8-byte signature, then the header chunk's length and type, 4 bytes each, so width
  // starts at 16 and height ends at 24.
  ASSERT_GT(png.size(), 24U);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(big_endian(png, 16), 1280U);
  EXPECT_EQ(big_endian(png, 20), 800U);
}

} // namespace
} // namespace settings
