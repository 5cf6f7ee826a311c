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
    // FAIL() leaves the test when nothing was thrown. An exception of another type is not caught
    // here, so gtest reports it as a failure too.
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
                    IntCase{"Plus", "+5", 5, true}, IntCase{"Minus", "-1", -1, true}, IntCase{"Hex", "0x0E", 14, true},
                    IntCase{"HexUpper", "0XFF", 255, true}, IntCase{"HexLower", "0xab", 171, true},
                    IntCase{"Largest", "2147483647", 2147483647, true},
                    IntCase{"Smallest", "-2147483648", -2147483647 - 1, true}, IntCase{"Empty", "", 0, false},
                    IntCase{"Blank", " ", 0, false}, IntCase{"TrailingBlank", "5 ", 0, false},
                    IntCase{"Letters", "abc", 0, false}, IntCase{"InnerBlank", "1 2", 0, false},
                    IntCase{"HexWithoutDigits", "0x", 0, false}, IntCase{"BadHexDigit", "0x1G", 0, false},
                    IntCase{"Dot", "1.5", 0, false}, IntCase{"TooLarge", "2147483648", 0, false},
                    IntCase{"SignOnly", "-", 0, false}, IntCase{"NonAscii", "٣", 0, false}),
    test::CaseName());

// The window's fields hand QStrings to the one reader of addresses (tests/ipv4_test.cpp); a
// character beyond ASCII must not become '?' or a digit on the way.
TEST(TypedAddressTest, CharactersBeyondAsciiAreNoDigits) {
  EXPECT_EQ(ReadTypedAddress(QStringLiteral("10.0.0.1")), Ipv4Address(10, 0, 0, 1));
  EXPECT_FALSE(ReadTypedAddress(QString::fromUtf8("10.0.0.\u0663")).has_value());       // Arabic-Indic 3
  EXPECT_FALSE(ReadTypedAddress(QString::fromUtf8("\uFF11\uFF10.0.0.1")).has_value());  // full-width 10
  EXPECT_FALSE(ReadTypedAddress(QStringLiteral("10.0.0.1") + QChar(0)).has_value());
}

TEST(ErrorBoxTextTest, AddsAFullStopOnlyAfterCharactersPastTheFullStop) {
  EXPECT_EQ(ErrorBoxText("'abc' is not a valid integer value"), "'abc' is not a valid integer value.");
  EXPECT_EQ(ErrorBoxText("Cannot allocate socket."), "Cannot allocate socket.");
  EXPECT_EQ(ErrorBoxText("Failure !"), "Failure !");  // "!" comes before "."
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
  // Four calls leave three entries, since the one that succeeds shows nothing. The thrown int
  // carries no message, yet it still counts as an error and is shown with an empty text.
  EXPECT_EQ(dialogs.errors, (QStringList{"'x' is not a valid integer value.",
                                         "Socket Error # 99\r\nCannot assign requested address.", ""}));
}

}  // namespace
}  // namespace dorix

#include "platform/DeviceText.h"
#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif
#include <utility>
#include <vector>

namespace dorix {
namespace {

// What each byte 0x80 to 0xFF of a device text reads as. Windows: the active code page, here
// Windows-1252 (its five unassigned bytes keep their own code); elsewhere Latin-1.
char16_t Expected(int byte) {
#ifdef _WIN32
  static constexpr char16_t k1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (byte < 0xA0) return k1252[byte - 0x80];
#endif
  // From 0xA0 up both sets give a byte the Unicode character of the same number, so 0xE9 is
  // U+00E9.
  return static_cast<char16_t>(byte);
}

TEST(DeviceTextTest, EveryHighByteIsOneCharacterOfTheSystemsSetAndGoesBackAsItCame) {
#ifdef _WIN32
  ASSERT_EQ(::GetACP(), 1252u) << "the table below is Windows-1252's; the Wine runs use en_US";
#endif
  // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop would
  // never end.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string in(1, static_cast<char>(byte));
    const QString text = DeviceText(in);
    // This has to stop the test, since front() on an empty text is undefined.
    ASSERT_EQ(text.size(), 1) << std::hex << byte;
    EXPECT_EQ(text.front().unicode(), Expected(byte)) << std::hex << byte;
    EXPECT_EQ(DeviceBytes(text), in) << std::hex << byte;
  }
  // A character the set lacks is refused, never sent as a look-alike.
  EXPECT_FALSE(DeviceBytes(QString::fromUtf8("\xCE\xA9")).has_value());  // Ω
  EXPECT_EQ(DeviceBytes(QString::fromUtf8("caf\xC3\xA9")), std::string("caf\xE9"));
}

}  // namespace
}  // namespace dorix

#include "platform/Account.h"

namespace dorix {
namespace {

// The environment's names of the account, taken away for a test and given back after it.
class NoAccountInEnvironment {
 public:
  NoAccountInEnvironment() {
    for (const char* name : kNames) {
      if (qEnvironmentVariableIsSet(name)) saved_.emplace_back(name, qgetenv(name));
      qunsetenv(name);
    }
  }
  ~NoAccountInEnvironment() {
    for (const auto& [name, value] : saved_) qputenv(name, value);
  }
  static constexpr const char* kNames[] = {"USER", "USERNAME", "LOGNAME"};

 private:
  std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST(AccountNameTest, WithNoNameInTheEnvironmentTheSystemsAccountIsNamed) {
  NoAccountInEnvironment none;
#ifdef _WIN32
  wchar_t name[257];
  DWORD size = 257;
  ASSERT_TRUE(::GetUserNameW(name, &size));
  EXPECT_EQ(AccountName(), QString::fromWCharArray(name));
#else
  const passwd* entry = ::getpwuid(::geteuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(AccountName(), QString::fromLocal8Bit(entry->pw_name));
#endif
  EXPECT_FALSE(AccountName().isEmpty());
}

#ifndef _WIN32
// Where the journal's folder is, by what the environment says: never the root folder, as Qt's
// own paths make it when HOME is unset (a service, env -i).
TEST(AccountDataFolderTest, FollowsTheEnvironmentAndWithoutHomeTheAccountsOwn) {
  const passwd* entry = ::getpwuid(::geteuid());
  ASSERT_NE(entry, nullptr);
  const QString accountHome = QString::fromLocal8Bit(entry->pw_dir);
  struct Case {
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    QString expected;
  };
  const Case cases[] = {
      {"/srv/dorix-data", "/home/installer", "/srv/dorix-data"},
      {nullptr, "/home/installer", "/home/installer/.local/share"},
      {"", "", accountHome + "/.local/share"},
      {nullptr, nullptr, accountHome + "/.local/share"},
  };
  const QByteArray savedXdg = qgetenv("XDG_DATA_HOME"), savedHome = qgetenv("HOME");
  for (const Case& c : cases) {
    c.xdg ? qputenv("XDG_DATA_HOME", c.xdg) : qunsetenv("XDG_DATA_HOME");
    c.home ? qputenv("HOME", c.home) : qunsetenv("HOME");
    EXPECT_EQ(AccountDataFolder(), c.expected) << (c.xdg ? c.xdg : "unset") << " " << (c.home ? c.home : "unset");
  }
  qputenv("XDG_DATA_HOME", savedXdg);
  qputenv("HOME", savedHome);
}
#endif

TEST(AccountNameTest, TheEnvironmentsNameComesFirst) {
  NoAccountInEnvironment none;
  qputenv("LOGNAME", "installer");
  EXPECT_EQ(AccountName(), "installer");
  qputenv("USER", "technician");
  EXPECT_EQ(AccountName(), "technician");
}

}  // namespace
}  // namespace dorix

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "platform/FileNames.h"
#include "platform/SaveFile.h"

namespace dorix {
namespace {

struct NameCase {
  const char* name;
  QByteArray bytes;
  bool utf8;  // well-formed UTF-8: read as Qt reads it
};
DORIX_PRINTS_NAME(NameCase)

class FileNameTest : public testing::TestWithParam<NameCase> {};

// Any bytes of a name go back to the system as they came; a UTF-8 name reads as UTF-8, and one
// that is not shows U+FFFD where its stray bytes are.
TEST_P(FileNameTest, GoesBackToTheSystemAsItCame) {
  const NameCase& c = GetParam();
  const QString name = FileNameFromSystem(c.bytes);
  EXPECT_EQ(SystemFileName(name), c.bytes);
  if (c.utf8) {
    EXPECT_EQ(name, QString::fromUtf8(c.bytes));
    EXPECT_EQ(SystemFileName(name), QFile::encodeName(name));
  } else {
    EXPECT_NE(name, QString::fromUtf8(c.bytes));
  }
}

INSTANTIATE_TEST_SUITE_P(Names, FileNameTest,
                         testing::Values(NameCase{"Ascii", "/srv/site 3.json", true},
                                         NameCase{"Utf8", "caf\xC3\xA9 \xE2\x82\xAC.json", true},
                                         NameCase{"Emoji", "\xF0\x9F\x9A\xAA.json", true},
                                         NameCase{"Latin1", "caf\xE9.json", false},
                                         NameCase{"Latin1AfterUtf8", "\xC3\xA9t\xE9", false},
                                         NameCase{"OverlongSlash",
                                                  "a\xC0\xAF"
                                                  "b",
                                                  false},
                                         NameCase{"EncodedSurrogate", "\xED\xA0\x80", false},
                                         NameCase{"CutShort", "x\xE2\x82", false},
                                         NameCase{"BeyondUnicode", "\xF4\x90\x80\x80", false},
                                         NameCase{"EscapeLookalike", "\xED\xB3\xA9", false}),
                         test::CaseName());

// A name that is not UTF-8 opens the file it names.
TEST(FileNameTest, ANameInLatin1OpensItsFile) {
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.path()) + "/caf\xE9.csv";
  {
    std::FILE* f = std::fopen(path.constData(), "wb");
    ASSERT_TRUE(f);
    std::fputs("x", f);
    std::fclose(f);
  }
  QFile file;
  bool missing = true;
  EXPECT_EQ(OpenToRead(file, FileNameFromSystem(path), &missing), "");
  EXPECT_FALSE(missing);
  EXPECT_EQ(file.readAll(), "x");
  QFile none;
  EXPECT_NE(OpenToRead(none, FileNameFromSystem(path + "x"), &missing), "");
  EXPECT_TRUE(missing);
  // A folder is no file to read.
  QFile folder;
  EXPECT_EQ(OpenToRead(folder, dir.path(), &missing), "Is a directory");
  EXPECT_FALSE(missing);
  // As Qt reads it, the name is another file's.
  EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(path)));
}

// What a save may find at its name besides a file: made in the test's folder, or through a link
// to one there. Each is refused and left as it was (a rename would have put a file in its place:
// seen, --report /dev/stdout replaced the system's /dev/stdout).
struct NotAFileCase {
  const char* name;
  std::function<bool(const QByteArray& at)> make;  // false when this system may not make it
  bool link;                                       // the save is given a link to it
  const char* says;
};
DORIX_PRINTS_NAME(NotAFileCase)

class SaveOverTest : public testing::TestWithParam<NotAFileCase> {};

TEST_P(SaveOverTest, OnlyARegularFileIsReplaced) {
  const NotAFileCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray at = QFile::encodeName(dir.filePath("thing"));
  if (!c.make(at)) GTEST_SKIP() << "this user may not make " << c.name;
  QByteArray given = at;
  if (c.link) {
    given = QFile::encodeName(dir.filePath("link.csv"));
    ASSERT_EQ(::symlink(at.constData(), given.constData()), 0);
  }
  struct stat before {};
  ASSERT_EQ(::stat(at.constData(), &before), 0);
  try {
    SaveFileAtomically(QFile::decodeName(given), "report\n", QStringLiteral("The report"));
    ADD_FAILURE() << "saved over " << c.name;
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
  }
  struct stat after {};
  ASSERT_EQ(::stat(at.constData(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // Nothing of the save is left beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), c.link ? 2 : 1);
}

const NotAFileCase kNotAFile[] = {
    {"Fifo", [](const QByteArray& at) { return ::mkfifo(at.constData(), 0600) == 0; }, false,
     "it is a named pipe (FIFO), not a regular file"},
    {"LinkToAFifo", [](const QByteArray& at) { return ::mkfifo(at.constData(), 0600) == 0; }, true,
     "it is a named pipe (FIFO), not a regular file"},
    // The null device's numbers, made in the test's folder: only root may.
    {"Device", [](const QByteArray& at) { return ::mknod(at.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0; }, false,
     "it is a device, not a regular file"},
    {"LinkToADevice", [](const QByteArray& at) { return ::mknod(at.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
     true, "it is a device, not a regular file"},
};
INSTANTIATE_TEST_SUITE_P(Names, SaveOverTest, testing::ValuesIn(kNotAFile), test::CaseName());

}  // namespace
}  // namespace dorix
#endif
