// The UID argument's conversion.
#include "cli/dispatcher.h"

#include <gtest/gtest.h>

// Runs a table of UID arguments through parseUniqueID: blanks, a sign and 0x may lead, and the
// first character that is no digit ends the number.
TEST(Dispatcher, UniqueIDsAreHexadecimalTakenToThirtyTwoBits) {
  const struct {
    const char* text;
    // -1 wraps to 0xffffffff; 100000000, one past 32 bits, is held there.
    std::uint32_t id;
  } cases[] = {
      {"1a2b", 0x1a2b},
      {"0x1A2B", 0x1a2b},
      {"0X1a2b", 0x1a2b},
      {"zz", 0},
      {"12zz", 0x12},
      {"", 0},
      {"  \t13aa", 0x13aa},
      {"+ff", 0xff},
      {"-1", 0xffffffff},
      {"-0x10", 0xfffffff0},
      {"0x", 0},
      {"0xg", 0},
      {"ffffffff", 0xffffffff},
      {"100000000", 0xffffffff},
      {"-100000000", 0xffffffff},
      {"0000000000013aa", 0x13aa},
      {"13aa ", 0x13aa},
      {"- 1", 0},
      {"--1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.id, parseUniqueID(c.text));
  }
}
