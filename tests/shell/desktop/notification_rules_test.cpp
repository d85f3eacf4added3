#include "shell/desktop/notification_rules.hpp"

#include <gtest/gtest.h>

namespace vantoli::shell::desktop {
namespace {

NotificationRequest answer_request() {
  NotificationRequest request;
  request.title = "Vantoli — <Tom & Jerry>";
  request.body = "Tu es toujours sur cette tâche ?\n<b>deux</b> & 'trois' \"quatre\"";
  request.buttons = {{"still_on", "Toujours dessus"}, {"pause", "Pause"}, {"complete", "Terminée"}};
  return request;
}

TEST(NotificationMarkup, EscapesEveryMarkupCharacter) {
  EXPECT_EQ(escape_markup("a & b < c > d ' e \" f"), "a &amp; b &lt; c &gt; d &apos; e &quot; f");
  EXPECT_EQ(escape_markup("« Toujours dessus » : 20 minutes."),
            "« Toujours dessus » : 20 minutes.");
  EXPECT_EQ(escape_markup(""), "");
}

TEST(NotificationWire, EscapesTheBodyOnlyWhereTheServerReadsMarkup) {
  auto wire = wire_notification(answer_request(), true);
  ASSERT_TRUE(wire);
  // The summary is never read as markup, so it goes as it is.
  EXPECT_EQ(wire->summary, "Vantoli — <Tom & Jerry>");
  EXPECT_EQ(wire->body, "Tu es toujours sur cette tâche ?\n&lt;b&gt;deux&lt;/b&gt; &amp; "
                        "&apos;trois&apos; &quot;quatre&quot;");

  auto plain = wire_notification(answer_request(), false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->body, answer_request().body);
}

TEST(NotificationWire, OffersTheBodyClickThenTheButtonsInOrder) {
  auto wire = wire_notification(answer_request(), true);
  ASSERT_TRUE(wire);
  using Action = std::pair<std::string, std::string>;
  // The body click's action carries the title as its label: servers want one, none draws it.
  EXPECT_EQ(wire->actions, (std::vector<Action>{{"default", "Vantoli — <Tom & Jerry>"},
                                                {"still_on", "Toujours dessus"},
                                                {"pause", "Pause"},
                                                {"complete", "Terminée"}}));
  EXPECT_EQ(wire->urgency, Urgency::Normal);
  EXPECT_EQ(wire->expire_timeout_ms, -1);
  EXPECT_TRUE(wire->icon.empty());
}

TEST(NotificationWire, KeepMeansCriticalAndNeverExpires) {
  auto request = answer_request();
  request.keep = true;
  request.icon_path = "/usr/share/vantoli/notification-icon.png";
  auto wire = wire_notification(request, true);
  ASSERT_TRUE(wire);
  EXPECT_EQ(wire->urgency, Urgency::Critical);
  EXPECT_EQ(wire->expire_timeout_ms, 0);
  EXPECT_EQ(wire->icon, "/usr/share/vantoli/notification-icon.png");
}

TEST(NotificationWire, RefusesMalformedRequests) {
  auto with = [](auto change) {
    auto request = answer_request();
    change(request);
    return wire_notification(request, true).has_value();
  };
  EXPECT_FALSE(with([](auto& r) { r.buttons.push_back({"pause", "Encore"}); }));
  EXPECT_FALSE(with([](auto& r) { r.buttons.push_back({"default", "Ouvrir"}); }));
  EXPECT_FALSE(with([](auto& r) { r.buttons.push_back({"", "Vide"}); }));
  EXPECT_FALSE(with([](auto& r) { r.title = "\xff\xfe"; }));
  EXPECT_FALSE(with([](auto& r) { r.body = std::string("a\0b", 3); }));
  EXPECT_FALSE(with([](auto& r) { r.icon_path = "relative.png"; }));
  EXPECT_FALSE(with([](auto& r) { r.icon_path = ""; }));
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
    auto action = accepted_action(c.key, buttons);
    ASSERT_EQ(action.has_value(), c.accepted) << c.key;
    if (action) {
      EXPECT_EQ(*action, c.action) << c.key;
    }
  }
  // Without buttons only the body click is an answer.
  EXPECT_TRUE(accepted_action("default", {}));
  EXPECT_FALSE(accepted_action("pause", {}));
}

TEST(NotificationAnswers, CloseReasonsFollowTheProtocol) {
  EXPECT_EQ(close_reason_from_code(1), CloseReason::Expired);
  EXPECT_EQ(close_reason_from_code(2), CloseReason::DismissedByUser);
  EXPECT_EQ(close_reason_from_code(3), CloseReason::ClosedByProgram);
  EXPECT_EQ(close_reason_from_code(4), CloseReason::Undefined);
  EXPECT_EQ(close_reason_from_code(0), CloseReason::Undefined);
  EXPECT_EQ(close_reason_from_code(0xffffffffU), CloseReason::Undefined);
}

} // namespace
} // namespace vantoli::shell::desktop
