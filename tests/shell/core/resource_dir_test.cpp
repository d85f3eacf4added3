#include "shell/core/resource_dir.hpp"

#include <set>

#include <gtest/gtest.h>

namespace vantoli::shell {
namespace {

struct Case {
  const char* program;
  std::set<std::string> folders; // the folders that exist
  const char* expected;          // nullptr: no resource folder
};

TEST(ResourceDir, InstalledOrBesideTheProgram) {
  const Case cases[] = {
      // Installed under a prefix, DESTDIR or not.
      {"/usr/bin/vantoli", {"/usr/share/vantoli"}, "/usr/share/vantoli"},
      {"/tmp/root/opt/v/bin/vantoli",
       {"/tmp/root/opt/v/share/vantoli"},
       "/tmp/root/opt/v/share/vantoli"},
      // A build folder keeps its files beside the program, even with a share/vantoli nearby.
      {"/src/build/release/vantoli", {}, "/src/build/release"},
      {"/src/build/release/vantoli", {"/src/build/share/vantoli"}, "/src/build/release"},
      // A bin/ without the installed folder: its own folder, so the program still starts.
      {"/home/me/bin/vantoli", {}, "/home/me/bin"},
      {"/usr/Bin/vantoli", {"/usr/share/vantoli"}, "/usr/Bin"},
      {"/vantoli", {"/share/vantoli"}, "/"},
      {"/bin/vantoli", {"/share/vantoli"}, "/share/vantoli"},
      {"vantoli", {}, nullptr},
      {"bin/vantoli", {"share/vantoli"}, nullptr},
      {"", {}, nullptr},
  };
  for (const auto& c : cases) {
    auto found = resource_dir_for(c.program, [&](const std::filesystem::path& folder) {
      return c.folders.contains(folder.string());
    });
    if (c.expected == nullptr) {
      EXPECT_FALSE(found.has_value()) << c.program;
    } else {
      ASSERT_TRUE(found.has_value()) << c.program << ": " << found.error();
      EXPECT_EQ(found->string(), c.expected) << c.program;
    }
  }
}

} // namespace
} // namespace vantoli::shell
