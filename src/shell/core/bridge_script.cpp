/*
 * Holds the script injected into every page before the page's own scripts, plus the two function
 * bodies through which the shell delivers answers and events. The script draws a random 128-bit
 * token per page load and posts each call as JSON through the vantoli message handler. Each call
 * carries an increasing request id, and its promise stays pending under that id until answered. An
 * answer or event carrying any other token is dropped, and a second run of the script returns at
 * once because the internals already exist. The internals are defined non-writable and
 * non-configurable, so later page script cannot replace __reply or __emit. A listener's id is
 * recorded only once its listen call resolves, and an event reaches a callback only while that id
 * still maps to the same handler.
 */
#include "shell/core/bridge_script.hpp"

namespace vantoli::shell {

namespace {

// Kept small and free of dependencies: it runs before any page script.
constexpr std::string_view kBridge = R"JS((() => {
  "use strict";
  if (window.__VANTOLI_INTERNALS__ !== undefined) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.vantoli;
  if (!channel) return;

  const words = new Uint32Array(4);
  crypto.getRandomValues(words);
  const token = Array.from(words, (w) => w.toString(16).padStart(8, "0")).join("");

  const callbacks = new Map();
  let nextCallback = 1;
  const pending = new Map();
  let nextRequest = 1;
  // event name -> Map(event id -> callback id), filled when a listen call is answered.
  const listeners = new Map();

  function transformCallback(fn, once = false) {
    const id = nextCallback++;
    callbacks.set(id, { fn, once: once === true });
    return id;
  }

  function base64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  // options.signal: a call given up before its answer rejects with the signal's reason, and its
  // answer is dropped unread (a whole snapshot nobody wants is not parsed).
  function invoke(cmd, args, options) {
    return new Promise((resolve, reject) => {
      const signal = options && options.signal;
      if (signal && signal.aborted) {
        reject(signal.reason);
        return;
      }
      const id = nextRequest++;
      let message;
      try {
        const call = { token, id, cmd: String(cmd) };
        if (args instanceof ArrayBuffer) {
          call.bytes = base64(new Uint8Array(args));
        } else if (args instanceof Uint8Array) {
          call.bytes = base64(args);
        } else {
          call.json = args === undefined ? {} : args;
        }
        message = JSON.stringify(call);
      } catch (error) {
        reject(error);
        return;
      }
      pending.set(id, { resolve, reject, cmd: String(cmd), args });
      try {
        channel.postMessage(message);
      } catch (error) {
        pending.delete(id);
        reject(error);
        return;
      }
      if (signal) {
        signal.addEventListener("abort", () => {
          if (pending.delete(id)) reject(signal.reason);
        }, { once: true });
      }
    });
  }

  // answered: 1 resolves, 0 rejects with the value, 2 is a failure of the bridge itself and
  // rejects with an error object carrying the value as its message.
  function reply(from, id, answered, text) {
    if (from !== token) return;
    const call = pending.get(id);
    if (call === undefined) return;
    pending.delete(id);
    let value;
    try {
      value = JSON.parse(text);
    } catch (error) {
      call.reject(error);
      return;
    }
    if (answered === 2) {
      call.reject(new Error(String(value)));
      return;
    }
    if (answered !== 1) {
      call.reject(value);
      return;
    }
    if (call.cmd === "plugin:event|listen" && typeof value === "number") {
      const name = String(call.args.event);
      if (!listeners.has(name)) listeners.set(name, new Map());
      listeners.get(name).set(value, call.args.handler);
    }
    call.resolve(value);
  }

  function emit(from, name, eventId, handler, text) {
    if (from !== token) return;
    const ids = listeners.get(name);
    if (ids === undefined || ids.get(eventId) !== handler) return;
    const callback = callbacks.get(handler);
    if (callback === undefined) return;
    if (callback.once) callbacks.delete(handler);
    callback.fn(JSON.parse(text));
  }

  function unregisterListener(event, eventId) {
    const ids = listeners.get(String(event));
    if (ids !== undefined) ids.delete(eventId);
  }

  const internals = { invoke, transformCallback };
  const hidden = { enumerable: false, writable: false, configurable: false };
  Object.defineProperty(internals, "__reply", { ...hidden, value: reply });
  Object.defineProperty(internals, "__emit", { ...hidden, value: emit });
  Object.freeze(internals);
  const define = (name, value) =>
    Object.defineProperty(window, name, { value, enumerable: false, writable: false, configurable: false });
  define("__VANTOLI_INTERNALS__", internals);
  define("__VANTOLI_EVENT_INTERNALS__", Object.freeze({ unregisterListener }));
  define("__VANTOLI_IN_SHELL__", true);
})();
)JS";

// Uses token, id, ok and value as names bound by the caller, so an answer travels as data and
// never as script source; on a page where the bridge script did not run, the call does nothing.
constexpr std::string_view kReply =
    "const b = window.__VANTOLI_INTERNALS__; if (b) b.__reply(token, id, ok, value);";

// The event counterpart: object is the JSON text that __emit parses only after the token, the
// event id and the handler all match.
constexpr std::string_view kEvent =
    "const b = window.__VANTOLI_INTERNALS__; if (b) b.__emit(token, event, eventId, handler, "
    "object);";

} // namespace

// Each returns a view of a constant with static storage, so the view stays valid for the whole run
// of the program.
std::string_view bridge_script() {
  return kBridge;
}
std::string_view reply_function_body() {
  return kReply;
}
std::string_view event_function_body() {
  return kEvent;
}

} // namespace vantoli::shell
