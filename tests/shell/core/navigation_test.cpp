/*
 * Checks which URIs the main frame may load. navigation_allowed takes the URI, the development
 * origin and whether the page is automated; own_page must agree with the non-automated answer.
 */
#include "shell/core/navigation.hpp"

#include <gtest/gtest.h>

namespace vantoli::shell {
namespace {

TEST(Navigation, OnlyOwnPagesAndAboutBlankUnderAutomation) {
  struct Case {
    const char* uri;
    const char* dev_origin;
    bool plain;
    bool automated;
  };
  const Case cases[] = {
      {"vantoli://localhost/index.html", "", true, true},
      {"vantoli://localhost/index.html?reminder=1", "", true, true},
      // A script can send the main frame here: a blank window without the bridge.
      {"about:blank", "", false, true},
      {"about:blank#x", "", false, false},
      {"about:srcdoc", "", false, false},
      {"vantoli://other/index.html", "", false, false},
      {"vantoli://localhost.evil/index.html", "", false, false},
      {"file:///etc/passwd", "", false, false},
      {"data:text/html,<p>x</p>", "", false, false},
      {"javascript:alert(1)", "", false, false},
      {"https://example.org/", "", false, false},
      {"http://127.0.0.1:5173/index.html", "", false, false},
      {"http://127.0.0.1:5173/index.html", "http://127.0.0.1:5173", true, true},
      {"http://127.0.0.1:51730/index.html", "http://127.0.0.1:5173", false, false},
      {"", "", false, false},
  };
  // about:blank is allowed only under automation and only exactly, so a fragment refuses it. The
  // development origin must match whole: 5173 does not admit 51730, and an empty origin admits no
  // http page.
  for (const auto& c : cases) {
    EXPECT_EQ(navigation_allowed(c.uri, c.dev_origin, false), c.plain) << c.uri;
    EXPECT_EQ(navigation_allowed(c.uri, c.dev_origin, true), c.automated) << c.uri;
    EXPECT_EQ(own_page(c.uri, c.dev_origin), c.plain) << c.uri;
  }
}

} // namespace
} // namespace vantoli::shell
