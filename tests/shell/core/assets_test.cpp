/*
 * Checks the embedded-asset layer: the fixture Brotli-compresses a page and a script, and each
 * test then looks them up, decompresses them, types them by extension or matches the application's
 * own URI. Lookup takes two calls: asset_path cuts the request down to its path, then find_asset
 * matches that path exactly. decompress checks its output against the size each asset declares.
 */
#include "shell/core/assets.hpp"

#include <string>
#include <vector>

#include <brotli/encode.h>
#include <gtest/gtest.h>

namespace vantoli::shell {
namespace {

// Compresses at the highest quality into a buffer sized from the encoder's worst-case bound. size
// goes in as the buffer's capacity and comes back as the bytes written, so the resize trims to the
// real output.
std::vector<std::uint8_t> brotli(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                                    text.size(), reinterpret_cast<const uint8_t*>(text.data()),
                                    &size, out.data()));
  out.resize(size);
  return out;
}

// Fields are initialised in the order declared, which matters here: page_bytes needs page, files
// needs both byte vectors, and assets needs files. The third value of each entry is the
// uncompressed length; 14 is the length of console.log(1).
class AssetsTest : public ::testing::Test {
protected:
  std::string page = "<!doctype html><html lang=\"fr\"><div id=\"root\"></div></html>";
  std::vector<std::uint8_t> page_bytes = brotli(page);
  std::vector<std::uint8_t> script_bytes = brotli("console.log(1)");
  std::vector<EmbeddedAsset> files{
      {"/index.html", page_bytes, page.size()},
      {"/assets/index-D8fJYFT6.js", script_bytes, 14},
  };
  EmbeddedAssets assets{files, {}};
};

// Only the query and the fragment are cut. The path must then match byte for byte: no case
// folding, no default page for a folder, no dot-segment resolution and no percent-decoding.
TEST_F(AssetsTest, LookupIsExactOnThePathWithoutQuery) {
  struct Case {
    const char* request;
    const char* found; // nullptr: 404
  };
  const Case cases[] = {
      {"/index.html", "/index.html"},
      {"/index.html?reminder=1", "/index.html"},
      {"/index.html#top", "/index.html"},
      {"/assets/index-D8fJYFT6.js?v=2", "/assets/index-D8fJYFT6.js"},
      {"/", nullptr},
      {"", nullptr},
      {"/Index.html", nullptr},
      {"/index.html/", nullptr},
      {"index.html", nullptr},
      {"/assets/../index.html", nullptr},
      {"/%69ndex.html", nullptr},
      {"/assets/", nullptr},
  };
  for (const auto& c : cases) {
    const EmbeddedAsset* asset = find_asset(assets, asset_path(c.request));
    if (c.found == nullptr) {
      EXPECT_EQ(asset, nullptr) << c.request;
    } else {
      ASSERT_NE(asset, nullptr) << c.request;
      EXPECT_EQ(asset->path, c.found);
    }
  }
}

TEST_F(AssetsTest, ServedBytesAreTheOriginalFile) {
  auto bytes = decompress(files[0]);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), page);
}

TEST_F(AssetsTest, DamagedOrMislabelledDataIsRefused) {
  // The data decodes cleanly but gives one byte fewer than declared, and it is still refused, so
  // the declared size is checked as well as the decoding.
  EmbeddedAsset wrong_size{"/index.html", page_bytes, page.size() + 1};
  EXPECT_FALSE(decompress(wrong_size).has_value());
  std::vector<std::uint8_t> garbage{1, 2, 3, 4, 5};
  EmbeddedAsset damaged{"/index.html", garbage, 10};
  EXPECT_FALSE(decompress(damaged).has_value());
}

// The extension is matched without regard to case and only the last one counts. A dot in a folder
// name is not an extension, and anything unknown gets application/octet-stream.
TEST(Mime, TypesFollowTheExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-D8fJYFT6.js", "text/javascript"},
      {"/assets/index-GTULqfSy.css", "text/css"},
      {"/assets/vantoli-clair-logo-sans-slogan-7flTl7pL.svg", "image/svg+xml"},
      {"/icon.PNG", "image/png"},
      {"/data.json", "application/json"},
      {"/font.woff2", "font/woff2"},
      {"/README", "application/octet-stream"},
      {"/assets.d/file", "application/octet-stream"},
      {"/archive.tar.gz", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mime_type_for(c.path), c.type) << c.path;
  }
}

TEST(AppUri, OnlyTheApplicationOriginIsOurs) {
  auto page = parse_app_uri("vantoli://localhost/index.html?reminder=1");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->path, "/index.html");
  EXPECT_EQ(page->query, "reminder=1");
  auto bare = parse_app_uri("vantoli://localhost");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->path, "/");
  // The fragment is cut before the query is looked for, so a question mark inside it leaves the
  // query empty.
  auto fragment = parse_app_uri("vantoli://localhost/index.html#x?y");
  ASSERT_TRUE(fragment.has_value());
  EXPECT_EQ(fragment->path, "/index.html");
  EXPECT_EQ(fragment->query, "");

  // The scheme and the host must match exactly and no port may be given; a longer host name is
  // another origin.
  for (const char* other : {"vantoli://localhost.example/index.html", "vantoli://localhost:8080/",
                            "vantoli://other/index.html", "http://localhost/index.html",
                            "file:///index.html", "vantoli:index.html", "about:blank", ""}) {
    EXPECT_FALSE(is_app_uri(other)) << other;
  }
}

} // namespace
} // namespace vantoli::shell
