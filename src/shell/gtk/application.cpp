#include "shell/gtk/application.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "shell/core/activation_token.hpp"

namespace vantoli::shell::gtk {

namespace {

constexpr const char* kEndOfOptions = "--";

// GTK 3 hands a later launch's DESKTOP_STARTUP_ID to the running instance, which raises its
// window with it on Wayland, but not XDG_ACTIVATION_TOKEN, the variable the xdg-activation
// protocol defines and launchers set: a token there is passed on as the former.
void forward_activation_token() {
  const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* backend = std::getenv("GDK_BACKEND");
  bool on_wayland = wayland != nullptr && *wayland != '\0' &&
                    (backend == nullptr || *backend == '\0' ||
                     std::strncmp(backend, "wayland", 7) == 0 || std::strcmp(backend, "*") == 0);
  if (token != nullptr && *token != '\0' && on_wayland &&
      std::getenv("DESKTOP_STARTUP_ID") == nullptr) {
    setenv("DESKTOP_STARTUP_ID", token, 0);
  }
  unsetenv("XDG_ACTIVATION_TOKEN");
}

} // namespace

Application::Application(const Identity& identity, Handlers handlers)
    : handlers_(std::move(handlers)), identifier_(identity.identifier) {
  g_set_prgname(identity.identifier.c_str());
  g_set_application_name(identity.product_name.c_str());
  // A later launch sends its environment along, for the activation token its launcher gave it.
  app_ = gtk_application_new(identity.identifier.c_str(),
                             static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                            G_APPLICATION_SEND_ENVIRONMENT));
  g_signal_connect(app_, "command-line", G_CALLBACK(&Application::on_command_line), this);
}

int Application::run(int argc, char** argv) {
  forward_activation_token();
  // GApplication reads options of its own (--gapplication-service would start no window):
  // a "--" first ends its reading, and the arguments are handed on as they are.
  std::vector<char*> arguments;
  arguments.push_back(argc > 0 ? argv[0] : identifier_.data());
  arguments.push_back(const_cast<char*>(kEndOfOptions));
  for (int i = 1; i < argc; ++i) {
    arguments.push_back(argv[i]);
  }
  arguments.push_back(nullptr);
  return g_application_run(G_APPLICATION(app_), static_cast<int>(arguments.size() - 1),
                           arguments.data());
}

void Application::quit() {
  g_application_quit(G_APPLICATION(app_));
}

int Application::on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data) {
  auto* self = static_cast<Application*>(data);
  if (!self->started_) {
    self->started_ = true;
    // The application ends on an exit request only, not when its last window goes.
    g_application_hold(G_APPLICATION(self->app_));
    self->handlers_.start();
    return 0;
  }
  std::vector<std::string> arguments;
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(line, &argc);
  for (int i = 0; i < argc; ++i) {
    // The end of GApplication's options that run() put there is not the launch's own.
    if (i != 1 || std::string_view(argv[i]) != kEndOfOptions) {
      arguments.emplace_back(argv[i]);
    }
  }
  g_strfreev(argv);
  // XDG_ACTIVATION_TOKEN is what the xdg-activation protocol defines and launchers set; GTK 3
  // passes on only DESKTOP_STARTUP_ID, which older launchers set to the same token.
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const gchar* token = g_application_command_line_getenv(line, name);
    if (token != nullptr && *token != '\0') {
      offer_activation_token(token);
      break;
    }
  }
  const gchar* cwd = g_application_command_line_get_cwd(line);
  if (self->handlers_.later_launch) {
    self->handlers_.later_launch(std::move(arguments), cwd != nullptr ? cwd : "");
  }
  return 0;
}

} // namespace vantoli::shell::gtk
