#pragma once

// Folders the program makes for itself.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantoli::shell {

// Creates the folder and its missing parents, each new one readable by the user alone; an
// existing folder is left as it is. A failure names the path and the system's error.
std::expected<void, std::string> create_private_folder(const std::filesystem::path& dir);

// Where the web view keeps its files: its storage (the interface's local storage) in the
// application's data folder, its caches, which a backup of the data need not carry, in the
// application's folder of the user's caches ($XDG_CACHE_HOME).
struct WebViewFolders {
  std::filesystem::path storage;
  std::filesystem::path cache;
};
std::expected<WebViewFolders, std::string>
web_view_folders(const std::filesystem::path& app_data_dir,
                 const std::filesystem::path& user_cache_dir, std::string_view app_id);

} // namespace vantoli::shell
