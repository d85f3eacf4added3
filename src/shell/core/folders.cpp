/*
 * Creates a folder chain one component at a time with mode 0700, and derives the web view's
 * storage and cache paths from the data folder, the cache folder and the application identifier,
 * without creating them.
 */
#include "shell/core/folders.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace vantoli::shell {

std::expected<void, std::string> create_private_folder(const std::filesystem::path& dir) {
  if (dir.empty()) {
    return std::unexpected<std::string>("the data folder is empty");
  }
  std::filesystem::path current;
  for (const auto& part : dir.lexically_normal()) {
    current /= part;
    // The root, and the empty last part left by a trailing slash, are only joined to the path and
    // never made.
    if (part.empty() || part == current.root_path()) {
      continue;
    }
    if (::mkdir(current.c_str(), 0700) == 0) {
      continue;
    }
    // errno is saved before stat, which may overwrite it; an existing entry that is not a folder
    // is reported as ENOTDIR.
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(current.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      continue;
    }
    return std::unexpected(current.string() + ": " +
                           std::strerror(error == EEXIST ? ENOTDIR : error));
  }
  return {};
}

std::expected<WebViewFolders, std::string>
web_view_folders(const std::filesystem::path& app_data_dir,
                 const std::filesystem::path& user_cache_dir, std::string_view app_id) {
  if (user_cache_dir.empty() || !user_cache_dir.is_absolute()) {
    return std::unexpected<std::string>("the user's cache folder cannot be determined");
  }
  if (app_id.empty()) {
    return std::unexpected<std::string>("the application has no identifier");
  }
  return WebViewFolders{app_data_dir / "webview", user_cache_dir / app_id / "webview"};
}

} // namespace vantoli::shell
