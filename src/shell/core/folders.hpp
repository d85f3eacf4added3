#pragma once

// Folders the program makes for itself.

#include <expected>
#include <filesystem>
#include <string>

namespace vantoli::shell {

// Creates the folder and its missing parents, each new one readable by the user alone; an
// existing folder is left as it is. A failure names the path and the system's error.
std::expected<void, std::string> create_private_folder(const std::filesystem::path& dir);

} // namespace vantoli::shell
