#pragma once

// The messages between the page's bridge script and the shell. A call arrives as a JSON
// text {"token", "id", "cmd", "json" | "bytes"}; answers and events go back to the page as
// data, never as script source.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "ports/command_call.hpp"

namespace vantoli::shell {

struct BridgeRequest {
  // Random per page load: answers for an earlier page are ignored by the new one.
  std::string token;
  std::uint64_t id = 0;
  std::string command;
  std::variant<nlohmann::json, Bytes> arguments;
};

// The caller of a message that could not be read, when its token and id still can be: that
// call is answered with a rejection.
struct BridgeAddressee {
  std::string token;
  std::uint64_t id = 0;
};

struct BridgeRefusal {
  std::string cause;
  std::optional<BridgeAddressee> addressee;
};

// A lone UTF-16 surrogate escape in a string (JSON.stringify writes one for a broken pair)
// is read as U+FFFD, as the web view does for every other string it hands over.
std::expected<BridgeRequest, BridgeRefusal> parse_bridge_request(std::string_view text);

// The text with every lone surrogate escape replaced by the escape of U+FFFD.
std::string replace_lone_surrogates(std::string_view text);

std::expected<Bytes, std::string> decode_base64(std::string_view text);

struct ListenArgs {
  std::string event;
  std::uint64_t handler = 0;
};
struct UnlistenArgs {
  std::string event;
  std::uint64_t event_id = 0;
};

std::expected<ListenArgs, std::string>
parse_listen_args(const std::variant<nlohmann::json, Bytes>& arguments);
std::expected<UnlistenArgs, std::string>
parse_unlisten_args(const std::variant<nlohmann::json, Bytes>& arguments);
// The text a page asks the screen reader to say: { text: "…" }, not empty.
std::expected<std::string, std::string>
parse_announce_args(const std::variant<nlohmann::json, Bytes>& arguments);

// The listeners of one web view.
class ListenerRegistry {
public:
  struct Listener {
    std::uint64_t event_id = 0;
    std::uint64_t handler = 0;
    std::string token;
  };

  // Returns the new listener's event id (never reused in this registry).
  std::uint64_t add(const std::string& event, std::uint64_t handler, std::string token);
  bool remove(const std::string& event, std::uint64_t event_id);
  std::vector<Listener> listeners_of(const std::string& event) const;
  // A new page starts with no listeners.
  void clear() { listeners_.clear(); }

private:
  std::uint64_t next_id_ = 1;
  std::map<std::string, std::vector<Listener>, std::less<>> listeners_;
};

// {"event": name, "id": event id, "payload": payload} as JSON text.
std::string event_object_json(std::string_view event, std::uint64_t event_id,
                              const nlohmann::json& payload);

// A message as the JSON string a rejection carries.
std::string json_string(std::string_view text);

// The same JSON value written in ASCII only: every other character as its \u escape (a pair
// for those past U+FFFF), a byte that is not UTF-8 as U+FFFD, and a NUL byte (only ever valid
// inside a string, escaped) as \u0000, so that the text is one C string. The web view keeps such a
// text in one byte per character from the hand-over to JSON.parse; any other character makes it
// widen the whole text to two bytes and convert it on the way, which costs more than the
// escapes for the few accented letters of a snapshot.
std::string ascii_json(std::string_view text);

} // namespace vantoli::shell
