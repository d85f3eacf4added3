#pragma once

// What the desktop side asks of the shell: windows, events, managed state, paths, exit.
// No GTK here: the platform layer is tested against a recording fake of this interface, and
// the GTK implementation lives in src/shell/gtk.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ports/event_emitter.hpp"
#include "shell/api/desktop_facilities.hpp"

namespace vantoli::shell {

using Status = std::expected<void, std::string>;

// A window's own colour theme; "none" (an empty optional) follows the system.
enum class Theme { Light, Dark };

// A window with a web view showing one of the application's pages.
struct WindowConfig {
  std::string label;
  // Path and query of the page among the embedded assets, e.g. "index.html?reminder=1".
  std::string page = "index.html";
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool visible = true;
  bool focused = true;
  std::optional<Theme> theme;
};

// Handed to a window's event handler on the main thread.
class WindowEvent {
public:
  enum class Kind { CloseRequested, Destroyed };

  explicit WindowEvent(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }

  // Only a close request can be prevented; the window then stays as it is.
  void prevent_close() { prevented_ = kind_ == Kind::CloseRequested; }
  bool close_prevented() const { return prevented_; }

private:
  Kind kind_;
  bool prevented_ = false;
};

using WindowEventHandler = std::function<void(WindowEvent&)>;

// Every request may be made from any thread; the shell carries it out on its main thread.
// Requests other than the visibility query do not wait: success means "sent". A request to
// a window that no longer exists fails.
class Window {
public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status close() = 0;
  virtual Status unminimize() = 0;
  virtual Status set_focus() = 0;
  virtual Status set_theme(std::optional<Theme> theme) = 0;

  // Waits for the main thread's answer: never ask it on the main thread while that thread
  // is needed to answer (the GTK shell answers at once when asked on its own thread).
  virtual std::expected<bool, std::string> is_visible() = 0;

  // Replaces the window's event handler; it runs on the main thread.
  virtual void on_window_event(WindowEventHandler handler) = 0;
};

class Shell : public EventEmitter {
public:
  ~Shell() override = default;

  // The window with this label, or null when there is none (a closed window is gone).
  virtual std::shared_ptr<Window> window(std::string_view label) = 0;

  // Builds a web-view window at run time. Call it from a thread other than the main thread
  // (it waits for the main thread); fails when a window with the label exists.
  virtual std::expected<std::shared_ptr<Window>, std::string>
  build_window(const WindowConfig& config) = 0;

  // Ends the event loop; the shell's run then returns this code.
  virtual Status exit(int code) = 0;

  // Folder of the files shipped beside the program.
  virtual std::expected<std::filesystem::path, std::string> resource_dir() const = 0;
  // The per-user data folder of the application (not created here).
  virtual std::expected<std::filesystem::path, std::string> data_dir() const = 0;
  // The application icon at 32 x 32, or none when it could not be loaded.
  virtual std::optional<Icon> default_window_icon() const = 0;

  // Tray, notifications, global shortcut and start at login; null when the shell was started
  // without them.
  virtual DesktopFacilities* desktop() = 0;

  // Managed state: one value per type, registered once, alive as long as the shell.
  template <class T> bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(state_mutex_);
    return managed_.emplace(std::type_index(typeid(T)), std::move(value)).second;
  }
  template <class T> std::shared_ptr<T> state() const {
    std::lock_guard lock(state_mutex_);
    auto it = managed_.find(std::type_index(typeid(T)));
    if (it == managed_.end()) {
      return nullptr;
    }
    return std::static_pointer_cast<T>(it->second);
  }

private:
  mutable std::mutex state_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> managed_;
};

} // namespace vantoli::shell
