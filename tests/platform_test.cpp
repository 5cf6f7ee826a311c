#include <gtest/gtest.h>

#include <optional>

#include "platform/Convert.h"
#include "platform/ErrorGuard.h"
#include "platform/Errors.h"
#include "tests/Bytes.h"
#include "tests/Fakes.h"

namespace dorix {
namespace {

struct IntCase {
  const char* name;
  const char* text;
  int value;  // when ok
  bool ok;
};
DORIX_PRINTS_NAME(IntCase)

class StrToIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTest, ConvertsOrRaisesTheConversionError) {
  const IntCase& c = GetParam();
  if (c.ok) {
    EXPECT_EQ(ParseInteger(QString::fromUtf8(c.text)), c.value);
  } else {
    try {
      ParseInteger(QString::fromUtf8(c.text));
      FAIL() << "converted";
    } catch (const ConversionError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid integer value");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntTest,
    testing::Values(IntCase{"Decimal", "192", 192, true}, IntCase{"LeadingZeros", "010", 10, true},
                    IntCase{"DoubleZero", "00", 0, true}, IntCase{"LeadingBlanks", "  7", 7, true},
                    IntCase{"Plus", "+5", 5, true}, IntCase{"Minus", "-1", -1, true},
                    IntCase{"Hex", "0x0E", 14, true}, IntCase{"HexUpper", "0XFF", 255, true},
                    IntCase{"HexLower", "0xab", 171, true}, IntCase{"Largest", "2147483647", 2147483647, true},
                    IntCase{"Smallest", "-2147483648", -2147483647 - 1, true},
                    IntCase{"Empty", "", 0, false}, IntCase{"Blank", " ", 0, false},
                    IntCase{"TrailingBlank", "5 ", 0, false}, IntCase{"Letters", "abc", 0, false},
                    IntCase{"InnerBlank", "1 2", 0, false}, IntCase{"HexWithoutDigits", "0x", 0, false},
                    IntCase{"BadHexDigit", "0x1G", 0, false}, IntCase{"Dot", "1.5", 0, false},
                    IntCase{"TooLarge", "2147483648", 0, false}, IntCase{"SignOnly", "-", 0, false},
                    IntCase{"NonAscii", "٣", 0, false}),
    test::CaseName());

TEST(ErrorBoxTextTest, AddsAFullStopOnlyAfterCharactersPastTheFullStop) {
  EXPECT_EQ(ErrorBoxText("'abc' is not a valid integer value"), "'abc' is not a valid integer value.");
  EXPECT_EQ(ErrorBoxText("Cannot allocate socket."), "Cannot allocate socket.");
  EXPECT_EQ(ErrorBoxText("Failure !"), "Failure !");   // "!" comes before "."
  EXPECT_EQ(ErrorBoxText("ends in a dash -"), "ends in a dash -");
  EXPECT_EQ(ErrorBoxText("ends in a slash/"), "ends in a slash/.");
  EXPECT_EQ(ErrorBoxText(""), "");
}

TEST(RunGuardedTest, ShowsTheErrorAndReturnsNormally) {
  test::FakeDialogs dialogs;
  EXPECT_TRUE(RunGuarded(dialogs, [] {}));
  EXPECT_FALSE(RunGuarded(dialogs, [] { throw ConversionError("'x' is not a valid integer value"); }));
  EXPECT_FALSE(RunGuarded(dialogs, [] { throw SocketError(99, "Cannot assign requested address"); }));
  EXPECT_FALSE(RunGuarded(dialogs, [] { throw 42; }));
  EXPECT_EQ(dialogs.errors, (QStringList{"'x' is not a valid integer value.",
                                         "Socket Error # 99\r\nCannot assign requested address.", ""}));
}

}  // namespace
}  // namespace dorix
