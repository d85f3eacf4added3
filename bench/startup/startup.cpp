// Start-up benchmark: the time from process start to the first drawn view, and the peak
// resident memory of the program with its WebKit child processes, against the floor (a bare
// WebKitGTK window of the same size loading a one-line page from the same custom scheme).
//
// Runs everything on a private X server and session bus, alternating the programs, for a new
// user (the welcome dialog is the first view) and for a returning user (onboarding done, a task
// in progress and 1,000 tasks: the first view is "Maintenant" with that task). Prints the time
// line of each (medians of the marks that the program and the floor write when
// VANTOLI_STARTUP_TRACE names a file, and the page's own marks handed back by the shell, all
// on CLOCK_MONOTONIC from the moment the process was started), then last:
//   ratio startup_time VALUE (target <= 1.25)
//   ratio startup_time_returning_1k VALUE (target <= 1.35)
//   ratio startup_rss VALUE (target <= 1.15)
//
// "Drawn" is read off the window's pixels. For the floor: most of the window is light and dark
// text is on it. For the program: its first real view with its data: for a new user the
// welcome dialog over the page's dark backdrop, for a returning user the focus view's card of
// the task in progress (the loading line alone does not count).

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kRounds = 5;
constexpr int kReturningTasks = 1000;
constexpr auto kPoll = milliseconds(15);
constexpr auto kSettle = milliseconds(1000);
constexpr auto kMarksWait = std::chrono::seconds(10);
constexpr auto kDeadline = std::chrono::seconds(60);

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "bench-startup: %s\n", what.c_str());
  std::exit(1);
}

using Environment = std::vector<std::pair<std::string, std::string>>;

// Starts a command in a process group of its own, with `environment` added to the bench's;
// `fd_target` >= 0 gets the write end of a pipe whose read end is returned in `read_end`.
pid_t start(const std::vector<std::string>& argv, const Environment& environment = {},
            int fd_target = -1, int* read_end = nullptr) {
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
    for (const auto& [name, value] : environment) {
      setenv(name.c_str(), value.c_str(), 1);
    }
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

struct Tree {
  long rss_kb = 0;
  bool web_process = false;
};

// Sum of the resident memory (kB) of `root` and all its descendants, and whether a WebKit web
// process is among them.
Tree process_tree(pid_t root) {
  std::map<pid_t, pid_t> parent;
  std::map<pid_t, long> rss;
  std::map<pid_t, bool> web;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) {
    return {};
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
      if (line.rfind("Name:", 0) == 0) {
        web[static_cast<pid_t>(pid)] = line.find("WebKitWebProces") != std::string::npos;
      } else if (line.rfind("PPid:", 0) == 0) {
        parent[static_cast<pid_t>(pid)] = static_cast<pid_t>(std::atol(line.c_str() + 5));
      } else if (line.rfind("VmRSS:", 0) == 0) {
        rss[static_cast<pid_t>(pid)] = std::atol(line.c_str() + 6);
      }
    }
  }
  closedir(proc);
  Tree tree;
  for (const auto& [pid, kb] : rss) {
    for (pid_t p = pid; p > 1; p = parent.count(p) ? parent[p] : 0) {
      if (p == root) {
        tree.rss_kb += kb;
        tree.web_process = tree.web_process || web[pid];
        break;
      }
    }
  }
  return tree;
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
  long white = 0;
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
  Pixels pixels;
  for (int y = 0; y < image->height; y += 1) {
    for (int x = 0; x < image->width; x += 1) {
      unsigned long pixel = XGetPixel(image, x, y);
      int r = static_cast<int>((pixel >> 16) & 0xff), g = static_cast<int>((pixel >> 8) & 0xff),
          b = static_cast<int>(pixel & 0xff);
      int luma = (r * 299 + g * 587 + b * 114) / 1000;
      pixels.light += luma > 200;
      pixels.dark += luma < 110;
      pixels.white += r >= 252 && g >= 252 && b >= 252;
    }
  }
  pixels.total = static_cast<long>(image->width) * image->height;
  if (const char* dump = std::getenv("VANTOLI_BENCH_DUMP"); dump != nullptr) {
    // For calibrating the tests below: every polled frame as a PPM file in that folder.
    static int frame = 0;
    std::ofstream out(std::string(dump) + "/frame-" + std::to_string(frame++) + ".ppm",
                      std::ios::binary);
    out << "P6\n" << image->width << ' ' << image->height << "\n255\n";
    for (int y = 0; y < image->height; y += 1) {
      for (int x = 0; x < image->width; x += 1) {
        unsigned long pixel = XGetPixel(image, x, y);
        char rgb[3] = {static_cast<char>((pixel >> 16) & 0xff),
                       static_cast<char>((pixel >> 8) & 0xff), static_cast<char>(pixel & 0xff)};
        out.write(rgb, 3);
      }
    }
    std::fprintf(stderr, "frame %d light %ld dark %ld white %ld of %ld\n", frame - 1, pixels.light,
                 pixels.dark, pixels.white, pixels.total);
  }
  XDestroyImage(image);
  return pixels;
}

enum class Drawn { page, welcome, focus };

bool drawn(Display* display, Window window, Drawn what) {
  auto pixels = count_pixels(display, window);
  if (!pixels) {
    return false;
  }
  switch (what) {
  case Drawn::page:
    return pixels->light * 2 > pixels->total && pixels->dark >= 30;
  case Drawn::welcome:
    // The backdrop darkens most of the window; the dialog in the middle stays light.
    return pixels->dark * 5 > pixels->total * 2 && pixels->light * 10 > pixels->total;
  case Drawn::focus:
    // The light page with the focus view's white card of the task in progress and its text
    // (the loading line leaves only a few white controls: about 1% of the window against 20%;
    // an empty view is white all over, with no text).
    return pixels->light * 2 > pixels->total && pixels->white * 10 > pixels->total &&
           pixels->white * 2 < pixels->total && pixels->dark * 100 > pixels->total;
  }
  return false;
}

// One start: the drawn time, the peak memory and the marks, in seconds from the start.
struct Sample {
  double seconds = 0;
  long rss_kb = 0;
  std::vector<std::pair<std::string, double>> marks;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

double since(Clock::time_point begin, Clock::time_point at) {
  return std::chrono::duration<double>(at - begin).count();
}

// Lines "<CLOCK_MONOTONIC ns> <name>[ <detail>]"; an asset's detail (its path and size) and an
// answer's (its command and size) are part of its name. steady_clock is CLOCK_MONOTONIC here.
std::vector<std::pair<std::string, double>> read_marks(const std::string& path,
                                                       Clock::time_point begin) {
  std::vector<std::pair<std::string, double>> marks;
  std::istringstream lines(read_file(path));
  std::string line;
  const double origin = std::chrono::duration<double>(begin.time_since_epoch()).count();
  while (std::getline(lines, line)) {
    auto space = line.find(' ');
    if (space == std::string::npos) {
      continue;
    }
    double at = std::strtod(line.substr(0, space).c_str(), nullptr) / 1e9 - origin;
    std::string name = line.substr(space + 1);
    if (name.rfind("answer ", 0) == 0 || name.rfind("asset ", 0) == 0 ||
        name.rfind("ask ", 0) == 0 || name.rfind("reply ", 0) == 0 || name.rfind("page:", 0) == 0) {
      // Keep the command, or the path with the size.
    } else if (auto detail = name.find(' '); detail != std::string::npos) {
      name.erase(detail);
    }
    marks.emplace_back(std::move(name), at);
  }
  return marks;
}

struct Program {
  std::string label;
  std::string path;
  Drawn what;
  Environment environment;
};

std::optional<Sample> measure(Display* display, const Program& program, const std::string& temp) {
  const std::string trace = temp + "/trace";
  std::filesystem::remove(trace);
  Environment environment = program.environment;
  environment.emplace_back("VANTOLI_STARTUP_TRACE", trace);
  auto begin = Clock::now();
  pid_t pid = start({program.path}, environment);
  long peak = 0;
  std::optional<Clock::time_point> shown, web_process;
  while (Clock::now() - begin < kDeadline) {
    std::this_thread::sleep_for(kPoll);
    Tree tree = process_tree(pid);
    peak = std::max(peak, tree.rss_kb);
    if (tree.web_process && !web_process) {
      web_process = Clock::now();
    }
    if (!shown) {
      if (auto window = find_window(display, pid);
          window && drawn(display, *window, program.what)) {
        shown = Clock::now();
      }
    } else if (Clock::now() - *shown >= kSettle) {
      // The floor has no page marks; the program hands its own back after its first paint.
      if (program.what == Drawn::page || Clock::now() - *shown >= kMarksWait ||
          read_file(trace).find(" page:done") != std::string::npos) {
        break;
      }
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      std::fprintf(stderr, "bench-startup: %s ended early\n", program.path.c_str());
      return std::nullopt;
    }
  }
  stop(pid);
  if (!shown) {
    std::fprintf(stderr, "bench-startup: %s drew nothing in time\n", program.path.c_str());
    return std::nullopt;
  }
  Sample sample{since(begin, *shown), peak, read_marks(trace, begin)};
  if (web_process) {
    sample.marks.emplace_back("bench:web-process-seen", since(begin, *web_process));
  }
  sample.marks.emplace_back("bench:drawn", sample.seconds);
  return sample;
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

// What each mark stands for, in the words of the time line.
const std::map<std::string, std::string>& mark_labels() {
  static const std::map<std::string, std::string> labels{
      {"main", "main() entered"},
      {"context-built", "application context built"},
      {"gtk-ready", "GTK ready (application started)"},
      {"web-context-ready", "web context ready"},
      {"desktop-made", "desktop facilities made"},
      {"page-requested", "page requested"},
      {"web-process-spawn", "web process spawned"},
      {"bench:web-process-seen", "web process seen by the bench"},
      {"setup-start", "setup step begins"},
      {"store-open", "  store open"},
      {"platform-start", "  platform install begins"},
      {"platform-installed", "  platform installed"},
      {"preferences-applied", "  snapshot read, preferences applied"},
      {"setup-done", "setup step done"},
      {"window-shown", "window shown"},
      {"load-started", "load started"},
      {"load-committed", "load committed"},
      {"load-finished", "load finished"},
      {"page:script-start", "page: script starts (parsed)"},
      {"page:script-evaluated", "page: script evaluated"},
      {"page:fonts-narrowed", "page: font stacks narrowed"},
      {"page:render", "page: first render asked"},
      {"page:first-commit", "page: first React commit"},
      {"page:snapshot-asked", "page: get_snapshot asked"},
      {"page:snapshot-answered", "page: get_snapshot answered"},
      {"page:data-commit", "page: first commit with data"},
      {"page:data-frame", "page: first frame with data"},
      {"page:data-painted", "page: after that frame"},
      {"bench:drawn", "first drawn view (pixels)"},
      {"page:nav-responseEnd", "page: page received"},
      {"page:nav-domInteractive", "page: document parsed"},
      {"page:nav-domContentLoadedEventEnd", "page: DOMContentLoaded done"},
      {"page:nav-loadEventEnd", "page: load event done"},
  };
  return labels;
}

std::string mark_label(const std::string& name) {
  const auto& labels = mark_labels();
  if (auto it = labels.find(name); it != labels.end()) {
    return it->second;
  }
  if (name.rfind("asset ", 0) == 0) {
    auto size = name.rfind(' ');
    return "asset served " + name.substr(6, size - 6) + " (" + name.substr(size + 1) + " B)";
  }
  if (name.rfind("ask ", 0) == 0) {
    return "shell: " + name.substr(4) + " asked";
  }
  if (name.rfind("reply ", 0) == 0) {
    return "shell: " + name.substr(6) + " answer handed to the page";
  }
  if (name.rfind("answer ", 0) == 0) {
    auto size = name.rfind(' ');
    return "shell: " + name.substr(7, size - 7) + " answered in the core (" +
           name.substr(size + 1) + " B)";
  }
  if (name.rfind("page:resource-end ", 0) == 0) {
    return "page: resource loaded " + name.substr(18);
  }
  return name;
}

// The median of every mark over the rounds, in the order of those medians. A mark seen several
// times in one start (a command asked again) counts at its first time.
void print_time_line(const std::string& title, const std::vector<Sample>& samples) {
  std::map<std::string, std::vector<double>> times;
  for (const auto& sample : samples) {
    std::map<std::string, double> first;
    for (const auto& [name, at] : sample.marks) {
      first.emplace(name, at);
    }
    for (const auto& [name, at] : first) {
      times[name].push_back(at);
    }
  }
  std::vector<std::pair<double, std::string>> rows;
  for (auto& [name, values] : times) {
    // A mark seen in fewer than half the starts is left out.
    if (values.size() * 2 > samples.size()) {
      rows.emplace_back(median(values), name);
    }
  }
  std::sort(rows.begin(), rows.end());
  std::printf("time line, %s (medians of %zu starts, ms from process start):\n", title.c_str(),
              samples.size());
  for (const auto& [at, name] : rows) {
    std::printf("  %7.1f  %s\n", at * 1000, mark_label(name).c_str());
  }
}

} // namespace

int main() {
  std::string build = VANTOLI_BUILD_DIR;
  std::string floor = VANTOLI_FLOOR_PROGRAM;
  std::string fixture = VANTOLI_PAGE_FIXTURE;
  std::string program = build + "/vantoli";
  if (access(program.c_str(), X_OK) != 0) {
    die("no program to measure in " + build);
  }

  std::string temp = make_temp_dir();
  mkdir((temp + "/runtime").c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", (temp + "/runtime").c_str(), 1);
  unsetenv("WEBKIT_INSPECTOR_SERVER");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("VANTOLI_STARTUP_TRACE");
  // Each program keeps its own folders from one start to the next.
  auto folders = [&temp](const std::string& name) {
    std::string home = temp + "/" + name;
    mkdir(home.c_str(), 0700);
    Environment environment;
    for (const char* sub : {"data", "config", "cache"}) {
      std::string folder = home + "/" + sub;
      mkdir(folder.c_str(), 0700);
      std::string variable = std::string("XDG_") + sub + "_HOME";
      for (auto& c : variable) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      environment.emplace_back(variable, folder);
    }
    return environment;
  };
  const std::vector<Program> programs{
      {"floor", floor, Drawn::page, folders("floor")},
      {"new user", program, Drawn::welcome, folders("new")},
      {"returning user, 1,000 tasks", program, Drawn::focus, folders("returning")},
  };

  // The returning user's database: onboarding done, one task in progress among 1,000.
  std::string data = temp + "/returning/data/org.vantoli.Vantoli";
  mkdir(data.c_str(), 0700);
  const long long now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  std::string fill = "'" + fixture + "' fill '" + data + "/vantoli.sqlite3' " +
                     std::to_string(kReturningTasks) + " " + std::to_string(now_ms);
  if (std::system(fill.c_str()) != 0) {
    die("the returning user's database could not be written");
  }

  int display_fd = -1;
  pid_t xvfb =
      start({"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"}, {}, 3,
            &display_fd);
  std::string number = read_line(display_fd, milliseconds(10000));
  close(display_fd);
  if (number.empty()) {
    stop(xvfb);
    die("Xvfb did not start");
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);

  int bus_fd = -1;
  pid_t bus = start({"dbus-daemon", "--session", "--nofork", "--print-address=4"}, {}, 4, &bus_fd);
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
  std::fflush(stdout);
  // One unmeasured start of each fills the caches and makes the program's data folders.
  for (const auto& each : programs) {
    measure(display, each, temp);
  }

  std::vector<std::vector<Sample>> samples(programs.size());
  bool failed = false;
  for (int round = 0; round < kRounds && !failed; ++round) {
    for (std::size_t i = 0; i < programs.size() && !failed; ++i) {
      std::size_t which = (i + static_cast<std::size_t>(round)) % programs.size();
      auto sample = measure(display, programs[which], temp);
      if (!sample) {
        failed = true;
        break;
      }
      std::printf("round %d %-28s %.3f s  %ld MB\n", round + 1, programs[which].label.c_str(),
                  sample->seconds, sample->rss_kb / 1024);
      std::fflush(stdout);
      samples[which].push_back(std::move(*sample));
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
  for (std::size_t i = 0; i < programs.size(); ++i) {
    print_time_line(programs[i].label, samples[i]);
  }
  auto median_of = [&samples](std::size_t which, auto field) {
    std::vector<double> values;
    for (const auto& sample : samples[which]) {
      values.push_back(field(sample));
    }
    return median(values);
  };
  auto seconds = [](const Sample& sample) { return sample.seconds; };
  auto rss = [](const Sample& sample) { return static_cast<double>(sample.rss_kb); };
  std::printf("median start to first drawn view: new user %.3f s, returning user %.3f s, "
              "floor %.3f s\n",
              median_of(1, seconds), median_of(2, seconds), median_of(0, seconds));
  std::printf("median peak RSS with WebKit processes: new user %.0f MB, returning user %.0f MB, "
              "floor %.0f MB\n",
              median_of(1, rss) / 1024, median_of(2, rss) / 1024, median_of(0, rss) / 1024);
  std::printf("ratio startup_time %.2f (target <= 1.25)\n",
              median_of(1, seconds) / median_of(0, seconds));
  std::printf("ratio startup_time_returning_1k %.2f (target <= 1.35)\n",
              median_of(2, seconds) / median_of(0, seconds));
  std::printf("ratio startup_rss %.2f (target <= 1.15)\n", median_of(1, rss) / median_of(0, rss));
  return 0;
}
