// Opening the store in the faults a user meets: a database made read-only, a second start on
// the same data folder. Each case works on its own temporary folder.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "persistence/store.hpp"
#include "support/temp_dir.hpp"

namespace vantoli {
namespace {

const std::string kUnavailable(kDatabaseUnavailable);

// The folder's files with their modes, one "name mode" line each, in name order.
std::string listing(const std::filesystem::path& dir) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    lines.push_back(entry.path().filename().string() + " " + mode);
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const auto& line : lines) {
    text += line + "\n";
  }
  return text;
}

std::string outcome(const Result<Store>& store) {
  return store ? std::string("opened") : store.error();
}

// File modes bind every user but root. Run as root, the scenario runs in a child process as
// the unprivileged user "nobody", in the folder handed over to it; its report comes back
// through a pipe.
std::string as_ordinary_user(const std::filesystem::path& dir,
                             const std::function<std::string()>& scenario) {
  if (::geteuid() != 0) {
    return scenario();
  }
  constexpr uid_t kNobody = 65534;
  if (::chown(dir.c_str(), kNobody, kNobody) != 0) {
    return "chown failed";
  }
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    return "pipe failed";
  }
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string report = (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)
                             ? scenario()
                             : std::string("dropping privileges failed");
    (void)!::write(pipe_fds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string report;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) {
      report.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return report;
}

TEST(OpenFaults, AReadOnlyDatabaseIsRefusedWithoutLeavingFilesThatBlockTheNextStart) {
  testing::TempDir dir;
  auto path = dir.file("vantoli.sqlite3");
  std::string report = as_ordinary_user(dir.path(), [&] {
    std::ostringstream out;
    {
      auto made = open_store(path);
      if (!made || !sql::exec(made->db(), "INSERT INTO tasks (id, title, status, created_at, "
                                          "updated_at) VALUES ('a', 'Lire', 'todo', 1, 1)")) {
        return std::string("the database could not be made");
      }
    }
    ::chmod(path.c_str(), 0400);
    out << outcome(open_store(path)) << "\n" << listing(dir.path());
    // The user makes it writable again: the next start works and finds the data.
    ::chmod(path.c_str(), 0600);
    auto again = open_store(path);
    out << outcome(again) << "\n";
    if (again) {
      auto count = sql::Statement::prepare(again->db(), "SELECT count(*) FROM tasks");
      if (count && count->step().value_or(false)) {
        out << "tasks " << count->column_int64(0).value_or(-1) << "\n";
      }
    }
    return out.str();
  });
  EXPECT_EQ(report, kUnavailable + "\n"
                                   "vantoli.sqlite3 0400\n"
                                   "vantoli.sqlite3.lock 0600\n"
                                   "opened\n"
                                   "tasks 1\n");
}

TEST(OpenFaults, JournalFilesLeftReadOnlyBeforeAreKeptForTheUserToMend) {
  // What an earlier version left after a start on a read-only database: a -shm file with the
  // database's read-only mode. It is not this program's to remove; the open fails, the file
  // stays, and the mending docs/RECOVERY.md gives lets the next start through.
  testing::TempDir dir;
  auto path = dir.file("vantoli.sqlite3");
  auto shm = path.native() + "-shm";
  std::string report = as_ordinary_user(dir.path(), [&] {
    {
      auto made = open_store(path);
      if (!made) {
        return std::string("the database could not be made");
      }
    }
    ::chmod(path.c_str(), 0400);
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    (void)sql::exec(raw, "PRAGMA quick_check");
    sqlite3_close(raw);
    ::chmod(path.c_str(), 0600);
    std::ostringstream out;
    struct stat before {};
    ::stat(shm.c_str(), &before);
    out << "before " << std::oct << (before.st_mode & 0777) << "\n";
    out << outcome(open_store(path)) << "\n";
    struct stat after {};
    out << "after " << (::stat(shm.c_str(), &after) == 0 ? after.st_mode & 0777 : 0) << "\n";
    // chmod u+rw vantoli.sqlite3*
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
    }
    out << outcome(open_store(path)) << "\n";
    return out.str();
  });
  EXPECT_EQ(report, "before 400\n" + kUnavailable + "\nafter 400\nopened\n");
}

TEST(OpenFaults, ASecondStoreOnTheSameDatabaseIsRefusedUntilTheFirstIsGone) {
  testing::TempDir dir;
  auto path = dir.file("vantoli.sqlite3");
  std::optional<Store> first;
  {
    auto opened = open_store(path);
    ASSERT_TRUE(opened) << opened.error();
    first.emplace(std::move(*opened));
  }
  auto second = open_store(path);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), kUnavailable);
  // The first store is untouched by the refused one.
  EXPECT_TRUE(sql::exec(first->db(), "INSERT INTO tasks (id, title, status, created_at, "
                                     "updated_at) VALUES ('a', 'Lire', 'todo', 1, 1)"));

  struct stat info {};
  ASSERT_EQ(::stat(instance_lock_path(path).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  first.reset();
  auto later = open_store(path);
  EXPECT_TRUE(later) << later.error();
}

TEST(OpenFaults, TheLockIsNeverTakenThroughALink) {
  testing::TempDir dir;
  auto path = dir.file("vantoli.sqlite3");
  auto elsewhere = dir.file("elsewhere");
  std::filesystem::create_symlink(elsewhere, instance_lock_path(path));
  auto store = open_store(path);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error(), kUnavailable);
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
  EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace vantoli
