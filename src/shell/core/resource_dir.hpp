#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace vantoli::shell {

// Where a program at this path reads its resource files: ../share/vantoli when it runs
// installed (its folder is a bin/ with that folder beside it), else its own folder, as in a
// build folder.
std::expected<std::filesystem::path, std::string>
resource_dir_for(const std::filesystem::path& program,
                 const std::function<bool(const std::filesystem::path&)>& is_directory);

// The rule above for the running program.
std::expected<std::filesystem::path, std::string> running_program_resource_dir();

} // namespace vantoli::shell
