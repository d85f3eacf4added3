/*
 * Picks the resource folder from the program's absolute path, with the folder test passed in. The
 * running-program form reads the path from /proc/self/exe and treats a failed test as no folder.
 */
#include "shell/core/resource_dir.hpp"

#include <system_error>

namespace vantoli::shell {

std::expected<std::filesystem::path, std::string>
resource_dir_for(const std::filesystem::path& program,
                 const std::function<bool(const std::filesystem::path&)>& is_directory) {
  if (!program.is_absolute() || !program.has_parent_path()) {
    return std::unexpected<std::string>("the program's folder cannot be determined");
  }
  // Example: /usr/bin/vantoli gives /usr/share/vantoli when that folder exists, else /usr/bin;
  // /home/u/build/vantoli gives /home/u/build.
  auto folder = program.parent_path();
  // Only a bin/ folder: a build folder keeps its files beside the program, whatever lies
  // around it.
  if (folder.filename() == "bin") {
    auto installed = folder.parent_path() / "share" / "vantoli";
    if (is_directory(installed)) {
      return installed;
    }
  }
  return folder;
}

std::expected<std::filesystem::path, std::string> running_program_resource_dir() {
  std::error_code error;
  auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::unexpected<std::string>("the program's folder cannot be determined");
  }
  return resource_dir_for(program, [](const std::filesystem::path& folder) {
    std::error_code ignored;
    return std::filesystem::is_directory(folder, ignored);
  });
}

} // namespace vantoli::shell
