#pragma once

// The script bridge: page calls arrive as script messages and are answered, like events, by
// calling a page function with its data as arguments.

#include <memory>
#include <span>
#include <string>

#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "ports/command_call.hpp"
#include "shell/api/app_context.hpp"
#include "shell/core/main_thread.hpp"

namespace vantoli::shell::gtk {

class Pages;
class WebWindow;

class Bridge {
public:
  // Every reference is kept: the shell owns them all and outlives the bridge.
  Bridge(MainThread& main, const Capability& capability, const CommandHandler& commands,
         const Pages& pages)
      : main_(main), capability_(capability), commands_(commands), pages_(pages) {}

  // The window's own content manager, with the bridge script and its message handler (main
  // thread).
  WebKitUserContentManager* new_content_manager(WebWindow& window);

  // Hands the event to its listeners in these windows (main thread).
  void deliver_event(const std::string& name, const nlohmann::json& payload,
                     std::span<const std::shared_ptr<WebWindow>> windows);

private:
  struct Sender;
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer sender);
  void handle_call(WebWindow& window, std::string_view text);

  MainThread& main_;
  const Capability& capability_;
  const CommandHandler& commands_;
  const Pages& pages_;
};

} // namespace vantoli::shell::gtk
