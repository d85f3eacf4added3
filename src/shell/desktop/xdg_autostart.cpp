/*
 * Manages the per-user autostart entry at config_dir/autostart/<app_id>.desktop. enable writes the
 * text from autostart_entry_text to a hidden temporary file and renames it over the entry. disable
 * removes the entry. is_enabled reads up to a bound and leaves the verdict to entry_enabled.
 * Failures come back as strings that carry the strerror text, and current_program_path reports the
 * running binary's path from /proc/self/exe.
 */
#include "shell/desktop/xdg_autostart.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/desktop/desktop_entry.hpp"

namespace vantoli::shell::desktop {

namespace {

std::unexpected<std::string> os_error(std::string_view what, int err) {
  std::string text(what);
  text += ": ";
  text += std::strerror(err);
  return std::unexpected<std::string>(std::move(text));
}

// Creates the folder and its missing parents, private to the user.
std::expected<void, std::string> make_dirs(const std::string& path) {
  // Each prefix ending before a '/', and the full path, is created in turn, starting at 1 to skip
  // the empty prefix before the leading slash. For "/h/u/.config/autostart" that is "/h", "/h/u",
  // "/h/u/.config", then the full path. EEXIST is tolerated, so existing parents are fine.
  for (std::size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') {
      continue;
    }
    std::string part = path.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return os_error("cannot create " + part, errno);
    }
  }
  struct stat st {};
  // mkdir also reports EEXIST when a plain file has the name, so the final path is checked to be a
  // folder.
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return std::unexpected<std::string>(path + " is not a folder");
  }
  return {};
}

// Short writes are continued and EINTR is retried; any other error stops with false and leaves
// errno set.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

} // namespace

XdgAutostart::XdgAutostart(AutostartConfig config) : config_(std::move(config)) {}

std::string XdgAutostart::entry_path() const {
  return config_.config_dir + "/autostart/" + config_.app_id + ".desktop";
}

std::expected<void, std::string> XdgAutostart::enable() {
  // An empty or relative configuration folder is refused before anything is created.
  if (config_.config_dir.empty() || config_.config_dir.front() != '/') {
    return std::unexpected<std::string>("no configuration folder");
  }
  auto text = autostart_entry_text(config_.app_name, config_.program, config_.arguments);
  if (!text) {
    return std::unexpected<std::string>(text.error());
  }
  std::string dir = config_.config_dir + "/autostart";
  if (auto made = make_dirs(dir); !made) {
    return made;
  }
  // Written beside the entry and renamed over it, so a reader never sees half an entry.
  std::string temp = dir + "/." + config_.app_id + ".desktop.XXXXXX";
  // mkostemp replaces the XXXXXX in `temp` in place; the leading dot keeps the temporary file out
  // of plain listings.
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    return os_error("cannot create a file in " + dir, errno);
  }
  // mkostemp creates the file 0600, hence the fchmod. fsync puts the content on disk before the
  // rename publishes it. errno is saved at once because close may overwrite it.
  bool ok = ::fchmod(fd, 0644) == 0 && write_all(fd, *text) && ::fsync(fd) == 0;
  int err = errno;
  // A failed close counts only when every earlier step succeeded, so the first error is the one
  // reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), entry_path().c_str()) != 0) {
    ok = false;
    err = errno;
  }
  // On any failure the temporary file is removed, and an existing entry is left as it was.
  if (!ok) {
    ::unlink(temp.c_str());
    return os_error("cannot write " + entry_path(), err);
  }
  return {};
}

std::expected<void, std::string> XdgAutostart::disable() {
  // A missing entry or missing folder already means disabled, so disabling twice succeeds.
  if (::unlink(entry_path().c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
    return os_error("cannot remove " + entry_path(), errno);
  }
  return {};
}

std::expected<bool, std::string> XdgAutostart::is_enabled() {
  int fd = ::open(entry_path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No entry or no folder means not enabled, not an error.
    if (errno == ENOENT || errno == ENOTDIR) {
      return false;
    }
    return os_error("cannot read " + entry_path(), errno);
  }
  std::string text;
  char buffer[4096];
  // An entry is a few lines; a huge file is not ours and is not read past a bound.
  constexpr std::size_t limit = 1 << 20;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return os_error("cannot read " + entry_path(), err);
    }
    // The bound is checked before each append, so text can pass 1 MiB by at most one 4096-byte
    // buffer before reading stops.
    if (n == 0 || text.size() > limit) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return entry_enabled(text);
}

std::expected<std::string, std::string> current_program_path() {
  std::string path(4096, '\0');
  // readlink does not add a terminator. A result that fills the whole buffer may be cut short, so
  // it is rejected rather than trusted.
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) {
    return std::unexpected<std::string>("the program's path is unknown");
  }
  path.resize(static_cast<std::size_t>(n));
  return path;
}

} // namespace vantoli::shell::desktop
