/*
 * Checks how the bytes of tavrin.ini become a finished Settings, using Google Test and an
 * in-memory platform. The bytes pass through OpenSettingsFile, ReadSettingsFile and
 * CompleteSettings in that order, and the expected values pin the result of the whole chain. The
 * platform is static state shared by the tests, so a load calls Reset first and then installs the
 * file and any line-end or name-conversion rule before opening. Most tests are tables of cases run
 * in a loop, with SCOPED_TRACE naming the failing row. TextToInteger and UpperCaseText are also
 * called directly, without a file.
 */
#include "run/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/memory_platform.h"

namespace tavrin {
namespace {

using testing::MemoryPlatform;

// The report flags as the letters they stand for, in a fixed order.
std::string ReportLetters(const Settings& s) {
  std::string letters;
  if (s.reportImport) letters += 'I';
  if (s.reportExport) letters += 'E';
  if (s.reportZeroTraffic) letters += 'Z';
  if (s.reportLinkSystems) letters += 'N';
  if (s.reportDeadAreas) letters += 'D';
  return letters;
}

// Runs the whole load on the given bytes. The default for loneLineFeedEndsLine is the DOS rule,
// where LF without a CR before it is ordinary text. Reset has to come before the two setters, as
// it also takes away the file of the previous load.
Settings LoadFrom(const std::string& iniBytes, bool loneLineFeedEndsLine = false) {
  MemoryPlatform::Reset();
  MemoryPlatform::SetLoneLineFeedEndsLine(loneLineFeedEndsLine);
  MemoryPlatform::SetFile("tavrin.ini", iniBytes);
  return CompleteSettings(ReadSettingsFile(OpenSettingsFile()));
}

// Where the system's conversion of UTF-8 names puts a name in brackets, so
// that what went through it shows.
Settings LoadWithBracketedNames(const std::string& iniBytes) {
  MemoryPlatform::Reset();
  MemoryPlatform::SetFile("tavrin.ini", iniBytes);
  // The conversion must be in place before the load starts. The brackets make even an empty name
  // visible: a converted "" shows as "<>", an unconverted one stays "".
  MemoryPlatform::SetSystemNameFromUtf8(
      [](std::string_view utf8) { return "<" + std::string(utf8) + ">"; });
  return CompleteSettings(ReadSettingsFile(OpenSettingsFile()));
}

// The run says which; the loader writes nothing.
TEST(SettingsFile, MissingFileGivesDefaults) {
  MemoryPlatform::Reset();
  // After Reset no tavrin.ini exists, so present is false. The same object still goes through the
  // other two calls, which must cope with a file that was never opened.
  const SettingsFile file = OpenSettingsFile();
  EXPECT_FALSE(file.present);
  const Settings s = CompleteSettings(ReadSettingsFile(file));
  EXPECT_EQ("", MemoryPlatform::Console());
  EXPECT_EQ("IEZND", ReportLetters(s));
  // An unset directory stays empty and gets no backslash; a lone "\" would name the root of the
  // drive instead of the working directory.
  EXPECT_EQ("", s.fastEchoDir);
  EXPECT_EQ("", s.reportDir);
  EXPECT_FALSE(s.resetData);
  // Hidden areas are included when there is no file at all, yet an existing file that lacks the
  // IncludeHidden key gives false, as the "empty file" row further down shows. The two situations
  // must not be merged into one default.
  EXPECT_TRUE(s.includeHidden);
  EXPECT_EQ(1, s.daysForDeadArea);
  EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
}

// Gives each key here a value that can be told from a fallback where possible, in mixed spellings
// such as "yes" and "Yes". FastEchoDir comes without its final backslash and ReportDir with one,
// so both ways to a complete directory are covered.
TEST(SettingsFile, ReadsEveryKey) {
  // Binding the returned temporary to a const reference keeps it alive until the end of the test.
  const Settings& s = LoadFrom(
      "[main]\r\nFastEchoDir=C:\\FE\r\nReportDir=R\\\r\nMakeReport=ZD\r\n"
      "IncludeHidden=yes\r\nResetData=Yes\r\nDaysForDeadArea=30\r\n");
  EXPECT_EQ("", MemoryPlatform::Console());
  EXPECT_EQ("C:\\FE\\", s.fastEchoDir);
  EXPECT_EQ("R\\", s.reportDir);
  EXPECT_EQ("ZD", ReportLetters(s));
  EXPECT_TRUE(s.includeHidden);
  EXPECT_TRUE(s.resetData);
  EXPECT_EQ(30, s.daysForDeadArea);
  // Nothing here closes the file explicitly, so the load itself must have released its handle by
  // the time it returns.
  EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
}

// Builds filler for long files: 3000 copies of the nine bytes "Other=1\r\n" make 27000 bytes,
// which puts the wanted keys far from the header. A count of zero gives an empty string.
std::string Repeated(const std::string& text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

// Pins behaviour that existing settings files may depend on, including results that look odd. The
// header must be a whole line, "[main]" in any case and without blanks; a key must start its line
// and be followed directly by "=". After the header the search runs to the end of the file,
// through other sections, and the first matching line decides.
TEST(SettingsFile, KeepsTheQuirksOfItsFormat) {
  struct Case {
    const char* name;
    std::string ini;
    // An absent key and an empty value both give all five letters, but a value without a known
    // upper-case letter gives none: "MakeReport=" is "IEZND", "MakeReport=ie" is "".
    std::string letters;
    // Three outcomes are kept apart: no key in an existing file gives false, "no" in any case
    // gives false, and a value that is neither yes nor no, such as "Y" or "YES " with its blank,
    // gives true.
    bool includeHidden;
    // Only "YES" in any case and without extra blanks turns this on; "Y" leaves it off. A doubtful
    // value therefore never asks for a reset.
    bool resetData;
    // A value that is not a number falls back to 1, but a negative one is kept, so -5 stays -5.
    // For the cut line, "DaysForDeadArea=" takes 16 characters and the zeros 237, together 253; of
    // "123" only "12" still fits into 255, and the result is 12.
    std::int32_t days;
    // The value is cut to 127 characters before the backslash is added, so the longest result has
    // 128. With 126 letters and their own backslash the value is exactly 127 long and nothing is
    // appended. Blanks count as part of the name, hence " FE " becomes " FE \".
    std::string fastEchoDir;
    bool loneLineFeedEnds = false;  // the POSIX rule; the others use the DOS rule
  };
  // Two rows are sized so that a line end meets the border between reads. The header line has 8
  // bytes and "X=" has 2; with kSettingsReadSize - 11 more, CR is the last byte of the first read
  // and LF the first of the second, and they must still count as one line end. With one byte less,
  // both fit and the mark bytes open the second read, where they must stay ordinary text and so
  // hide the key.
  const Case cases[] = {
      {"no main section", "[other]\r\nMakeReport=I\r\n", "IEZND", false, false, 1, ""},
      {"empty file", "", "IEZND", false, false, 1, ""},
      {"header in any case", "[MaIn]\r\nMakeReport=N\r\n", "N", false, false, 1, ""},
      {"blank before header", " [main]\r\nMakeReport=N\r\n", "IEZND", false, false, 1, ""},
      {"blank after header", "[main] \r\nMakeReport=N\r\n", "IEZND", false, false, 1, ""},
      {"blank inside header", "[ main]\r\nMakeReport=N\r\n", "IEZND", false, false, 1, ""},
      {"header on the last line", "MakeReport=N\r\n[main]\r\n", "IEZND", false, false, 1, ""},
      {"key in any case", "[main]\r\nmakereport=N\r\n", "N", false, false, 1, ""},
      {"blank before key", "[main]\r\n MakeReport=N\r\n", "IEZND", false, false, 1, ""},
      {"blank before equals", "[main]\r\nMakeReport =N\r\n", "IEZND", false, false, 1, ""},
      {"search runs past the next section", "[main]\r\n[next]\r\nMakeReport=E\r\n", "E", false,
       false, 1, ""},
      {"first matching line wins", "[main]\r\nMakeReport=E\r\nMakeReport=I\r\n", "E", false, false,
       1, ""},
      {"keys far apart in a long file",
       "[main]\r\n" + Repeated("Other=1\r\n", 3000) + "MakeReport=N\r\n" +
           Repeated("Other=2\r\n", 3000) + "ResetData=YES\r\nMakeReport=E\r\n",
       "N", false, true, 1, ""},
      {"key before the header is not seen", "MakeReport=E\r\n[main]\r\nX=1\r\n", "IEZND", false,
       false, 1, ""},
      {"empty letters mean all", "[main]\r\nMakeReport=\r\n", "IEZND", false, false, 1, ""},
      {"no known letter", "[main]\r\nMakeReport=X\r\n", "", false, false, 1, ""},
      {"lower-case letters", "[main]\r\nMakeReport=ie\r\n", "", false, false, 1, ""},
      {"letters in any order", "[main]\r\nMakeReport=D-N,I\r\n", "IND", false, false, 1, ""},
      {"LF alone does not end a line", "[main]\nMakeReport=I\n", "IEZND", false, false, 1, ""},
      {"CR alone ends a line", "[main]\rMakeReport=I\r", "I", false, false, 1, ""},
      {"LF after CR skipped once", "[main]\r\n\nMakeReport=I\r\n", "IEZND", false, false, 1, ""},
      {"Ctrl-Z ends the file", "[main]\r\n\x1AMakeReport=I\r\n", "IEZND", false, false, 1, ""},
      {"Ctrl-Z ends a value",
       "[main]\r\nMakeReport=I\x1A"
       "E\r\n",
       "I", false, false, 1, ""},
      {"no line end at the end", "[main]\r\nMakeReport=N", "N", false, false, 1, ""},
      {"hidden YES", "[main]\r\nIncludeHidden=YES\r\n", "IEZND", true, false, 1, ""},
      {"hidden Y keeps default", "[main]\r\nIncludeHidden=Y\r\n", "IEZND", true, false, 1, ""},
      {"hidden YES and a blank", "[main]\r\nIncludeHidden=YES \r\n", "IEZND", true, false, 1, ""},
      {"hidden 1", "[main]\r\nIncludeHidden=1\r\n", "IEZND", true, false, 1, ""},
      {"hidden no", "[main]\r\nIncludeHidden=no\r\nResetData=nO\r\n", "IEZND", false, false, 1, ""},
      {"reset yes", "[main]\r\nResetData=yEs\r\n", "IEZND", false, true, 1, ""},
      {"reset Y keeps off", "[main]\r\nResetData=Y\r\n", "IEZND", false, false, 1, ""},
      {"days leading blank", "[main]\r\nDaysForDeadArea= 7\r\n", "IEZND", false, false, 7, ""},
      {"days trailing blank", "[main]\r\nDaysForDeadArea=7 \r\n", "IEZND", false, false, 1, ""},
      {"days negative", "[main]\r\nDaysForDeadArea=-5\r\n", "IEZND", false, false, -5, ""},
      {"days hex", "[main]\r\nDaysForDeadArea=$1F\r\n", "IEZND", false, false, 31, ""},
      {"days marker", "[main]\r\nDaysForDeadArea={@}\r\n", "IEZND", false, false, 1, ""},
      {"days word", "[main]\r\nDaysForDeadArea=ten\r\n", "IEZND", false, false, 1, ""},
      {"directory gets a backslash", "[main]\r\nFastEchoDir=FE\r\n", "IEZND", false, false, 1,
       "FE\\"},
      {"directory keeps its backslash", "[main]\r\nFastEchoDir=FE\\\r\n", "IEZND", false, false, 1,
       "FE\\"},
      {"blanks stay in a directory", "[main]\r\nFastEchoDir= FE \r\n", "IEZND", false, false, 1,
       " FE \\"},
      {"directory of 126 characters", "[main]\r\nFastEchoDir=" + std::string(126, 'd'), "IEZND",
       false, false, 1, std::string(126, 'd') + "\\"},
      {"directory of 127 characters", "[main]\r\nFastEchoDir=" + std::string(127, 'd'), "IEZND",
       false, false, 1, std::string(127, 'd') + "\\"},
      {"directory cut to 127", "[main]\r\nFastEchoDir=" + std::string(200, 'd'), "IEZND", false,
       false, 1, std::string(127, 'd') + "\\"},
      {"directory of 127 with its backslash",
       "[main]\r\nFastEchoDir=" + std::string(126, 'd') + "\\", "IEZND", false, false, 1,
       std::string(126, 'd') + "\\"},
      {"only 255 characters of a line",
       "[main]\r\nDaysForDeadArea=" + std::string(237, '0') + "123\r\n", "IEZND", false, false, 12,
       ""},
      // The file is read kSettingsReadSize bytes at a time.
      {"CR LF split between two reads",
       "[main]\r\nX=" + std::string(kSettingsReadSize - 11, 'x') + "\r\nMakeReport=N\r\n", "N",
       false, false, 1, ""},
      {"mark bytes at the start of a later read",
       "[main]\r\nX=" + std::string(kSettingsReadSize - 12, 'x') +
           "\r\n\xEF\xBB\xBFMakeReport=N\r\n",
       "IEZND", false, false, 1, ""},
      {"LF rule: LF alone ends a line", "[main]\nMakeReport=I\nResetData=YES\n", "I", false, true,
       1, "", true},
      {"LF rule: CR LF is one line end", "[main]\r\nMakeReport=I\r\n", "I", false, false, 1, "",
       true},
      {"LF rule: LF after CR LF is an empty line", "[main]\r\n\nMakeReport=I\r\n", "I", false,
       false, 1, "", true},
      {"LF rule: LF then CR are two line ends", "[main]\n\rMakeReport=E\n", "E", false, false, 1,
       "", true},
      {"LF rule: CR alone ends a line", "[main]\rMakeReport=I\r", "I", false, false, 1, "", true},
      {"LF rule: Ctrl-Z ends the file", "[main]\n\x1AMakeReport=I\n", "IEZND", false, false, 1, "",
       true},
      {"LF rule: a directory line", "[main]\nFastEchoDir=FE\n", "IEZND", false, false, 1, "FE\\",
       true},
      {"LF rule: only 255 characters of a line",
       "[main]\nDaysForDeadArea=" + std::string(237, '0') + "123\n", "IEZND", false, false, 12, "",
       true},
  };
  // Under the DOS rule an LF is dropped only directly after a CR, and only once: in
  // "[main]\r\n\nMakeReport=I" the second LF becomes the first character of the key's line, which
  // then no longer matches. Under the other rule the same LF ends an empty line and the key is
  // found. CR alone and Ctrl-Z act alike under both.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All five fields are compared for each row, so a row about one key also shows that the others
    // kept their values for an absent key.
    const Settings& s = LoadFrom(c.ini, c.loneLineFeedEnds);
    EXPECT_EQ(c.letters, ReportLetters(s));
    EXPECT_EQ(c.includeHidden, s.includeHidden);
    EXPECT_EQ(c.resetData, s.resetData);
    EXPECT_EQ(c.days, s.daysForDeadArea);
    EXPECT_EQ(c.fastEchoDir, s.fastEchoDir);
  }
}

// The keys for unattended runs are found and cut as every other key; the
// exit code must be one a process can give, the files' names are taken as
// they stand.
TEST(SettingsFile, KeysForUnattendedRunsFollowTheFileRules) {
  // Rows hold only the lines below the header; the loop puts "[main]\r\n" in front. csvFile has a
  // default so that rows without that key can leave it out.
  struct Case {
    const char* name;
    std::string lines;  // after the section header
    bool resetNeedsBackup;
    // Values from 1 to 255 are taken and anything else ends as 0, the value for an absent key. The
    // check is on the converted number: "$FE" gives 254, "$100" is 256 and refused, and
    // "$FFFFFFFF" converts to -1 and is refused as well.
    int messageExitCode;
    std::string logFile;
    std::string csvFile = "";
  };
  // Longer than a line may be. "LogFile=" uses 8 of the 255 characters, which leaves 247 for the
  // name; the limit of 127 for directories does not apply here.
  const std::string long300(300, 'p');
  const Case cases[] = {
      {"none given", "MakeReport=I\r\n", false, 0, ""},
      {"all four",
       "ResetNeedsBackup=YES\r\nMessageExitCode=42\r\nLogFile=tavrin.log\r\n"
       "CsvFile=..\\counts.csv\r\n",
       true, 42, "tavrin.log", "..\\counts.csv"},
      {"keys in any case",
       "resetneedsbackup=yes\r\nMESSAGEEXITCODE=7\r\nlogfile=a\r\ncsvFILE=b\r\n", true, 7, "a",
       "b"},
      {"blank before the key", " ResetNeedsBackup=YES\r\n LogFile=a\r\n MessageExitCode=3\r\n",
       false, 0, ""},
      {"blank before equals", "ResetNeedsBackup =YES\r\nLogFile =a\r\nMessageExitCode =3\r\n",
       false, 0, ""},
      {"first occurrence wins",
       "LogFile=first\r\n[other]\r\nLogFile=second\r\nMessageExitCode=9\r\nMessageExitCode=8\r\n",
       false, 9, "first"},
      {"blanks stay in a name", "LogFile= my log \r\nCsvFile=C:\\a b\\c.csv\r\n", false, 0,
       " my log ", "C:\\a b\\c.csv"},
      {"empty names stay off", "LogFile=\r\nCsvFile=\r\n", false, 0, ""},
      {"a name cut with its line", "LogFile=" + long300 + "\r\n", false, 0,
       std::string(255 - 8, 'p')},
      {"needs backup Yes", "ResetNeedsBackup=Yes\r\n", true, 0, ""},
      {"needs backup NO", "ResetNeedsBackup=NO\r\n", false, 0, ""},
      {"needs backup Y", "ResetNeedsBackup=Y\r\n", false, 0, ""},
      {"needs backup YES and a blank", "ResetNeedsBackup=YES \r\n", false, 0, ""},
      {"needs backup 1", "ResetNeedsBackup=1\r\n", false, 0, ""},
      {"exit code 1", "MessageExitCode=1\r\n", false, 1, ""},
      {"exit code 255", "MessageExitCode=255\r\n", false, 255, ""},
      {"exit code 0", "MessageExitCode=0\r\n", false, 0, ""},
      {"exit code 256", "MessageExitCode=256\r\n", false, 0, ""},
      {"exit code -1", "MessageExitCode=-1\r\n", false, 0, ""},
      {"exit code -255", "MessageExitCode=-255\r\n", false, 0, ""},
      {"exit code hexadecimal", "MessageExitCode=$FE\r\n", false, 254, ""},
      {"exit code hexadecimal too large", "MessageExitCode=$100\r\n", false, 0, ""},
      {"exit code -1 as a pattern", "MessageExitCode=$FFFFFFFF\r\n", false, 0, ""},
      {"exit code leading blank", "MessageExitCode= 12\r\n", false, 12, ""},
      {"exit code trailing blank", "MessageExitCode=12 \r\n", false, 0, ""},
      {"exit code word", "MessageExitCode=ten\r\n", false, 0, ""},
      {"exit code marker", "MessageExitCode={@}\r\n", false, 0, ""},
      {"exit code cut with its line", "MessageExitCode=" + std::string(237, '0') + "123\r\n", false,
       12, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings s = LoadFrom("[main]\r\n" + c.lines);
    EXPECT_EQ(c.resetNeedsBackup, s.resetNeedsBackup);
    EXPECT_EQ(c.messageExitCode, s.messageExitCode);
    EXPECT_EQ(c.logFile, s.logFile);
    EXPECT_EQ(c.csvFile, s.csvFile);
  }
  // None of them is read without the section header, nor from a settings
  // file that is not there.
  const Settings before = LoadFrom("ResetNeedsBackup=YES\r\nMessageExitCode=5\r\nLogFile=a\r\n");
  EXPECT_FALSE(before.resetNeedsBackup);
  EXPECT_EQ(0, before.messageExitCode);
  EXPECT_EQ("", before.logFile);
  MemoryPlatform::Reset();
  // Without a file the four keys must end with the same values as in a file that doesn't name
  // them.
  const Settings none = CompleteSettings(ReadSettingsFile(OpenSettingsFile()));
  EXPECT_FALSE(none.resetNeedsBackup);
  EXPECT_EQ(0, none.messageExitCode);
  EXPECT_EQ("", none.logFile);
  EXPECT_EQ("", none.csvFile);
}

// Covers the number syntax directly: leading blanks, one optional sign, then decimal digits or "$"
// and hexadecimal digits, up to the end of the text.
TEST(SettingsFile, TextToIntegerAcceptsDecimalAndDollarHex) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // Hexadecimal digits fill a 32-bit pattern, and a minus negates it afterwards: "$FFFFFFFF" is
  // -1, so "-$FFFFFFFF" is 1, and "-$80000000" wraps back to INT32_MIN. Leading zeros don't count
  // towards the size, so the nine digits of "$000000010" are accepted.
  const Case accepted[] = {
      {"0", 0},
      {"  42", 42},
      {"+42", 42},
      {"-42", -42},
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"0000000000012", 12},
      {"$FF", 255},
      {"$ff", 255},
      {"$FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},
      {"$80000000", INT32_MIN},
      {"-$80000000", INT32_MIN},
      {"+$10", 16},
      {"$000000010", 16},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.text);
    // Starts at 99, which no row expects, so a call that leaves value untouched is noticed.
    std::int32_t value = 99;
    EXPECT_TRUE(TextToInteger(c.text, value));
    EXPECT_EQ(c.value, value);
  }
  // The decimal limit applies to the digits before the sign, so "-2147483648" is refused although
  // an int32_t could hold it; only the hexadecimal form reaches INT32_MIN. Also refused are a
  // trailing blank, a leading tab, a second sign and a sign after the "$".
  const char* rejected[] = {"",    " ",    "-",          "+",           "$",          "-$",
                            "12 ", "1 2",  "2147483648", "-2147483648", "$100000000", "$FG",
                            "12a", "0x10", "\t1",        "--1",         "$-1"};
  for (const char* text : rejected) {
    SCOPED_TRACE(text);
    std::int32_t value = 99;
    EXPECT_FALSE(TextToInteger(text, value));
    // A failed conversion sets value to 0, so a caller has to look at the returned bool before
    // using it. DaysForDeadArea=ten shows why: it must give 1, not 0.
    EXPECT_EQ(0, value);
  }
}

TEST(SettingsFile, UpperCaseChangesOnlyAsciiLetters) {
  // "[" directly follows "Z" in ASCII, so it catches a range that is one too wide. The two bytes
  // above 127 would change under a conversion that follows a locale or code page.
  EXPECT_EQ("ABC[]XYZ\x81\xE1", UpperCaseText("abC[]xyz\x81\xE1"));
}

// Windows Notepad saves UTF-8 with a byte-order mark; only those three bytes
// at the very start are skipped, nowhere else.
TEST(SettingsFile, AByteOrderMarkAtTheStartIsSkipped) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string bytes;
    bool read;
  };
  // Both keys are given values that differ from those for a missing header, so each row tells
  // clearly whether "[main]" was recognised. Leftover mark bytes become part of the header's line
  // and it no longer matches; with the mark twice, only the first is skipped.
  const Case cases[] = {
      {"mark before the section", bom + "[main]\r\nResetData=YES\r\nMakeReport=N\r\n", true},
      {"no mark", "[main]\r\nResetData=YES\r\nMakeReport=N\r\n", true},
      {"mark twice", bom + bom + "[main]\r\nResetData=YES\r\nMakeReport=N\r\n", false},
      {"mark on a later line", "\r\n" + bom + "[main]\r\nResetData=YES\r\nMakeReport=N\r\n", false},
      {"two bytes of a mark", "\xEF\xBB[main]\r\nResetData=YES\r\nMakeReport=N\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings s = LoadFrom(c.bytes);
    EXPECT_EQ(c.read, s.resetData);
    // An unrecognised header leaves MakeReport unread, which means all five letters rather than
    // none.
    EXPECT_EQ(c.read ? "N" : "IEZND", ReportLetters(s));
  }
  // Nothing but the mark: an empty file.
  EXPECT_EQ("IEZND", ReportLetters(LoadFrom(bom)));
}

// With the mark the file is UTF-8, and both directories are handed to the
// system's conversion of UTF-8 names once they are complete: the line cut
// at 255 characters, the value at 127, the backslash appended; the files'
// names as they stand. Without it the bytes are taken as they are; a key
// without a value gives the empty default, which names the working
// directory, or keeps a file off, either way.
TEST(SettingsFile, AMarkMakesTheDirectoriesUtf8Names) {
  const std::string bom = "\xEF\xBB\xBF";
  // The literal is split because "e" is a hexadecimal digit and would otherwise be read as part of
  // the escape before it.
  const std::string gruesse =
      "Gr\xC3\xBC\xC3\x9F"
      "e";
  const std::string long150(150, 'd');
  struct Case {
    const char* name;
    std::string bytes;
    std::string fastEchoDir;
    std::string reportDir;
    std::string logFile = "";
    std::string csvFile = "";
  };
  // The backslash stands inside the brackets, which proves that it was added before the
  // conversion. In the cut row, "ReportDir=" leaves 245 of the 255 characters, and the cut to 127
  // then keeps the "x" and 126 times "r". Absent directories still go through the conversion and
  // show as "<>", while absent file names skip it and stay "".
  const Case cases[] = {
      {"mark", bom + "[main]\r\nFastEchoDir=" + gruesse + "\r\nReportDir=rep\\\r\n",
       "<" + gruesse + "\\>", "<rep\\>"},
      {"no mark", "[main]\r\nFastEchoDir=" + gruesse + "\r\nReportDir=rep\\\r\n", gruesse + "\\",
       "rep\\"},
      {"mark, values cut first",
       bom + "[main]\r\nFastEchoDir=" + long150 + "\r\nReportDir=x" + std::string(300, 'r') +
           "\r\n",
       "<" + std::string(127, 'd') + "\\>", "<x" + std::string(126, 'r') + "\\>"},
      {"mark, no directories", bom + "[main]\r\nResetData=YES\r\n", "<>", "<>"},
      {"mark, the files too", bom + "[main]\r\nLogFile=" + gruesse + ".log\r\nCsvFile=c.csv\r\n",
       "<>", "<>", "<" + gruesse + ".log>", "<c.csv>"},
      {"no mark, the files too", "[main]\r\nLogFile=" + gruesse + ".log\r\n", "", "",
       gruesse + ".log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings settings = LoadWithBracketedNames(c.bytes);
    EXPECT_EQ(c.fastEchoDir, settings.fastEchoDir);
    EXPECT_EQ(c.reportDir, settings.reportDir);
    EXPECT_EQ(c.logFile, settings.logFile);
    EXPECT_EQ(c.csvFile, settings.csvFile);
  }
}

// A path used as given: no backslash appended, blanks kept, found by the
// file's own rules like every key.
TEST(SettingsFile, CsvFileIsAPathAsGiven) {
  struct Case {
    const char* name;
    std::string lines;
    std::string csvFile;
  };
  // "CsvFile=" takes 8 characters of its line, so 300 letters are cut to 247. No backslash follows
  // even when the path contains a folder.
  const Case cases[] = {
      {"no key", "[main]\r\nResetData=YES\r\n", ""},
      {"a name", "[main]\r\nCsvFile=counts.csv\r\n", "counts.csv"},
      {"key in any case, a folder", "[main]\r\ncsvFILE=logs\\counts.csv\r\n", "logs\\counts.csv"},
      {"blanks stay", "[main]\r\nCsvFile= my counts \r\n", " my counts "},
      {"empty value", "[main]\r\nCsvFile=\r\n", ""},
      {"first line wins", "[main]\r\nCsvFile=one.csv\r\nCSVFILE=two.csv\r\n", "one.csv"},
      {"in a later section", "[main]\r\n[other]\r\nCsvFile=late.csv\r\n", "late.csv"},
      {"before the section", "CsvFile=early.csv\r\n[main]\r\n", ""},
      {"blank before the =", "[main]\r\nCsvFile =x.csv\r\n", ""},
      {"cut with its line", "[main]\r\nCsvFile=" + std::string(300, 'c') + "\r\n",
       std::string(255 - 8, 'c')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.csvFile, LoadFrom(c.lines).csvFile);
  }
  // A default SettingsFile, made without OpenSettingsFile, must also pass through reading and
  // completing and leave the path empty.
  EXPECT_EQ("", CompleteSettings(ReadSettingsFile(SettingsFile{})).csvFile);
}

// With the mark, spelt as the system's names as the directories are; an
// empty value stays empty rather than becoming a name.
TEST(SettingsFile, AMarkMakesTheCsvFileAUtf8Name) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string bytes;
    std::string csvFile;
  };
  // The last row would give "<>" if an empty path were converted, and an output that should be off
  // would then have a name.
  const Case cases[] = {
      {"mark", bom + "[main]\r\nCsvFile=Z\xC3\xA4hler.csv\r\n", "<Z\xC3\xA4hler.csv>"},
      {"no mark", "[main]\r\nCsvFile=Z\xC3\xA4hler.csv\r\n", "Z\xC3\xA4hler.csv"},
      {"mark, no value", bom + "[main]\r\nCsvFile=\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.csvFile, LoadWithBracketedNames(c.bytes).csvFile);
  }
}

}  // namespace
}  // namespace tavrin
