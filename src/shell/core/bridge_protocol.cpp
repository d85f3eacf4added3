/*
 * Turns the text a page posts into a checked call, and values going back into JSON text. A message
 * is parsed strictly first, then once more with lone surrogate escapes mended. When the object
 * cannot name a caller, the raw prefix the bridge script writes is read instead, so the rejection
 * still reaches the right pending call. Each command's arguments are read by a small parser
 * sharing the event-name and id checks. ListenerRegistry keeps one view's listeners by event name,
 * and ascii_json rewrites outgoing JSON as pure ASCII.
 */
#include "shell/core/bridge_protocol.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "ports/event_emitter.hpp"

namespace vantoli::shell {

namespace {

using nlohmann::json;

// Invalid UTF-8 in a string is written as U+FFFD instead of making dump throw.
constexpr auto kDump = json::error_handler_t::replace;

// Accepts any JSON number holding a non-negative whole value; what names the field in the error,
// e.g. "handler must be a non-negative integer".
std::expected<std::uint64_t, std::string> read_id(const json& value, const char* what) {
  if (value.is_number_unsigned()) {
    return value.get<std::uint64_t>();
  }
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  if (value.is_number_float()) {
    // Numbers from script are doubles; a whole, safe value is an id as well.
    double d = value.get<double>();
    // 9007199254740991 is 2^53 − 1, the largest integer a double holds exactly; the round trip
    // through uint64 rejects fractions, so 3.0 passes and 3.5 fails.
    if (d >= 0 && d <= 9007199254740991.0 && d == static_cast<double>(std::uint64_t(d))) {
      return static_cast<std::uint64_t>(d);
    }
  }
  return std::unexpected(std::string(what) + " must be a non-negative integer");
}

// Null both for bytes and for any JSON value that is not an object, so every argument parser
// rejects them alike.
const json* object_of(const std::variant<json, Bytes>& arguments) {
  const json* args = std::get_if<json>(&arguments);
  return args != nullptr && args->is_object() ? args : nullptr;
}

std::expected<std::string, std::string> read_event_name(const json& args) {
  auto it = args.find("event");
  if (it == args.end() || !it->is_string()) {
    return std::unexpected("missing event name");
  }
  auto name = it->get<std::string>();
  if (!valid_event_name(name)) {
    return std::unexpected("invalid event name " + json_string(name) +
                           ": only letters, digits and the characters -, /, : and _ are allowed");
  }
  return name;
}

} // namespace

std::string replace_lone_surrogates(std::string_view text) {
  auto hex4 = [&](std::size_t at) -> int {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') {
      return -1;
    }
    int value = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
      char c = text[i];
      int digit = (c >= '0' && c <= '9')   ? c - '0'
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                           : -1;
      if (digit < 0) {
        return -1;
      }
      value = value * 16 + digit;
    }
    return value;
  };
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // A backslash as the very last character has nothing after it and is copied unchanged.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i++];
      continue;
    }
    // Outside strings a valid message has no backslash; inside, each escape is read whole.
    int unit = hex4(i);
    if (unit >= 0xd800 && unit <= 0xdbff) {
      int next = hex4(i + 6);
      if (next >= 0xdc00 && next <= 0xdfff) {
        out.append(text.substr(i, 12));
        i += 12;
        continue;
      }
      out += "\\ufffd";
      i += 6;
      continue;
    }
    if (unit >= 0xdc00 && unit <= 0xdfff) {
      out += "\\ufffd";
      i += 6;
      continue;
    }
    // Reached when hex4 gave -1 or a code unit outside the surrogates; copying two characters
    // keeps the scan aligned, and the four hex digits are then copied as plain text.
    out.append(text.substr(i, 2));
    i += 2;
  }
  return out;
}

namespace {

std::pair<std::uint32_t, std::size_t> decode_utf8(std::string_view text, std::size_t at);

// A token is answered through the page's script as a string: well-formed UTF-8 without
// control characters, like every other string that reaches it.
bool valid_token(std::string_view token) {
  if (token.empty()) {
    return false;
  }
  for (std::size_t at = 0; at < token.size();) {
    const auto byte = static_cast<unsigned char>(token[at]);
    // ASCII control characters and DEL fail here; a multibyte sequence is judged by decode_utf8,
    // which refuses overlong forms, surrogates and code points past U+10FFFF.
    if (byte < 0x20 || byte == 0x7F) {
      return false;
    }
    if (byte < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = decode_utf8(token, at).second;
    if (length == 0) {
      return false;
    }
    at += length;
  }
  return true;
}

// The start of every message the bridge script writes: {"token":"…","id":N, with the id as
// JSON writes a number (no leading zero).
std::optional<BridgeAddressee> addressee_from_prefix(std::string_view text) {
  constexpr std::string_view kToken = R"({"token":")";
  constexpr std::string_view kId = R"(","id":)";
  if (!text.starts_with(kToken)) {
    return std::nullopt;
  }
  text.remove_prefix(kToken.size());
  // A token containing a backslash is refused rather than unescaped, so the prefix only names a
  // token that appears literally in the text.
  auto end = text.find('"');
  if (end == std::string_view::npos || text.substr(0, end).find('\\') != std::string_view::npos ||
      !valid_token(text.substr(0, end))) {
    return std::nullopt;
  }
  BridgeAddressee addressee{std::string(text.substr(0, end)), 0};
  text.remove_prefix(end);
  if (!text.starts_with(kId)) {
    return std::nullopt;
  }
  text.remove_prefix(kId.size());
  std::size_t digits = 0;
  // At most 16 digits are read, which keeps the value below 10^16 and far from overflowing 64
  // bits; a longer number leaves a digit next and fails the check below.
  while (digits < text.size() && digits < 16 && text[digits] >= '0' && text[digits] <= '9') {
    addressee.id = addressee.id * 10 + static_cast<std::uint64_t>(text[digits] - '0');
    ++digits;
  }
  // The digits must be followed by a comma or a closing brace and may start with 0 only when 0 is
  // the whole number: "7," passes, while "07," and a "7" ending the text fail.
  if (digits == 0 || digits == text.size() || (text[digits] != ',' && text[digits] != '}') ||
      (digits > 1 && text[0] == '0')) {
    return std::nullopt;
  }
  return addressee;
}

// Every cause gets the same prefix, e.g. "malformed bridge message: not JSON".
std::unexpected<BridgeRefusal> refuse(std::string cause,
                                      std::optional<BridgeAddressee> addressee = std::nullopt) {
  return std::unexpected(BridgeRefusal{"malformed bridge message: " + cause, std::move(addressee)});
}

} // namespace

std::expected<BridgeRequest, BridgeRefusal> parse_bridge_request(std::string_view text) {
  // The non-throwing parse: a failure yields a discarded value instead of an exception.
  json message = json::parse(text, nullptr, false);
  if (message.is_discarded()) {
    // Only a message the strict reading refuses is copied to mend its lone surrogates.
    message = json::parse(replace_lone_surrogates(text), nullptr, false);
  }
  if (message.is_discarded() || !message.is_object()) {
    return refuse(message.is_discarded() ? "not JSON" : "not an object",
                  addressee_from_prefix(text));
  }
  BridgeRequest request;
  auto token = message.find("token");
  auto id = message.find("id");
  // A message whose caller cannot be read from its object is still answered when the bridge
  // script's own start names it (an id written twice, say, keeps the last).
  if (token == message.end() || !token->is_string() || id == message.end()) {
    return refuse("no token or id", addressee_from_prefix(text));
  }
  auto read = read_id(*id, "id");
  if (!read) {
    return refuse(read.error(), addressee_from_prefix(text));
  }
  request.token = token->get<std::string>();
  request.id = *read;
  if (!valid_token(request.token)) {
    return refuse("invalid token", addressee_from_prefix(text));
  }
  // The parsed object keeps the last of repeated keys while the prefix shows the first, so any
  // disagreement between them is refused and answered to the caller the prefix names.
  if (auto first = addressee_from_prefix(text);
      first && (first->token != request.token || first->id != request.id)) {
    return refuse("token or id written twice", std::move(first));
  }
  // From here on the object itself names a valid caller, so every further refusal is addressed to
  // it.
  BridgeAddressee addressee{request.token, request.id};
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) {
    return refuse("cmd must be a string", std::move(addressee));
  }
  request.command = cmd->get<std::string>();
  // bytes takes precedence when both bytes and json are present; with neither, the command
  // receives an empty object.
  if (auto bytes = message.find("bytes"); bytes != message.end()) {
    if (!bytes->is_string()) {
      return refuse("bytes must be a string", std::move(addressee));
    }
    auto decoded = decode_base64(bytes->get_ref<const std::string&>());
    if (!decoded) {
      return refuse(decoded.error(), std::move(addressee));
    }
    request.arguments = std::move(*decoded);
  } else if (auto args = message.find("json"); args != message.end()) {
    // Any JSON value is accepted here; each command's own parser checks its shape.
    request.arguments = std::move(*args);
  } else {
    request.arguments = json::object();
  }
  return request;
}

// Strict standard base64: the length is a multiple of four, and padding may only end the last
// group, at its third or fourth place. "QQ==" decodes to the single byte 0x41, "QUI=" to two bytes
// and "QUJD" to three.
std::expected<Bytes, std::string> decode_base64(std::string_view text) {
  // Built at compile time; -1 marks every byte outside the alphabet, so a stray character or an
  // '=' out of place is refused by the lookup.
  static constexpr auto kTable = [] {
    std::array<int, 256> table{};
    table.fill(-1);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
      table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    return table;
  }();
  if (text.size() % 4 != 0) {
    return std::unexpected("malformed bytes payload");
  }
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++padding;
        continue;
      }
      // A data character after a padding one, as in "QQ=A", is refused.
      if (padding > 0) {
        return std::unexpected("malformed bytes payload");
      }
      v[k] = kTable[static_cast<unsigned char>(c)];
      if (v[k] < 0) {
        return std::unexpected("malformed bytes payload");
      }
    }
    // Padded places contribute zero bits; one padding character keeps two bytes of the group, two
    // keep one.
    std::uint32_t triple = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<std::uint8_t>(triple >> 16));
    if (padding < 2) {
      out.push_back(static_cast<std::uint8_t>(triple >> 8));
    }
    if (padding < 1) {
      out.push_back(static_cast<std::uint8_t>(triple));
    }
  }
  return out;
}

// Expects {event, handler}; the handler is the page's callback id and follows the same integer
// rules as the message id.
std::expected<ListenArgs, std::string>
parse_listen_args(const std::variant<json, Bytes>& arguments) {
  const json* args = object_of(arguments);
  if (args == nullptr) {
    return std::unexpected("listen expects an object with event, target and handler");
  }
  auto event = read_event_name(*args);
  if (!event) {
    return std::unexpected(event.error());
  }
  auto handler = args->find("handler");
  if (handler == args->end()) {
    return std::unexpected("missing handler");
  }
  auto id = read_id(*handler, "handler");
  if (!id) {
    return std::unexpected(id.error());
  }
  return ListenArgs{std::move(*event), *id};
}

// eventId is the id that ListenerRegistry::add returned for the matching listen call.
std::expected<UnlistenArgs, std::string>
parse_unlisten_args(const std::variant<json, Bytes>& arguments) {
  const json* args = object_of(arguments);
  if (args == nullptr) {
    return std::unexpected("unlisten expects an object with event and eventId");
  }
  auto event = read_event_name(*args);
  if (!event) {
    return std::unexpected(event.error());
  }
  auto event_id = args->find("eventId");
  if (event_id == args->end()) {
    return std::unexpected("missing eventId");
  }
  auto id = read_id(*event_id, "eventId");
  if (!id) {
    return std::unexpected(id.error());
  }
  return UnlistenArgs{std::move(*event), *id};
}

std::expected<std::string, std::string>
parse_announce_args(const std::variant<json, Bytes>& arguments) {
  const json* args = object_of(arguments);
  if (args == nullptr) {
    return std::unexpected("announce expects an object with text");
  }
  auto text = args->find("text");
  // An empty text is refused just like a missing or non-string one.
  if (text == args->end() || !text->is_string() || text->get_ref<const std::string&>().empty()) {
    return std::unexpected("announce expects a text");
  }
  return text->get<std::string>();
}

// Ids come from one counter shared by all events and starting at 1, which clear() leaves
// untouched, so an id stays unique across the whole registry.
std::uint64_t ListenerRegistry::add(const std::string& event, std::uint64_t handler,
                                    std::string token) {
  std::uint64_t id = next_id_++;
  listeners_[event].push_back(Listener{id, handler, std::move(token)});
  return id;
}

// False when the event, or the id under it, is unknown; an event left without listeners is erased
// so no empty lists pile up in the map.
bool ListenerRegistry::remove(const std::string& event, std::uint64_t event_id) {
  auto it = listeners_.find(event);
  if (it == listeners_.end()) {
    return false;
  }
  auto& list = it->second;
  auto found = std::find_if(list.begin(), list.end(),
                            [&](const Listener& l) { return l.event_id == event_id; });
  if (found == list.end()) {
    return false;
  }
  list.erase(found);
  if (list.empty()) {
    listeners_.erase(it);
  }
  return true;
}

// Returned by value, so the caller's list is unaffected by later add or remove calls.
std::vector<ListenerRegistry::Listener>
ListenerRegistry::listeners_of(const std::string& event) const {
  auto it = listeners_.find(event);
  return it == listeners_.end() ? std::vector<Listener>{} : it->second;
}

// The payload is embedded as a JSON value rather than as text; invalid UTF-8 inside it becomes
// U+FFFD.
std::string event_object_json(std::string_view event, std::uint64_t event_id, const json& payload) {
  json object = json::object();
  object["event"] = std::string(event);
  object["id"] = event_id;
  object["payload"] = payload;
  return object.dump(-1, ' ', false, kDump);
}

// Quotes and escapes the text as a JSON string literal, e.g. a"b becomes "a\"b".
std::string json_string(std::string_view text) {
  return json(std::string(text)).dump(-1, ' ', false, kDump);
}

namespace {

void put_escape(std::string& out, std::uint32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char escape[6] = {'\\',
                          'u',
                          kHex[(unit >> 12) & 0xF],
                          kHex[(unit >> 8) & 0xF],
                          kHex[(unit >> 4) & 0xF],
                          kHex[unit & 0xF]};
  out.append(escape, sizeof escape);
}

// The code point of the UTF-8 sequence at `at`, and its length; 0 when it is not well formed.
std::pair<std::uint32_t, std::size_t> decode_utf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  std::uint32_t point = 0;
  std::uint32_t least = 0;
  // Lead bytes C0, C1 and F5 to FF are refused outright; least is the smallest code point each
  // length may encode, which catches overlong forms such as E0 80 80.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, point = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, point = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, point = lead & 0x07, least = 0x10000;
  } else {
    return {0, 0};
  }
  if (at + length > text.size()) {
    return {0, 0};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      return {0, 0};
    }
    point = (point << 6) | (byte(at + i) & 0x3F);
  }
  // Surrogate code points are not valid UTF-8: ED A0 80 decodes to U+D800 and is refused.
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    return {0, 0};
  }
  return {point, length};
}

} // namespace

std::string ascii_json(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  std::size_t at = 0;
  while (at < text.size()) {
    // Runs of ASCII go across in one copy.
    std::size_t run = at;
    // A NUL also ends the run, so it gets escaped and the result never holds a zero byte.
    while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80 && text[run] != '\0') {
      ++run;
    }
    out.append(text.substr(at, run - at));
    at = run;
    if (at == text.size()) {
      break;
    }
    if (text[at] == '\0') {
      put_escape(out, 0);
      ++at;
      continue;
    }
    const auto [point, length] = decode_utf8(text, at);
    if (length == 0) {
      // Only the bad lead byte is skipped and decoding resumes at the next one, so a broken
      // three-byte sequence can yield up to three U+FFFD escapes.
      put_escape(out, 0xFFFD);
      ++at;
      continue;
    }
    if (point > 0xFFFF) {
      put_escape(out, 0xD800 + ((point - 0x10000) >> 10));
      put_escape(out, 0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      put_escape(out, point);
    }
    at += length;
  }
  return out;
}

} // namespace vantoli::shell
