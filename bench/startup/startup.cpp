// Start-up benchmark: the time from process start to the first drawn page, and the peak
// resident memory of the program with its WebKit child processes, against the floor (a bare
// WebKitGTK window of the same size loading a one-line page from the same custom scheme).
//
// Runs everything on a private X server and session bus, alternating the two programs, and
// prints last:
//   ratio startup_time VALUE (target <= 1.25)
//   ratio startup_rss VALUE (target <= 1.2)
//
// "Drawn" is read off the window's pixels. For the floor: most of the window is light and dark
// text is on it. For the program: its first real view with its data, which for a new user is
// the welcome dialog over the page's dark backdrop (the loading line alone does not count).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kRounds = 5;
constexpr auto kPoll = milliseconds(15);
constexpr auto kSettle = milliseconds(1000);
constexpr auto kDeadline = std::chrono::seconds(60);

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "bench-startup: %s\n", what.c_str());
  std::exit(1);
}

// Starts a command in a process group of its own; `fd_target` >= 0 gets the write end of a
// pipe whose read end is returned in `read_end`.
pid_t start(const std::vector<std::string>& argv, int fd_target = -1, int* read_end = nullptr) {
  int fds[2] = {-1, -1};
  if (fd_target >= 0 && pipe(fds) != 0) {
    die("pipe failed");
  }
  pid_t pid = fork();
  if (pid < 0) {
    die("fork failed");
  }
  if (pid == 0) {
    setsid();
    if (fd_target >= 0) {
      close(fds[0]);
      dup2(fds[1], fd_target);
      if (fds[1] != fd_target) {
        close(fds[1]);
      }
    }
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const auto& a : argv) {
      args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (fd_target >= 0) {
    close(fds[1]);
    *read_end = fds[0];
  }
  return pid;
}

void stop(pid_t pid) {
  kill(-pid, SIGTERM);
  auto until = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < until) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      kill(-pid, SIGKILL);
      return;
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

std::string read_line(int fd, milliseconds timeout) {
  std::string text;
  auto until = Clock::now() + timeout;
  fcntl(fd, F_SETFL, O_NONBLOCK);
  while (Clock::now() < until) {
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n == 1) {
      if (c == '\n') {
        return text;
      }
      text += c;
    } else if (n == 0) {
      break;
    } else {
      std::this_thread::sleep_for(milliseconds(10));
    }
  }
  return text;
}

// Sum of the resident memory (kB) of `root` and all its descendants.
long tree_rss_kb(pid_t root) {
  std::map<pid_t, pid_t> parent;
  std::map<pid_t, long> rss;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) {
    return 0;
  }
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) {
      continue;
    }
    std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) == 0) {
        parent[static_cast<pid_t>(pid)] = static_cast<pid_t>(std::atol(line.c_str() + 5));
      } else if (line.rfind("VmRSS:", 0) == 0) {
        rss[static_cast<pid_t>(pid)] = std::atol(line.c_str() + 6);
      }
    }
  }
  closedir(proc);
  long total = 0;
  for (const auto& [pid, kb] : rss) {
    for (pid_t p = pid; p > 1; p = parent.count(p) ? parent[p] : 0) {
      if (p == root) {
        total += kb;
        break;
      }
    }
  }
  return total;
}

std::optional<long> window_pid(Display* display, Window window) {
  Atom atom = XInternAtom(display, "_NET_WM_PID", True);
  if (atom == None) {
    return std::nullopt;
  }
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  long pid = count == 1 ? static_cast<long>(*reinterpret_cast<unsigned long*>(data)) : -1;
  XFree(data);
  return pid;
}

// A viewable top-level window of `pid` at least 500 pixels wide.
std::optional<Window> find_window(Display* display, pid_t pid) {
  Window root_return, parent_return;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent_return, &children,
                  &count)) {
    return std::nullopt;
  }
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable || attributes.width < 500) {
      continue;
    }
    if (window_pid(display, children[i]) == pid) {
      found = children[i];
    }
  }
  if (children != nullptr) {
    XFree(children);
  }
  return found;
}

int ignore_x_errors(Display*, XErrorEvent*) {
  return 0;
}

struct Pixels {
  long light = 0;
  long dark = 0;
  long total = 0;
};

std::optional<Pixels> count_pixels(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) {
    return std::nullopt;
  }
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    return std::nullopt;
  }
  long light = 0, dark = 0;
  for (int y = 0; y < image->height; y += 1) {
    for (int x = 0; x < image->width; x += 1) {
      unsigned long pixel = XGetPixel(image, x, y);
      unsigned r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
      unsigned luma = (r * 299 + g * 587 + b * 114) / 1000;
      light += luma > 200;
      dark += luma < 110;
    }
  }
  long total = static_cast<long>(image->width) * image->height;
  XDestroyImage(image);
  return Pixels{light, dark, total};
}

enum class Drawn { page, welcome };

bool drawn(Display* display, Window window, Drawn what) {
  auto pixels = count_pixels(display, window);
  if (!pixels) {
    return false;
  }
  if (what == Drawn::page) {
    return pixels->light * 2 > pixels->total && pixels->dark >= 30;
  }
  // The backdrop darkens most of the window; the dialog in the middle stays light.
  return pixels->dark * 5 > pixels->total * 2 && pixels->light * 10 > pixels->total;
}

struct Sample {
  double seconds = 0;
  long rss_kb = 0;
};

std::optional<Sample> measure(Display* display, const std::string& program, Drawn what) {
  auto begin = Clock::now();
  pid_t pid = start({program});
  long peak = 0;
  std::optional<Clock::time_point> shown;
  while (Clock::now() - begin < kDeadline) {
    std::this_thread::sleep_for(kPoll);
    peak = std::max(peak, tree_rss_kb(pid));
    if (!shown) {
      if (auto window = find_window(display, pid); window && drawn(display, *window, what)) {
        shown = Clock::now();
      }
    } else if (Clock::now() - *shown >= kSettle) {
      break;
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      std::fprintf(stderr, "bench-startup: %s ended early\n", program.c_str());
      return std::nullopt;
    }
  }
  stop(pid);
  if (!shown) {
    std::fprintf(stderr, "bench-startup: %s drew nothing in time\n", program.c_str());
    return std::nullopt;
  }
  return Sample{std::chrono::duration<double>(*shown - begin).count(), peak};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string make_temp_dir() {
  std::string pattern = "/tmp/vantoli-bench.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    die("cannot make a temporary folder");
  }
  return pattern;
}

} // namespace

int main() {
  std::string build = VANTOLI_BUILD_DIR;
  std::string floor = VANTOLI_FLOOR_PROGRAM;
  std::string program = build + "/vantoli";
  if (access(program.c_str(), X_OK) != 0) {
    program = build + "/vantoli-shell-host";
  }
  if (access(program.c_str(), X_OK) != 0) {
    die("no program to measure in " + build);
  }

  std::string temp = make_temp_dir();
  for (const char* sub : {"/data", "/config", "/cache", "/runtime"}) {
    mkdir((temp + sub).c_str(), 0700);
  }
  setenv("XDG_DATA_HOME", (temp + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (temp + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (temp + "/cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (temp + "/runtime").c_str(), 1);
  unsetenv("WEBKIT_INSPECTOR_SERVER");
  unsetenv("WAYLAND_DISPLAY");

  int display_fd = -1;
  pid_t xvfb =
      start({"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"}, 3,
            &display_fd);
  std::string number = read_line(display_fd, milliseconds(10000));
  close(display_fd);
  if (number.empty()) {
    stop(xvfb);
    die("Xvfb did not start");
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);

  int bus_fd = -1;
  pid_t bus = start({"dbus-daemon", "--session", "--nofork", "--print-address=4"}, 4, &bus_fd);
  std::string address = read_line(bus_fd, milliseconds(10000));
  close(bus_fd);
  if (address.empty()) {
    stop(bus);
    stop(xvfb);
    die("the session bus did not start");
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    stop(bus);
    stop(xvfb);
    die("cannot open the X display");
  }
  XSetErrorHandler(ignore_x_errors);

  std::printf("program: %s\nfloor:   %s\n", program.c_str(), floor.c_str());
  // One unmeasured start of each fills the caches and makes the program's data folder.
  measure(display, floor, Drawn::page);
  measure(display, program, Drawn::welcome);

  std::vector<double> floor_time, program_time, floor_rss, program_rss;
  bool failed = false;
  for (int round = 0; round < kRounds && !failed; ++round) {
    bool floor_first = round % 2 == 0;
    for (int i = 0; i < 2 && !failed; ++i) {
      bool is_floor = (i == 0) == floor_first;
      auto sample =
          measure(display, is_floor ? floor : program, is_floor ? Drawn::page : Drawn::welcome);
      if (!sample) {
        failed = true;
        break;
      }
      std::printf("round %d %-7s %.3f s  %ld MB\n", round + 1, is_floor ? "floor" : "program",
                  sample->seconds, sample->rss_kb / 1024);
      std::fflush(stdout);
      (is_floor ? floor_time : program_time).push_back(sample->seconds);
      (is_floor ? floor_rss : program_rss).push_back(static_cast<double>(sample->rss_kb));
    }
  }

  XCloseDisplay(display);
  stop(bus);
  stop(xvfb);
  std::error_code ignored;
  std::filesystem::remove_all(temp, ignored);
  if (failed) {
    return 1;
  }
  std::printf("median start to first drawn view: program %.3f s, floor %.3f s\n",
              median(program_time), median(floor_time));
  std::printf("median peak RSS with WebKit processes: program %.0f MB, floor %.0f MB\n",
              median(program_rss) / 1024, median(floor_rss) / 1024);
  std::printf("ratio startup_time %.2f (target <= 1.25)\n",
              median(program_time) / median(floor_time));
  std::printf("ratio startup_rss %.2f (target <= 1.2)\n", median(program_rss) / median(floor_rss));
  return 0;
}
