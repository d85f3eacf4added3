/*
 * Tests how a notification request becomes what is sent to a desktop notification server, and how
 * the server's answers are read back. server_traits derives traits from the server's name and
 * capability list. wire_notification uses those traits to choose whether to escape the body and
 * whether to put a "default" body-click action before the buttons. accepted_action later takes
 * only action keys that were offered, and close_reason_from_code maps close codes. Malformed
 * requests are refused before anything is sent.
 */
#include "shell/desktop/notification_rules.hpp"

#include <gtest/gtest.h>

namespace vantoli::shell::desktop {
namespace {

// The two trait sets differ only in their first field, whether the body is read as markup.
constexpr ServerTraits markup_server{true, true};
constexpr ServerTraits plain_server{false, true};

// Markup characters in both title and body, plus three buttons, let escaping and action order be
// checked on one request.
NotificationRequest answer_request() {
  NotificationRequest request;
  request.title = "Vantoli — <Tom & Jerry>";
  request.body = "Tu es toujours sur cette tâche ?\n<b>deux</b> & 'trois' \"quatre\"";
  request.buttons = {{"still_on", "Toujours dessus"}, {"pause", "Pause"}, {"complete", "Terminée"}};
  return request;
}

TEST(NotificationMarkup, EscapesEveryMarkupCharacter) {
  // Each of &, <, >, ' and " maps to its entity; other text, non-ASCII included, passes unchanged.
  EXPECT_EQ(escape_markup("a & b < c > d ' e \" f"), "a &amp; b &lt; c &gt; d &apos; e &quot; f");
  EXPECT_EQ(escape_markup("« Toujours dessus » : 20 minutes."),
            "« Toujours dessus » : 20 minutes.");
  EXPECT_EQ(escape_markup(""), "");
}

TEST(NotificationWire, EscapesTheBodyOnlyWhereTheServerReadsMarkup) {
  auto wire = wire_notification(answer_request(), markup_server);
  ASSERT_TRUE(wire);
  // The summary is never read as markup, so it goes as it is.
  EXPECT_EQ(wire->summary, "Vantoli — <Tom & Jerry>");
  // Only markup characters change; the newline and accented letters stay.
  EXPECT_EQ(wire->body, "Tu es toujours sur cette tâche ?\n&lt;b&gt;deux&lt;/b&gt; &amp; "
                        "&apos;trois&apos; &quot;quatre&quot;");

  auto plain = wire_notification(answer_request(), plain_server);
  ASSERT_TRUE(plain);
  // Without body markup the body is sent byte for byte.
  EXPECT_EQ(plain->body, answer_request().body);
}

TEST(NotificationWire, OffersTheBodyClickThenTheButtonsInOrder) {
  auto wire = wire_notification(answer_request(), markup_server);
  ASSERT_TRUE(wire);
  using Action = std::pair<std::string, std::string>;
  // The body click's action carries the title as its label: the server wants one, draws none.
  EXPECT_EQ(wire->actions, (std::vector<Action>{{"default", "Vantoli — <Tom & Jerry>"},
                                                {"still_on", "Toujours dessus"},
                                                {"pause", "Pause"},
                                                {"complete", "Terminée"}}));
  // Without keep, urgency is normal and the timeout is -1, the protocol's server default; no
  // icon_path leaves the icon empty.
  EXPECT_EQ(wire->urgency, Urgency::Normal);
  EXPECT_EQ(wire->expire_timeout_ms, -1);
  EXPECT_TRUE(wire->icon.empty());
}

TEST(NotificationWire, TheDefaultActionGoesOnlyWhereItIsTheBodyClick) {
  // What each server said on this machine (GetServerInformation, GetCapabilities).
  struct Case {
    const char* name;
    std::vector<std::string> capabilities;
    bool markup;
    bool default_action;
  };
  const Case cases[] = {
      {"Notification Daemon", {"actions", "body", "body-markup", "persistence"}, true, true},
      {"mako", {"actions", "body", "body-markup"}, true, true},
      // Draws every action as a button, the default one too.
      {"Xfce Notify Daemon", {"action-icons", "actions", "body", "body-markup"}, true, false},
      // Lists the default action in its menu beside the buttons.
      {"dunst", {"actions", "body", "body-hyperlinks", "body-markup"}, true, false},
      {"", {}, false, false},
      {"notification daemon", {"actions"}, false, false},
  };
  using Action = std::pair<std::string, std::string>;
  const std::vector<Action> buttons = {
      {"still_on", "Toujours dessus"}, {"pause", "Pause"}, {"complete", "Terminée"}};
  for (const auto& c : cases) {
    // Traits depend on the name as well as the capabilities: every server listing body-markup
    // reads markup, yet only some get the default action.
    const ServerTraits traits = server_traits(c.capabilities, c.name);
    EXPECT_EQ(traits.reads_body_markup, c.markup) << c.name;
    auto wire = wire_notification(answer_request(), traits);
    ASSERT_TRUE(wire) << c.name;
    auto expected = buttons;
    // When offered, the default action comes first, then the buttons in their given order.
    if (c.default_action) {
      expected.insert(expected.begin(), {"default", "Vantoli — <Tom & Jerry>"});
    }
    EXPECT_EQ(wire->actions, expected) << c.name;

    // A plain notification carries no action at all where the body click is not offered.
    auto plain = answer_request();
    plain.buttons.clear();
    auto plain_wire = wire_notification(plain, traits);
    ASSERT_TRUE(plain_wire) << c.name;
    // With no buttons the list holds just the default action, or nothing where it is not offered.
    EXPECT_EQ(plain_wire->actions.size(), c.default_action ? 1U : 0U) << c.name;
  }
}

TEST(NotificationWire, KeepMeansCriticalAndNeverExpires) {
  auto request = answer_request();
  // keep maps to critical urgency and timeout 0, which the protocol reads as never expiring.
  request.keep = true;
  request.icon_path = "/usr/share/vantoli/notification-icon.png";
  auto wire = wire_notification(request, markup_server);
  ASSERT_TRUE(wire);
  EXPECT_EQ(wire->urgency, Urgency::Critical);
  EXPECT_EQ(wire->expire_timeout_ms, 0);
  EXPECT_EQ(wire->icon, "/usr/share/vantoli/notification-icon.png");
}

TEST(NotificationWire, RefusesMalformedRequests) {
  // Applies one change to an otherwise valid request and reports whether it still converts, so
  // each check isolates one fault.
  auto with = [](auto change) {
    auto request = answer_request();
    change(request);
    return wire_notification(request, markup_server).has_value();
  };
  // Refused in turn: a repeated key, a button using the reserved "default" key, an empty key,
  // invalid UTF-8 in the title, a NUL in the body, and a relative or empty icon path.
  EXPECT_FALSE(with([](auto& r) { r.buttons.push_back({"pause", "Encore"}); }));
  EXPECT_FALSE(with([](auto& r) { r.buttons.push_back({"default", "Ouvrir"}); }));
  EXPECT_FALSE(with([](auto& r) { r.buttons.push_back({"", "Vide"}); }));
  EXPECT_FALSE(with([](auto& r) { r.title = "\xff\xfe"; }));
  EXPECT_FALSE(with([](auto& r) { r.body = std::string("a\0b", 3); }));
  EXPECT_FALSE(with([](auto& r) { r.icon_path = "relative.png"; }));
  EXPECT_FALSE(with([](auto& r) { r.icon_path = ""; }));
  // A request with no buttons at all is still valid.
  EXPECT_TRUE(with([](auto& r) { r.buttons.clear(); }));
}

TEST(NotificationAnswers, OnlyOfferedActionsAreTaken) {
  auto buttons = answer_request().buttons;
  struct Case {
    const char* key;
    bool accepted;
    std::optional<std::string> action;
  };
  const Case cases[] = {
      {"still_on", true, "still_on"},   {"pause", true, "pause"},
      {"complete", true, "complete"},   {"default", true, std::nullopt},
      {"dismiss", false, std::nullopt}, {"", false, std::nullopt},
      {"Pause", false, std::nullopt},   {"pause ", false, std::nullopt},
  };
  for (const auto& c : cases) {
    // The last argument says whether the default action was offered. A button key answers with
    // itself, while "default" is a body click whose action is nullopt. Keys must match exactly,
    // case and spaces included.
    auto action = accepted_action(c.key, buttons, true);
    ASSERT_EQ(action.has_value(), c.accepted) << c.key;
    if (action) {
      EXPECT_EQ(*action, c.action) << c.key;
    }
  }
  // Without buttons only the body click is an answer.
  EXPECT_TRUE(accepted_action("default", {}, true));
  EXPECT_FALSE(accepted_action("pause", {}, true));
  // A body click is taken only where the default action was offered.
  EXPECT_FALSE(accepted_action("default", buttons, false));
  auto pause = accepted_action("pause", buttons, false);
  ASSERT_TRUE(pause);
  EXPECT_EQ(*pause, std::optional<std::string>("pause"));
}

TEST(NotificationAnswers, CloseReasonsFollowTheProtocol) {
  // Codes 1 to 3 are the protocol's expired, dismissed and closed-by-call reasons; 4, 0 and the
  // 32-bit maximum all map to Undefined.
  EXPECT_EQ(close_reason_from_code(1), CloseReason::Expired);
  EXPECT_EQ(close_reason_from_code(2), CloseReason::DismissedByUser);
  EXPECT_EQ(close_reason_from_code(3), CloseReason::ClosedByProgram);
  EXPECT_EQ(close_reason_from_code(4), CloseReason::Undefined);
  EXPECT_EQ(close_reason_from_code(0), CloseReason::Undefined);
  EXPECT_EQ(close_reason_from_code(0xffffffffU), CloseReason::Undefined);
}

} // namespace
} // namespace vantoli::shell::desktop
