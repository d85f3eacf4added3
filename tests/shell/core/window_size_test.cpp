/*
 * Checks opening_size, which fits the asked size into the work area less the window frame, one
 * dimension at a time, and never goes below the minimum.
 */
#include "shell/core/window_size.hpp"

#include <gtest/gtest.h>

namespace vantoli::shell {
namespace {

TEST(OpeningSize, TheSizeAskedWhereItFitsElseTheWorkAreaNeverBelowTheMinimum) {
  const Size asked{1100, 780};
  const Size minimum{640, 540};
  struct Case {
    const char* screen;
    std::optional<Size> area;
    Size frame;
    Size expected;
  };
  // Take 1366x768 with a title bar: the height is 741 - 30 = 711, under the 780 asked, so 711 is
  // used. With 800x480, 480 is under the minimum 540, so the height is raised to 540. An unknown
  // or zero work area keeps the asked size.
  const Case cases[] = {
      {"full HD", Size{1920, 1053}, {}, {1100, 780}},
      {"exactly the size", Size{1100, 780}, {}, {1100, 780}},
      // A laptop screen less its panel: only the height is short.
      {"1366x768, panel of 27", Size{1366, 741}, {}, {1100, 741}},
      {"1366x768 with a title bar", Size{1366, 741}, {0, 30}, {1100, 711}},
      {"a title bar that still fits", Size{1920, 1053}, {0, 30}, {1100, 780}},
      {"1024x600 netbook", Size{1024, 576}, {}, {1024, 576}},
      {"smaller than the minimum", Size{800, 480}, {}, {800, 540}},
      {"much smaller than the minimum", Size{320, 240}, {8, 30}, {640, 540}},
      {"work area unknown", std::nullopt, {}, {1100, 780}},
      {"empty work area", Size{0, 0}, {}, {1100, 780}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(opening_size(asked, minimum, c.area, c.frame), c.expected) << c.screen;
  }
}

} // namespace
} // namespace vantoli::shell
