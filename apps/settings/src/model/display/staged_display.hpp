#pragma once
// The display changes staged for Apply, and the layout on its safety test,
// kept with the window: a Displays page that goes leaves them as they are,
// and the next one shows them, until the person applies, reverts or drops
// them.

#include <settings_store/display_config.hpp>

#include <optional>

namespace settings {

struct StagedDisplay {
  // What waits for Apply; none when nothing does.
  std::optional<settings_store::hardware::DisplayConfig> staged;
  // What the last Apply handed to the compositor, until its safety test
  // ends: what was staged beyond it outlives the test.
  std::optional<settings_store::hardware::DisplayConfig> applied;
};

} // namespace settings
