/*
 * Pins down how an output mode and an output transform become text and JSON and come back. The
 * label test compares exact strings; the JSON tests cover the written form, the shapes accepted
 * when reading and the inputs that must throw.
 */
#include <settings_store/hardware.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using settings_store::hardware::OutputMode;
using settings_store::hardware::OutputTransform;

TEST(OutputModeLabel, NamesSizeAndRefreshSoThatDistinctModesDiffer) {
  EXPECT_EQ((OutputMode{1920, 1080, 60000}).label(), "1920 × 1080 @ 60 Hz");
  EXPECT_EQ((OutputMode{1920, 1080, 59940}).label(), "1920 × 1080 @ 59.94 Hz");
  // The refresh rate counts thousandths of a hertz, so 143999 shows as 143.999, 59940 loses its
  // trailing zero and 60000 loses its whole fraction.
  EXPECT_EQ((OutputMode{2560, 1440, 143999}).label(), "2560 × 1440 @ 143.999 Hz");
  EXPECT_EQ((OutputMode{800, 600, 60001}).label(), "800 × 600 @ 60.001 Hz");
  EXPECT_NE((OutputMode{1920, 1080, 60000}).label(), (OutputMode{1920, 1080, 60001}).label());
}

TEST(OutputModeJson, WritesMembersInOrderAndReadsObjectOrArray) {
  nlohmann::ordered_json written = OutputMode{1920, 1080, 60000};
  EXPECT_EQ(written.dump(), R"({"width":1920,"height":1080,"refresh_mhz":60000})");
  const auto from_object =
      nlohmann::ordered_json::parse(R"({"refresh_mhz":1,"extra":true,"height":2,"width":3})").get<OutputMode>();
  EXPECT_EQ(from_object, (OutputMode{3, 2, 1}));
  // An array is read by position as width, height, refresh, so one element short is an error just
  // as a missing object member is.
  EXPECT_EQ(nlohmann::json::parse("[3,2,1]").get<OutputMode>(), (OutputMode{3, 2, 1}));
  EXPECT_THROW((void)nlohmann::json::parse(R"({"width":3,"height":2})").get<OutputMode>(), nlohmann::json::exception);
  EXPECT_THROW((void)nlohmann::json::parse("[3,2]").get<OutputMode>(), nlohmann::json::exception);
}

TEST(OutputTransformJson, UsesTheFourNames) {
  EXPECT_EQ(nlohmann::json(OutputTransform::rotate270).dump(), R"("rotate270")");
  EXPECT_EQ(nlohmann::json::parse(R"("rotate90")").get<OutputTransform>(), OutputTransform::rotate90);
  // The key of a one-member object also names the transform.
  EXPECT_EQ(nlohmann::json::parse(R"({"rotate180":null})").get<OutputTransform>(), OutputTransform::rotate180);
  EXPECT_THROW((void)nlohmann::json::parse(R"("Rotate90")").get<OutputTransform>(), nlohmann::json::exception);
}

} // namespace
