/*
 * Tests the text record of posted notification ids. Formatting and parsing must round-trip.
 * Parsing must refuse anything but a "bus" line, a "server" line, then "id" lines. Stored ids are
 * handed back for withdrawal only when both bus and server match the record.
 */
#include "shell/desktop/notification_record.hpp"

#include <gtest/gtest.h>

namespace vantoli::shell::desktop {
namespace {

// One record holding two ids, shared by all three tests.
const NotificationRecord two{"4c6e2ff1a2b3", ":1.42", {7, 12}};

TEST(NotificationRecord, ReadsBackWhatItWrites) {
  auto text = format_notification_record(two);
  // Every line, the last included, ends in a newline, and each id gets its own line in stored
  // order.
  EXPECT_EQ(text, "bus 4c6e2ff1a2b3\nserver :1.42\nid 7\nid 12\n");
  auto back = parse_notification_record(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->bus, two.bus);
  EXPECT_EQ(back->server, two.server);
  EXPECT_EQ(back->ids, two.ids);
}

TEST(NotificationRecord, RefusesAnythingButAWholeRecord) {
  const char* broken[] = {
      "",
      "bus 4c6e\n",
      "bus 4c6e\nserver :1.42",         // cut short
      "server :1.42\nbus 4c6e\nid 7\n", // out of order
      "bus 4c6e\nserver :1.42\nid 0\n", // no notification has id 0
      "bus 4c6e\nserver :1.42\nid 07\n",
      "bus 4c6e\nserver :1.42\nid -7\n",
      "bus 4c6e\nserver :1.42\nid 7x\n",
      "bus 4c6e\nserver :1.42\nid 4294967296\n",
      "bus 4c6e\nserver :1.42\nid \n",
      "bus 4c6e\nserver :1.4 2\nid 7\n",
      "bus 4c6e\nserver ;rm -rf\nid 7\n",
      "bus \nserver :1.42\nid 7\n",
      "bus 4c6e\nserver :1.42\nname 7\n",
      "bus 4c6e\r\nserver :1.42\r\nid 7\r\n",
  };
  // Each text fails for its own reason: missing lines, wrong order, zero, leading zeros, a sign,
  // trailing junk, a value past 32 bits, empty values, stray characters, an unknown key, or CRLF
  // endings.
  for (const char* text : broken) {
    EXPECT_FALSE(parse_notification_record(text)) << text;
  }
  // A std::string keeps the embedded NUL, which must be refused.
  std::string with_nul = "bus 4c6e\nserver :1.42\nid 7";
  with_nul += '\0';
  with_nul += '\n';
  EXPECT_FALSE(parse_notification_record(with_nul));
  // 4294967295 is the largest 32-bit value, so it passes while one more is refused above.
  EXPECT_TRUE(parse_notification_record("bus 4c6e\nserver :1.42\nid 4294967295\n"));
}

TEST(NotificationRecord, WithdrawsOnlyFromTheSameServerOnTheSameBus) {
  struct Case {
    const char* bus;
    const char* server;
    bool withdraws;
  };
  const Case cases[] = {
      {"4c6e2ff1a2b3", ":1.42", true},
      // The server was restarted: its ids now name other programs' notifications.
      {"4c6e2ff1a2b3", ":1.43", false},
      // Another session.
      {"99aa", ":1.42", false},
      {"4c6e2ff1a2b3", "", false},
      {"", ":1.42", false},
  };
  for (const auto& c : cases) {
    // A full match returns every stored id; any mismatch, an empty bus or server included, returns
    // an empty list.
    auto ids = ids_to_withdraw(two, c.bus, c.server);
    EXPECT_EQ(ids, c.withdraws ? two.ids : std::vector<std::uint32_t>{}) << c.bus << c.server;
  }
}

} // namespace
} // namespace vantoli::shell::desktop
