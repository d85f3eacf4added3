/*
 * Carries page calls from a window's script messages to the shell's commands and carries the
 * answers back. new_content_manager gives each window its own content manager, whose message
 * handler knows its window. on_script_message checks the page and passes the text to handle_call,
 * which answers shell commands itself and hands any other command to the command handler through a
 * BridgeResponder. send_reply posts each answer to the main thread, where it reaches the page
 * through the reply function. deliver_event calls the page's event function once per listener.
 */
#include "shell/gtk/bridge.hpp"

#include <utility>
#include <vector>

#include "shell/core/acl.hpp"
#include "shell/core/bridge_protocol.hpp"
#include "shell/core/bridge_script.hpp"
#include "shell/core/main_thread.hpp"
#include "shell/gtk/pages.hpp"
#include "shell/gtk/startup_trace.hpp"
#include "shell/gtk/web_window.hpp"

namespace vantoli::shell::gtk {

namespace {

using nlohmann::json;

// How an answer settles the page's promise (the bridge script's reply function).
enum class Settle { Reject = 0, Resolve = 1, BridgeFailure = 2 };

// The answer's text as the page's reply takes it, made where the answer was written so that
// the main thread does not copy it: ASCII JSON (the web view hands it over and parses it
// without widening it; a damaged answer still reaches the page) in a GVariant string that keeps
// the text's own buffer.
std::shared_ptr<GVariant> page_value(std::string_view text) {
  // The GBytes' free function deletes this string, so the variant reads the text in place, without
  // a copy, for as long as the bytes live.
  auto* owned = new std::string(ascii_json(text));
  // ASCII without a NUL byte, ended by one: a string in normal form.
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->c_str(), owned->size() + 1,
      [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  // The TRUE lets GVariant take the bytes as a string in normal form without checking them; the
  // ASCII text ended by one NUL keeps to that form.
  GVariant* value =
      g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, TRUE));
  g_bytes_unref(bytes);
  // The shared_ptr drops the sunk reference when its last copy goes.
  return {value, &g_variant_unref};
}

// Said in the main window after a call whose window is closing by the time its answer comes.
struct AfterCall {
  std::string text;
  std::weak_ptr<WebWindow> main;
};

void send_reply(MainThread& main, std::weak_ptr<WebWindow> window, std::string token,
                std::uint64_t id, Settle settle, std::string_view text,
                std::string_view command = {}, AfterCall after = {}) {
  // The command name is kept only while tracing, so an empty traced later means no trace marks are
  // made.
  std::string traced;
  if (tracing()) {
    traced = command;
    trace_mark("answer", traced + " " + std::to_string(text.size()));
  }
  main.post([window = std::move(window), token = std::move(token), id, settle,
             value = page_value(text), traced = std::move(traced), after = std::move(after)] {
    auto target = window.lock();
    // A resolved call that has a text to say after it, and whose window is gone or closing, has
    // the main window say that text, if the main window is still alive.
    if (settle == Settle::Resolve && !after.text.empty() && (!target || target->closing())) {
      if (auto main_window = after.main.lock(); main_window && main_window->alive()) {
        main_window->announce(after.text);
      }
    }
    // Nothing reaches a page whose window is gone or no longer alive.
    if (!target || !target->alive()) {
      return;
    }
    if (!traced.empty()) {
      trace_mark("reply", traced);
      if (traced == "get_snapshot") {
        trace_page_marks(target->view());
      }
    }
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&args, "{sv}", "id", g_variant_new_double(static_cast<double>(id)));
    // Booleans are not accepted as page-call arguments.
    g_variant_builder_add(&args, "{sv}", "ok", g_variant_new_double(static_cast<double>(settle)));
    g_variant_builder_add(&args, "{sv}", "value", value.get());
    target->call_page(reply_function_body(), g_variant_builder_end(&args));
  });
}

// Answers one page call; an answer that comes after the page has gone is dropped.
class BridgeResponder final : public Responder {
public:
  BridgeResponder(MainThread& main, std::weak_ptr<WebWindow> window, std::string token,
                  std::uint64_t id, std::string command, AfterCall after = {})
      : main_(main), window_(std::move(window)), token_(std::move(token)), id_(id),
        command_(std::move(command)), after_(std::move(after)) {}

  // A call must never stay without an answer in the page.
  ~BridgeResponder() override {
    // When the last owner lets go of a responder that never answered, the page still gets a
    // rejection that names the command.
    if (!answered()) {
      reject(json_string("Command " + command_ + " ended without an answer"));
    }
  }

protected:
  void deliver(bool ok, std::string json_text) override {
    // A failed answer settles as Reject; only a resolve can lead send_reply to say the after-call
    // text.
    send_reply(main_, window_, token_, id_, ok ? Settle::Resolve : Settle::Reject,
               std::move(json_text), command_, std::move(after_));
  }

private:
  MainThread& main_;
  std::weak_ptr<WebWindow> window_;
  std::string token_;
  std::uint64_t id_;
  std::string command_;
  AfterCall after_;
};

void handle_shell_command(const Capability& capability, WebWindow& window, BridgeRequest& request,
                          const std::shared_ptr<BridgeResponder>& responder) {
  const auto& command = request.command;
  // Every shell command passes the capability check with the window's label before it runs; a
  // permitted name that none of the branches below knows gets the same refusal at the end.
  if (!permitted(capability, command, window.label())) {
    responder->reject(json_string(not_allowed_message(command)));
    return;
  }
  if (command == kListenCommand) {
    auto args = parse_listen_args(request.arguments);
    if (!args) {
      responder->reject(json_string(args.error()));
      return;
    }
    auto id = window.listeners().add(args->event, args->handler, request.token);
    responder->resolve(std::to_string(id));
    return;
  }
  if (command == kUnlistenCommand) {
    auto args = parse_unlisten_args(request.arguments);
    if (!args) {
      responder->reject(json_string(args.error()));
      return;
    }
    window.listeners().remove(args->event, args->event_id);
    responder->resolve("null");
    return;
  }
  if (command == kAnnounceCommand) {
    auto text = parse_announce_args(request.arguments);
    if (!text) {
      responder->reject(json_string(text.error()));
      return;
    }
    window.announce(*text);
    responder->resolve("null");
    return;
  }
  if (command == kSayAfterCallCommand) {
    // It takes the same arguments as announce, but the text is only stored on the window, for
    // handle_call to attach to the next call that is not a shell command.
    auto text = parse_announce_args(request.arguments);
    if (!text) {
      responder->reject(json_string(text.error()));
      return;
    }
    window.say_after_next_call(*text);
    responder->resolve("null");
    return;
  }
  if (command == kReaderFocusCommand) {
    window.reactivate_for_reader();
    responder->resolve("null");
    return;
  }
  responder->reject(json_string(not_allowed_message(command)));
}

} // namespace

// A view's messages, with the bridge that answers them.
struct Bridge::Sender {
  Bridge* bridge;
  WebWindow* window;
};

WebKitUserContentManager* Bridge::new_content_manager(WebWindow& window) {
  // One content manager per view: its message signal does not say which view sent it.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The handler name sets both the signal's detail and the name the page posts its messages to, so
  // the two always match.
  std::string handler_name(kMessageHandler);
  std::string signal = "script-message-received::" + handler_name;
  g_signal_connect_data(
      content, signal.c_str(), G_CALLBACK(&Bridge::on_script_message), new Sender{this, &window},
      +[](gpointer data, GClosure*) { delete static_cast<Sender*>(data); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler(content, handler_name.c_str());
  std::vector<std::string> patterns = pages_.script_patterns();
  std::vector<const gchar*> allow;
  for (const auto& pattern : patterns) {
    allow.push_back(pattern.c_str());
  }
  // WebKit expects the allow list to end with NULL; the strings stay owned by patterns, which
  // outlives the call.
  allow.push_back(nullptr);
  std::string source(bridge_script());
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  return content;
}

void Bridge::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                               gpointer data) {
  auto* sender = static_cast<Sender*>(data);
  WebWindow* window = sender->window;
  if (!window->alive() || window->view() == nullptr) {
    return;
  }
  // Only the top frame of our own pages gets the bridge; refuse anything else.
  const gchar* uri = webkit_web_view_get_uri(window->view());
  if (uri == nullptr || !sender->bridge->pages_.bridge_page(uri)) {
    return;
  }
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // Only string messages are bridge requests; any other value is dropped without an answer.
  if (!jsc_value_is_string(value)) {
    return;
  }
  gchar* text = jsc_value_to_string(value);
  sender->bridge->handle_call(*window, text);
  g_free(text);
}

void Bridge::handle_call(WebWindow& window, std::string_view text) {
  auto request = parse_bridge_request(text);
  if (!request) {
    auto& refusal = request.error();
    // A refusal that still carries its token and id is answered with BridgeFailure (2), so the
    // page's promise does not stay waiting.
    if (refusal.addressee) {
      send_reply(main_, window.shared_from_this(), std::move(refusal.addressee->token),
                 refusal.addressee->id, Settle::BridgeFailure, json_string(refusal.cause));
    } else {
      // Without a request id there is no one to answer.
      g_warning("vantoli: dropped a bridge message with no caller: %s", refusal.cause.c_str());
    }
    return;
  }
  if (tracing()) {
    trace_mark("ask", request->command);
  }
  if (is_shell_command(request->command)) {
    auto responder = std::make_shared<BridgeResponder>(
        main_, window.shared_from_this(), request->token, request->id, request->command);
    handle_shell_command(capability_, window, *request, responder);
    return;
  }
  // The after-call text is taken before the command runs and goes with this call's responder; the
  // main window is looked up only when there is a text.
  AfterCall after{window.take_after_next_call(), {}};
  if (!after.text.empty()) {
    after.main = window.host().find("main");
  }
  auto responder =
      std::make_shared<BridgeResponder>(main_, window.shared_from_this(), request->token,
                                        request->id, request->command, std::move(after));
  // known stays false when there is no command handler, so every command that is not a shell
  // command is then refused as not found.
  bool known = false;
  if (commands_) {
    CommandCall call{request->command, std::move(request->arguments), window.label(), responder};
    try {
      known = commands_(std::move(call));
    } catch (...) {
      responder->reject(json_string("Command " + request->command + " failed"));
      return;
    }
  }
  if (!known) {
    responder->reject(json_string(not_found_message(request->command)));
  }
}

void Bridge::deliver_event(const std::string& name, const json& payload,
                           std::span<const std::shared_ptr<WebWindow>> windows) {
  for (const auto& window : windows) {
    if (!window->alive()) {
      continue;
    }
    // Each listener gets its own page call, with its own token, event id, handler number and event
    // object text.
    for (const auto& listener : window->listeners().listeners_of(name)) {
      std::string object = event_object_json(name, listener.event_id, payload);
      GVariantBuilder args;
      g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&args, "{sv}", "token", g_variant_new_string(listener.token.c_str()));
      g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(name.c_str()));
      g_variant_builder_add(&args, "{sv}", "eventId",
                            g_variant_new_double(static_cast<double>(listener.event_id)));
      g_variant_builder_add(&args, "{sv}", "handler",
                            g_variant_new_double(static_cast<double>(listener.handler)));
      g_variant_builder_add(&args, "{sv}", "object", g_variant_new_string(object.c_str()));
      window->call_page(event_function_body(), g_variant_builder_end(&args));
    }
  }
}

} // namespace vantoli::shell::gtk
