// A program that runs the real shell with the application context and a small command
// handler, so the end-to-end tests can drive the whole stack without the core.
//
// Commands: echo, delayed_echo {ms, value}, fail {message}, drop, bytes_length, emit {event,
// payload}, open_reminder, close_window {label}, show/hide/focus/unminimize {label},
// is_visible {label}, set_theme {theme}, quit {code}, notify {title, body, buttons, keep},
// close_notifications, autostart {enabled}, autostart_status.
// Events it sends: host:close-requested, host:second-instance, host:tray-menu, host:tray-click,
// host:shortcut, host:notification-activated, host:notification-closed.

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/app_icon.hpp"
#include "app/context.hpp"
#include "shell/gtk/gtk_shell.hpp"
#ifdef VANTOLI_HOST_DESKTOP
#include "shell/desktop/desktop.hpp"
#endif

namespace {

using nlohmann::json;
using vantoli::shell::CommandCall;
using vantoli::shell::Shell;

// Set in setup and used by every handler; emit checks it for null, but the other uses assume setup
// has already run.
Shell* g_shell = nullptr;

// Dumps compactly and replaces invalid UTF-8 instead of throwing, so any text can go out as a
// payload.
std::string text_of(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Arguments are either JSON or raw bytes; bytes read as an empty object, so lookups on them find
// nothing.
json args_of(const CommandCall& call) {
  if (const json* args = std::get_if<json>(&call.arguments); args != nullptr) {
    return *args;
  }
  return json::object();
}

// A missing key and a non-string value both give the fallback.
std::string string_arg(const json& args, const char* key, std::string fallback = "") {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Events raised before setup are dropped, and emit's status is discarded.
void emit(const std::string& event, const json& payload) {
  if (g_shell != nullptr) {
    (void)g_shell->emit(event, text_of(payload));
  }
}

// Window requests run off the main thread, as the desktop side makes them.
void off_main(std::function<void()> work) {
  // The thread is detached and never joined, which is why callers capture by value and hold the
  // responder by shared_ptr.
  std::thread(std::move(work)).detach();
}

void answer(const std::shared_ptr<vantoli::shell::Responder>& responder,
            const vantoli::shell::Status& status) {
  // Success resolves with JSON null; failure rejects with the error as a JSON string.
  if (status) {
    responder->resolve("null");
  } else {
    responder->reject(text_of(status.error()));
  }
}

bool window_request(CommandCall& call) {
  auto args = args_of(call);
  // The label argument picks the window; without it, the window the call came from is used.
  auto label = string_arg(args, "label", call.window);
  auto responder = call.responder;
  auto name = call.name;
  // name, label and the responder are copied in, because the call object does not outlive this
  // function.
  off_main([name, label, responder] {
    auto window = g_shell->window(label);
    if (!window) {
      responder->reject(text_of("no window " + label));
      return;
    }
    if (name == "show") {
      answer(responder, window->show());
    } else if (name == "hide") {
      answer(responder, window->hide());
    } else if (name == "focus") {
      answer(responder, window->set_focus());
    } else if (name == "unminimize") {
      answer(responder, window->unminimize());
    } else if (name == "close_window") {
      answer(responder, window->close());
    } else {
      // is_visible is the only other name handle routes here, and it answers with a boolean text.
      auto visible = window->is_visible();
      if (visible) {
        responder->resolve(*visible ? "true" : "false");
      } else {
        responder->reject(text_of(visible.error()));
      }
    }
  });
  // True means the command is known; its answer comes later from the thread.
  return true;
}

// Dispatches by name, returning false only for unknown commands. Some branches answer at once;
// window and notification work answers from a detached thread. "drop" deliberately answers
// nothing.
bool handle(CommandCall call) {
  const auto& name = call.name;
  auto args = args_of(call);
  if (name == "echo") {
    call.responder->resolve(text_of(args));
  } else if (name == "delayed_echo") {
    // Defaults to 100 ms and a null value.
    int ms = args.value("ms", 100);
    auto value = args.value("value", json());
    off_main([ms, value, responder = call.responder] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      responder->resolve(text_of(value));
    });
  } else if (name == "fail") {
    // Without a message, a fixed French text is used.
    call.responder->reject(text_of(string_arg(args, "message", "Échec voulu.")));
  } else if (name == "drop") {
    // Answered by nobody: the shell must still settle the call.
  } else if (name == "bytes_length") {
    // Only binary arguments have a length; a JSON call is rejected.
    if (const auto* bytes = std::get_if<vantoli::shell::Bytes>(&call.arguments)) {
      call.responder->resolve(std::to_string(bytes->size()));
    } else {
      call.responder->reject(text_of("expected bytes"));
    }
  } else if (name == "emit") {
    auto event = string_arg(args, "event");
    auto payload = args.value("payload", json());
    // Emits from another thread and settles the call with emit's status.
    off_main([event, payload, responder = call.responder] {
      answer(responder, g_shell->emit(event, text_of(payload)));
    });
  } else if (name == "open_reminder") {
    // Builds a hidden, unfocused 520 × 520 window labelled "reminder" on the page with reminder=1,
    // then shows it; a build failure rejects with its error.
    off_main([responder = call.responder] {
      vantoli::shell::WindowConfig config;
      config.label = "reminder";
      config.page = "index.html?reminder=1";
      config.title = "Vantoli — un rappel";
      config.width = config.height = 520;
      config.min_width = config.min_height = 360;
      config.visible = false;
      config.focused = false;
      auto built = g_shell->build_window(config);
      if (!built) {
        responder->reject(text_of(built.error()));
        return;
      }
      answer(responder, (*built)->show());
    });
  } else if (name == "show" || name == "hide" || name == "focus" || name == "unminimize" ||
             name == "close_window" || name == "is_visible") {
    return window_request(call);
  } else if (name == "set_theme") {
    auto theme = string_arg(args, "theme");
    std::optional<vantoli::shell::Theme> chosen;
    if (theme == "dark") {
      chosen = vantoli::shell::Theme::Dark;
    } else if (theme == "light") {
      chosen = vantoli::shell::Theme::Light;
    }
    // Any theme but dark or light leaves chosen empty. The theme goes to the calling window.
    auto window = g_shell->window(call.window);
    answer(call.responder, window ? window->set_theme(chosen)
                                  : vantoli::shell::Status(std::unexpected("no window")));
  } else if (name == "quit") {
    // Resolves before asking the shell to exit, so the caller still gets its answer; the code
    // defaults to 0.
    call.responder->resolve("null");
    (void)g_shell->exit(args.value("code", 0));
  } else if (name == "default_icon") {
    auto icon = g_shell->default_window_icon();
    // Reports only the icon's size, or null when there is no default icon.
    call.responder->resolve(icon ? text_of(json{{"width", icon->width}, {"height", icon->height}})
                                 : "null");
  } else if (name == "paths") {
    auto resources = g_shell->resource_dir();
    auto data = g_shell->data_dir();
    // A missing directory shows as an empty string.
    call.responder->resolve(text_of(json{{"resources", resources ? resources->string() : ""},
                                         {"data", data ? data->string() : ""}}));
#ifdef VANTOLI_HOST_DESKTOP
  } else if (name == "notify") {
    auto* desktop = g_shell->desktop();
    vantoli::shell::NotificationRequest request;
    request.title = string_arg(args, "title", "Vantoli");
    request.body = string_arg(args, "body");
    // keep defaults to false, and a button missing action or label gets an empty string for it.
    request.keep = args.value("keep", false);
    if (auto buttons = args.find("buttons"); buttons != args.end() && buttons->is_array()) {
      for (const auto& button : *buttons) {
        request.buttons.push_back({button.value("action", ""), button.value("label", "")});
      }
    }
    // Activation sends the action key, or null for a body click; closing sends the reason as its
    // integer value.
    request.on_activated = [](std::optional<std::string> action) {
      emit("host:notification-activated", action ? json(*action) : json());
    };
    request.on_closed = [](vantoli::shell::CloseReason reason) {
      emit("host:notification-closed", static_cast<int>(reason));
    };
    // mutable so the captured request can be moved into show.
    off_main([desktop, request = std::move(request), responder = call.responder]() mutable {
      answer(responder, desktop->notifications().show(std::move(request)));
    });
  } else if (name == "close_notifications") {
    off_main([responder = call.responder] {
      g_shell->desktop()->notifications().close_all();
      responder->resolve("null");
    });
  } else if (name == "autostart") {
    // Runs on the calling thread and answers with the enable or disable status.
    auto& autostart = g_shell->desktop()->autostart();
    answer(call.responder, args.value("enabled", false) ? autostart.enable() : autostart.disable());
  } else if (name == "autostart_status") {
    // Resolves with "true" or "false", or rejects when the entry cannot be read.
    auto enabled = g_shell->desktop()->autostart().is_enabled();
    if (enabled) {
      call.responder->resolve(*enabled ? "true" : "false");
    } else {
      call.responder->reject(text_of(enabled.error()));
    }
#endif
  } else {
    return false;
  }
  return true;
}

// Raises the main window from another thread; the show, unminimize and focus statuses are ignored.
void show_main() {
  off_main([] {
    if (auto main = g_shell->window("main")) {
      (void)main->show();
      (void)main->unminimize();
      (void)main->set_focus();
    }
  });
}

vantoli::shell::Status setup(Shell& shell) {
  g_shell = &shell;
  if (auto main = shell.window("main")) {
    // Every close request of the main window is vetoed and reported as an event, so the window
    // never closes by itself.
    main->on_window_event([](vantoli::shell::WindowEvent& event) {
      if (event.kind() == vantoli::shell::WindowEvent::Kind::CloseRequested) {
        event.prevent_close();
        emit("host:close-requested", nullptr);
      }
    });
  }
#ifdef VANTOLI_HOST_DESKTOP
  // The tray and the shortcut exist only when the shell has desktop facilities.
  if (auto* desktop = shell.desktop()) {
    vantoli::shell::TraySpec tray;
    tray.id = "vantoli-tray";
    if (auto icon = shell.default_window_icon()) {
      tray.icon = *icon;
    }
    tray.tooltip = "Vantoli";
    for (auto [id, text] : {std::pair{"vantoli-show", "Afficher Vantoli"},
                            std::pair{"vantoli-add", "Créer une tâche"},
                            std::pair{"vantoli-quit", "Quitter Vantoli"}}) {
      tray.menu.push_back({id, text, true, std::nullopt});
    }
    tray.on_menu_item = [](const std::string& id) { emit("host:tray-menu", id); };
    tray.on_event = [](const vantoli::shell::TrayEvent& event) {
      // Kind, button and state go out as their integer values.
      json payload{{"kind", static_cast<int>(event.kind)},
                   {"button", static_cast<int>(event.button)},
                   {"state", static_cast<int>(event.state)}};
      emit("host:tray-click", payload);
    };
    auto built = desktop->tray().build(std::move(tray));
    // A tray or shortcut failure is only logged; setup still succeeds.
    std::fprintf(stderr, "vantoli-shell-host: tray %s\n", built ? "built" : built.error().c_str());
    // Reports pressed or released; the id argument is ignored.
    auto shortcut = desktop->shortcut().register_shortcut(
        "CommandOrControl+Shift+Space",
        [](const std::string&, vantoli::shell::ShortcutState state) {
          emit("host:shortcut",
               state == vantoli::shell::ShortcutState::Pressed ? "pressed" : "released");
        });
    std::fprintf(stderr, "vantoli-shell-host: shortcut %s\n",
                 shortcut ? "registered" : shortcut.error().c_str());
  }
#endif
  return {};
}

} // namespace

int main(int argc, char** argv) {
  vantoli::shell::gtk::ShellOptions options;
  options.context = vantoli::app::create_app_context();
  options.commands = handle;
  options.setup = setup;
  // A second launch raises the main window and forwards its arguments and working directory as an
  // event.
  options.on_second_instance = [](Shell&, std::vector<std::string> arguments, std::string cwd) {
    show_main();
    emit("host:second-instance", json{{"arguments", arguments}, {"cwd", cwd}});
  };
#ifdef VANTOLI_HOST_DESKTOP
  // Builds the desktop facilities with the app name and an autostart entry that starts the program
  // with --autostart.
  options.make_desktop = [] {
    vantoli::shell::desktop::DesktopConfig config;
    config.app_name = "Vantoli";
    config.autostart.app_id = vantoli::app::kIdentifier;
    config.autostart.app_name = "Vantoli";
    config.autostart.arguments = {"--autostart"};
    return vantoli::shell::desktop::make_desktop_facilities(std::move(config));
  };
#endif
  // run yields the exit code or an error; an error is printed and mapped to exit status 101.
  auto code = vantoli::shell::gtk::run(std::move(options), argc, argv);
  if (!code) {
    std::fprintf(stderr, "vantoli-shell-host: %s\n", code.error().c_str());
    return 101;
  }
  return *code;
}
