/*
 * Creates a folder under the system temporary directory, named with a random 64-bit number, when
 * constructed. On destruction it removes the folder and everything in it, and removal errors are
 * swallowed through the error_code overload. Copying is deleted, so only one object removes the
 * folder.
 */
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace vantoli::testing {

// A fresh folder under the system's temporary directory, removed with its content.
class TempDir {
public:
  TempDir() {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    path_ = std::filesystem::temp_directory_path() / ("vantoli-test-" + std::to_string(gen()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

} // namespace vantoli::testing
