/*
 * Tests inline_scripts, which returns the text of each script element that has no src attribute,
 * in page order and exactly as written.
 */
#include "inline_scripts.hpp"

#include <gtest/gtest.h>

namespace vantoli::tools {
namespace {

TEST(InlineScripts, OnlyScriptsWithoutSourceAreInline) {
  // Uppercase SCRIPT still counts, "src=" inside a quoted attribute value does not exclude a
  // script, an unquoted src does exclude it, and a <scripts> element is not a script. The split
  // "</scr" + "ipt>" string does not end its script early.
  const char* page = R"(<!doctype html><html><head>
<script type="module" crossorigin src="/assets/index-D8fJYFT6.js"></script>
<SCRIPT>window.a = 1;</SCRIPT>
<script data-x="src=/y.js">let b = "</scr" + "ipt>";</script>
<script src=/z.js></script>
<scripts>not a script</scripts>
</head></html>)";
  auto scripts = inline_scripts(page);
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], "window.a = 1;");
  EXPECT_EQ(scripts[1], R"(let b = "</scr" + "ipt>";)");
}

TEST(InlineScripts, TextIsKeptExactlyAsWritten) {
  auto scripts = inline_scripts("<script>\n  const é = 'x';\n</script>");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0], "\n  const é = 'x';\n");
}

// A script only counts once it is closed, so an unclosed or truncated tag yields nothing.
TEST(InlineScripts, UnclosedOrMissingScriptsGiveNothing) {
  EXPECT_TRUE(inline_scripts("<html><body><div id=\"root\"></div></body></html>").empty());
  EXPECT_TRUE(inline_scripts("<script>never closed").empty());
  EXPECT_TRUE(inline_scripts("<script").empty());
}

TEST(InlineScripts, QuotedGreaterThanDoesNotEndTheTag) {
  // A '>' inside a quoted attribute value does not end the start tag, so the body is only run().
  auto scripts = inline_scripts(R"(<script data-a="x>y">run()</script>)");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0], "run()");
}

} // namespace
} // namespace vantoli::tools
