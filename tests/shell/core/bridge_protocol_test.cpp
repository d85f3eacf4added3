/*
 * Checks how text sent by the page's bridge script becomes a request: a token, an id, a command
 * and either JSON arguments or base64 bytes. A refusal always carries a cause, plus an addressee
 * when the token and id could be read, so the caller can still be answered. The same file covers
 * the argument parsers for listen, unlisten and announce, the listener registry, and the writers
 * that turn events and strings back into JSON text, including the pure-ASCII form.
 */
#include "shell/core/bridge_protocol.hpp"

#include "ports/event_emitter.hpp"

#include <gtest/gtest.h>

namespace vantoli::shell {
namespace {

using nlohmann::json;

// arguments is a variant: a json value when the message has "json", and Bytes when it has "bytes".
TEST(BridgeRequest, JsonArgumentsAreCarriedAsSent) {
  auto request = parse_bridge_request(
      R"({"token":"ab12","id":7,"cmd":"create_task","json":{"input":{"title":"Écrire"}}})");
  ASSERT_TRUE(request.has_value()) << request.error().cause;
  EXPECT_EQ(request->token, "ab12");
  EXPECT_EQ(request->id, 7u);
  EXPECT_EQ(request->command, "create_task");
  ASSERT_TRUE(std::holds_alternative<json>(request->arguments));
  EXPECT_EQ(std::get<json>(request->arguments)["input"]["title"], "Écrire");
}

// A missing "json" key becomes an empty object, but an explicit null stays null, so absent and
// null arguments can be told apart.
TEST(BridgeRequest, MissingArgumentsAreAnEmptyObjectAndOtherValuesStay) {
  auto none = parse_bridge_request(R"({"token":"t","id":1,"cmd":"get_snapshot"})");
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(std::get<json>(none->arguments), json::object());
  auto null_args = parse_bridge_request(R"({"token":"t","id":1,"cmd":"x","json":null})");
  ASSERT_TRUE(null_args.has_value());
  EXPECT_TRUE(std::get<json>(null_args->arguments).is_null());
}

TEST(BridgeRequest, BytesPayloadIsDecoded) {
  // An id of 2.0 is taken as the integer 2, while 1.5 is refused below. "AAH/" gives the sextets
  // 0, 0, 7, 63, which are the bytes 00 01 ff; "gA==" gives 32 then padding, which is the byte 80.
  auto request = parse_bridge_request(R"({"token":"t","id":2.0,"cmd":"x","bytes":"AAH/gA=="})");
  ASSERT_TRUE(request.has_value()) << request.error().cause;
  EXPECT_EQ(request->id, 2u);
  EXPECT_EQ(std::get<Bytes>(request->arguments), (Bytes{0x00, 0x01, 0xff, 0x80}));
}

// The caller is known once a string token and a non-negative integer id are read. After that, a
// missing or wrong cmd or bad bytes is still answered. When the text breaks off, the caller can
// only come from a start written exactly as the bridge script writes it. A duplicated token or id
// never moves the caller to a later value.
TEST(BridgeRequest, MalformedMessagesAreRefusedAndAnsweredWhenTheCallerIsKnown) {
  struct Case {
    const char* text;
    const char* token; // nullptr: no caller can be read
    std::uint64_t id;
  };
  const Case cases[] = {
      {"", nullptr, 0},
      {"not json", nullptr, 0},
      {"[]", nullptr, 0},
      {R"({"id":1,"cmd":"x"})", nullptr, 0},
      {R"({"token":"t","cmd":"x"})", nullptr, 0},
      {R"({"token":"t","id":-1,"cmd":"x"})", nullptr, 0},
      {R"({"token":"t","id":1.5,"cmd":"x"})", nullptr, 0},
      {R"({"token":"t","id":"1","cmd":"x"})", nullptr, 0},
      {R"({"token":1,"id":1,"cmd":"x"})", nullptr, 0},
      {R"({"token":"t","id":1})", "t", 1},
      {R"({"token":"t","id":1,"cmd":5})", "t", 1},
      {R"({"token":"t","id":3,"cmd":"x","bytes":"abc"})", "t", 3},
      {R"({"token":"t","id":4,"cmd":"x","bytes":12})", "t", 4},
      // Not JSON at all past the bridge script's own start: the caller is still known.
      {R"({"token":"ab12","id":42,"cmd":"x","json":{"a":})", "ab12", 42},
      {R"({"token":"ab12","id":42}x)", "ab12", 42},
      {R"({"token":"a\"b","id":42,)", nullptr, 0},
      {R"({"token":"ab","id":,)", nullptr, 0},
      // The start names the caller only as the bridge script writes it: a token of well-formed
      // UTF-8 without control bytes, an id without leading zeros.
      {"{\"token\":\"\xFF\",\"id\":42,", nullptr, 0},
      {"{\"token\":\"a\xC3\",\"id\":42,", nullptr, 0},
      {"{\"token\":\"\xED\xA0\x80\",\"id\":42,", nullptr, 0},
      {"{\"token\":\"a\x01"
       "b\",\"id\":42,",
       nullptr, 0},
      {"{\"token\":\"a\tb\",\"id\":42,", nullptr, 0},
      {"{\"token\":\"a\x7F\",\"id\":42,", nullptr, 0},
      {R"({"token":"","id":42,)", nullptr, 0},
      {R"({"token":"ab","id":042,)", nullptr, 0},
      {R"({"token":"ab","id":00,)", nullptr, 0},
      {R"({"token":"ab","id":0,)", "ab", 0},
      {R"({"token":"é😀","id":7,)", "é😀", 7},
      // A token or an id written twice: the object keeps the last, the caller is the first.
      {R"({"token":"t","id":5,"id":"x","cmd":"get_snapshot"})", "t", 5},
      {R"({"token":"t","id":5,"id":null})", "t", 5},
      {R"({"token":"t","id":5,"cmd":"get_snapshot","id":6})", "t", 5},
      {R"({"token":"t","id":5,"cmd":"get_snapshot","token":"u"})", "t", 5},
      {R"({"token":"t","id":5,"cmd":"get_snapshot","token":7})", "t", 5},
      // A token that reads well as JSON but holds a control character.
      {R"({"token":"a\u0001","id":5,"cmd":"get_snapshot"})", nullptr, 0},
      {R"({"token":"t","id":5,"cmd":"get_snapshot","token":"a\u0000"})", "t", 5},
  };
  for (const auto& c : cases) {
    auto request = parse_bridge_request(c.text);
    ASSERT_FALSE(request.has_value()) << c.text;
    // Every refusal shares this prefix, whichever check failed.
    EXPECT_TRUE(request.error().cause.starts_with("malformed bridge message: ")) << c.text;
    if (c.token == nullptr) {
      // Without an addressee no answer can be sent, so a wrong guess here would reply to the wrong
      // caller.
      EXPECT_FALSE(request.error().addressee.has_value()) << c.text;
    } else {
      ASSERT_TRUE(request.error().addressee.has_value()) << c.text;
      EXPECT_EQ(request.error().addressee->token, c.token) << c.text;
      EXPECT_EQ(request.error().addressee->id, c.id) << c.text;
    }
  }
}

// A repeat is accepted when it carries the same value, so only a conflicting repeat is malformed.
TEST(BridgeRequest, TheSameValueWrittenTwiceIsOneCaller) {
  auto request =
      parse_bridge_request(R"({"token":"t","id":5,"cmd":"get_snapshot","id":5,"token":"t"})");
  ASSERT_TRUE(request.has_value()) << request.error().cause;
  EXPECT_EQ(request->id, 5u);
}

TEST(BridgeRequest, LoneSurrogatesAreReadAsReplacementCharacters) {
  struct Case {
    const char* written; // as JSON.stringify writes the title
    const char* read;
  };
  const Case cases[] = {
      {R"(a\ud800b)", "a\uFFFDb"},
      {R"(a\udc00b)", "a\uFFFDb"},
      {R"(\uDBFF)", "\uFFFD"},
      {R"(\ud800\ud800\udc00)", "\uFFFD\U00010000"},
      {R"(\udc00\ud800)", "\uFFFD\uFFFD"},
      {R"(\ud83d\ude00)", "\U0001F600"},
      // An escaped backslash followed by "ud800" is plain text.
      {R"(\\ud800)", R"(\ud800)"},
      {R"(\\\ud800)", "\\\uFFFD"},
      {R"(\u00e9\n)", "é\n"},
  };
  for (const auto& c : cases) {
    // Puts the written text inside the string value of "json", so the parser sees it exactly as
    // JSON.stringify would send it.
    std::string text = std::string(R"({"token":"t","id":1,"cmd":"x","json":")") + c.written + "\"}";
    auto request = parse_bridge_request(text);
    ASSERT_TRUE(request.has_value()) << c.written << ": " << request.error().cause;
    EXPECT_EQ(std::get<json>(request->arguments), c.read) << c.written;
  }
}

// Input must come in whole groups of four, with padding only at the very end and no whitespace. As
// a worked case, "+/+/" is the sextets 62, 63, 62, 63, which are the bytes fb ff bf.
TEST(Base64, DecodesPaddingAndRefusesStrayCharacters) {
  EXPECT_EQ(decode_base64("").value(), Bytes{});
  EXPECT_EQ(decode_base64("YQ==").value(), (Bytes{'a'}));
  EXPECT_EQ(decode_base64("YWI=").value(), (Bytes{'a', 'b'}));
  EXPECT_EQ(decode_base64("YWJj").value(), (Bytes{'a', 'b', 'c'}));
  EXPECT_EQ(decode_base64("+/+/").value(), (Bytes{0xfb, 0xff, 0xbf}));
  for (const char* bad : {"Y", "YQ=", "Y===", "YQ==YQ==", "YQ=a", "Y!==", "YW J"}) {
    EXPECT_FALSE(decode_base64(bad).has_value()) << bad;
  }
}

// The handler must be a non-negative integer and the event name must pass valid_event_name, which
// refuses "a b" and "". Bytes or an array in place of an object is refused.
TEST(ListenArgs, EventNameAndHandlerAreRequired) {
  auto ok = parse_listen_args(
      json{{"event", "vantoli:changed"}, {"target", {{"kind", "Any"}}}, {"handler", 3}});
  ASSERT_TRUE(ok.has_value()) << ok.error();
  EXPECT_EQ(ok->event, "vantoli:changed");
  EXPECT_EQ(ok->handler, 3u);

  EXPECT_FALSE(parse_listen_args(json{{"handler", 3}}).has_value());
  EXPECT_FALSE(parse_listen_args(json{{"event", "vantoli:changed"}}).has_value());
  EXPECT_FALSE(parse_listen_args(json{{"event", "a b"}, {"handler", 3}}).has_value());
  EXPECT_FALSE(parse_listen_args(json{{"event", ""}, {"handler", 3}}).has_value());
  EXPECT_FALSE(parse_listen_args(json{{"event", "x"}, {"handler", -3}}).has_value());
  EXPECT_FALSE(parse_listen_args(json::array()).has_value());
  EXPECT_FALSE(parse_listen_args(Bytes{1, 2}).has_value());
}

// eventId must be a JSON number; the string "12" is refused.
TEST(UnlistenArgs, EventNameAndEventIdAreRequired) {
  auto ok = parse_unlisten_args(json{{"event", "vantoli:reminder"}, {"eventId", 12}});
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->event_id, 12u);
  EXPECT_FALSE(parse_unlisten_args(json{{"event", "vantoli:reminder"}}).has_value());
  EXPECT_FALSE(parse_unlisten_args(json{{"eventId", 12}}).has_value());
  EXPECT_FALSE(parse_unlisten_args(json{{"event", "x"}, {"eventId", "12"}}).has_value());
}

// Only a non-empty string under "text" is accepted.
TEST(AnnounceArgs, OnlyATextThatSaysSomething) {
  auto ok = parse_announce_args(json{{"text", "Tâche ajoutée."}});
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, "Tâche ajoutée.");
  for (const json& refused :
       {json{{"text", ""}}, json{{"text", 3}}, json::object(), json::array()}) {
    EXPECT_FALSE(parse_announce_args(refused).has_value()) << refused.dump();
  }
  EXPECT_FALSE(parse_announce_args(Bytes{1, 2}).has_value());
}

// Ids come from a counter that clear does not reset, so an id given after clear is larger than any
// given before. remove succeeds only with the event name the id was added under, and only once.
TEST(ListenerRegistry, IdsAreNeverReusedAndRemovalIsPerEvent) {
  ListenerRegistry registry;
  auto a = registry.add("vantoli:changed", 1, "t1");
  auto b = registry.add("vantoli:changed", 2, "t1");
  auto c = registry.add("vantoli:reminder", 3, "t1");
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_EQ(registry.listeners_of("vantoli:changed").size(), 2u);

  EXPECT_FALSE(registry.remove("vantoli:reminder", a)); // another event's id
  EXPECT_TRUE(registry.remove("vantoli:changed", a));
  EXPECT_FALSE(registry.remove("vantoli:changed", a));
  auto left = registry.listeners_of("vantoli:changed");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].handler, 2u);

  registry.clear();
  EXPECT_TRUE(registry.listeners_of("vantoli:changed").empty());
  auto d = registry.add("vantoli:changed", 1, "t2");
  EXPECT_GT(d, c);
}

// Keys come in the order event, id, payload. The payload is written as JSON, null included, and
// non-ASCII text is kept as UTF-8.
TEST(EventObject, CarriesNameIdAndParsedPayload) {
  EXPECT_EQ(event_object_json("vantoli:changed", 4, json()),
            R"({"event":"vantoli:changed","id":4,"payload":null})");
  EXPECT_EQ(event_object_json("vantoli:native-answer", 9, json("Réponse « ok »")),
            R"({"event":"vantoli:native-answer","id":9,"payload":"Réponse « ok »"})");
}

// The default nlohmann::json dump throws on invalid UTF-8; json_string must return text for it all
// the same.
TEST(JsonString, QuotesAndEscapes) {
  EXPECT_EQ(json_string("Command x not found"), R"("Command x not found")");
  EXPECT_EQ(json_string("a\"b\\c\n"), R"("a\"b\\c\n")");
  // Invalid UTF-8 never breaks the answer.
  EXPECT_NO_THROW(json_string(std::string("\xff\xfe")));
}

} // namespace
} // namespace vantoli::shell

namespace vantoli::shell {
namespace {

TEST(AsciiJson, EveryOtherCharacterBecomesItsEscape) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {R"({"title":"Lire","n":[1,2]})", R"({"title":"Lire","n":[1,2]})"},
      {"\"\xc3\x89"
       "crire l\xe2\x80\x99"
       "article\"",
       R"("\u00c9crire l\u2019article")"},
      {"\"\xc2\xab\xc2\xa0ok\xc2\xa0\xc2\xbb\"", R"("\u00ab\u00a0ok\u00a0\u00bb")"},
      {"\"\xf0\x9f\x98\x80\"", R"("\ud83d\ude00")"},
      // Not UTF-8: a stray byte, a cut sequence, an overlong form, an encoded surrogate.
      {"\"a\xff"
       "b\"",
       R"("a\ufffdb")"},
      {"\"\xe2\x80\"", R"("\ufffd\ufffd")"},
      {"\"\xc0\x80\"", R"("\ufffd\ufffd")"},
      {"\"\xed\xa0\x80\"", R"("\ufffd\ufffd\ufffd")"},
      {std::string("\"a\0b\"", 5), R"("a\u0000b")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ascii_json(c.in), c.out) << c.in;
  }
}

// The round trip must give bytes below 0x80 only and parse back to the very same value.
TEST(AsciiJson, KeepsTheValue) {
  const json value = {{"title", "Préparer « la réunion » — ça presse"},
                      {"note", "Où j\u2019en étais 🙂"},
                      {"steps", {"Écrire", "Relire"}}};
  const std::string text = value.dump();
  const std::string ascii = ascii_json(text);
  for (const unsigned char c : ascii) {
    ASSERT_LT(c, 0x80);
  }
  EXPECT_EQ(json::parse(ascii), value);
}

// Allowed are ASCII letters, digits, ':', '-', '/' and '_'; anything else, and the empty name, is
// refused.
TEST(EventName, LettersDigitsAndFourPunctuationMarks) {
  for (const char* good : {"vantoli:changed", "vantoli:tray-unavailable", "a/b_c", "X9", "-"}) {
    EXPECT_TRUE(valid_event_name(good)) << good;
  }
  for (const char* bad : {"", "a b", "vantoli.changed", "é", "a|b", "a\nb", "a*"}) {
    EXPECT_FALSE(valid_event_name(bad)) << bad;
  }
}

} // namespace
} // namespace vantoli::shell
