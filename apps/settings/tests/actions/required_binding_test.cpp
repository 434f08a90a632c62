/*
 * Checks that a required binding returns the value it is given, and that an empty one ends the
 * process with a message naming the place, the reason and the extra fields.
 */
#include "actions/required_binding.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(RequiredBindingDeathTest, GivesThePublishedBindingAndStopsWithoutOne) {
  EXPECT_EQ(settings::required_binding(std::optional<std::string>("wifi"), "settings::panes::network", "wifi is bound"),
            "wifi");
  // The last argument is a regular expression matched against the child's error output; "\"?"
  // accepts the field value with or without an opening quote.
  EXPECT_DEATH((void)settings::required_binding(std::optional<std::string>(),
                                                "settings::panes::updates",
                                                "update schedule is part of the static resource contract",
                                                {{"action", "schedule"}}),
               "settings::panes::updates: update schedule is part of the static resource contract action=\"?schedule");
}

} // namespace
