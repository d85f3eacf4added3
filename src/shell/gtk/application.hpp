#pragma once

// The single-instance GtkApplication: the first launch starts the program, a later one hands
// over its command line and ends.

#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "shell/api/app_context.hpp"

namespace vantoli::shell::gtk {

class Application {
public:
  struct Handlers {
    // Runs once, on the first launch.
    std::function<void()> start;
    // A later launch's arguments (its program name first) and working directory.
    std::function<void(std::vector<std::string> arguments, std::string working_directory)>
        later_launch;
  };

  Application(const Identity& identity, Handlers handlers);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the event loop until quit() and returns GApplication's status.
  int run(int argc, char** argv);
  void quit();
  bool started() const { return started_; }
  GtkApplication* gtk() const { return app_; }

private:
  static int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer self);

  Handlers handlers_;
  std::string identifier_;
  GtkApplication* app_ = nullptr;
  bool started_ = false;
};

} // namespace vantoli::shell::gtk
