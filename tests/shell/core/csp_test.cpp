/*
 * csp_text joins the directives in the order given with "; " and their sources with spaces. It
 * adds page script hashes to script-src, or appends a script-src when there is none.
 * page_script_hashes finds a page's hashes by exact path.
 */
#include "shell/core/csp.hpp"

#include <gtest/gtest.h>

namespace vantoli::shell {
namespace {

TEST(Csp, DirectivesInOrderWithTheirSources) {
  ContentSecurityPolicy policy{{"default-src", {"'self'"}},
                               {"style-src", {"'self'", "'unsafe-inline'"}},
                               {"object-src", {"'none'"}}};
  EXPECT_EQ(csp_text(policy),
            "default-src 'self'; style-src 'self' 'unsafe-inline'; object-src 'none'");
}

// The hashes go after the sources already in script-src, and the directive keeps its place.
TEST(Csp, PageHashesJoinTheScriptSources) {
  ContentSecurityPolicy policy{
      {"default-src", {"'self'"}}, {"script-src", {"'self'"}}, {"img-src", {"'self'", "data:"}}};
  const std::string_view hashes[] = {"'sha256-abc='", "'sha256-def='"};
  EXPECT_EQ(csp_text(policy, hashes), "default-src 'self'; script-src 'self' 'sha256-abc=' "
                                      "'sha256-def='; img-src 'self' data:");
}

TEST(Csp, HashesMakeAScriptDirectiveWhenThereIsNone) {
  ContentSecurityPolicy policy{{"default-src", {"'self'"}}};
  const std::string_view hashes[] = {"'sha256-abc='"};
  EXPECT_EQ(csp_text(policy, hashes), "default-src 'self'; script-src 'sha256-abc='");
  // An empty policy with no hashes gives the empty string, not a lone separator.
  EXPECT_EQ(csp_text({}), "");
}

TEST(Csp, HashesBelongToTheirPageOnly) {
  static const std::string_view index_hashes[] = {"'sha256-one='"};
  static const PageScriptHashes pages[] = {{"/index.html", index_hashes}};
  EmbeddedAssets assets{{}, pages};
  ASSERT_EQ(page_script_hashes(assets, "/index.html").size(), 1u);
  EXPECT_EQ(page_script_hashes(assets, "/index.html")[0], "'sha256-one='");
  EXPECT_TRUE(page_script_hashes(assets, "/assets/index.js").empty());
  // The path is not cut down, so a query makes the match fail.
  EXPECT_TRUE(page_script_hashes(assets, "/index.html?reminder=1").empty());
}

} // namespace
} // namespace vantoli::shell
