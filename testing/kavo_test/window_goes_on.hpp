#pragma once
// Whether the window goes on while a worker holds a write: frames are drawn
// and an agent's "state" is answered by the window's thread at once, as the
// agent bridge asks it.

#include <agent_bridge/protocol.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/agent_server.hpp>
#include <kavo_ui/testing.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>

namespace kavo_test {

inline ::testing::AssertionResult window_goes_on(kavo_ui::testing::Driver& driver, kavo_ui::ActionRoad& road) {
  constexpr int frames = 4;
  const auto drawn = driver.loop().stats().frames;
  for (int frame = 0; frame < frames; ++frame) {
    driver.loop().request_frame();
    driver.run_frame();
  }
  if (driver.loop().stats().frames != drawn + frames) {
    return ::testing::AssertionFailure() << "the window did not draw its frames";
  }
  std::optional<nlohmann::ordered_json> answer;
  kavo_ui::answer_request(driver.loop(), road, agent_bridge::StateRequest{}, [&](nlohmann::ordered_json json) {
    answer = std::move(json);
  });
  if (!answer) {
    return ::testing::AssertionFailure() << "the agent's \"state\" was not answered at once";
  }
  return ::testing::AssertionSuccess();
}

} // namespace kavo_test
