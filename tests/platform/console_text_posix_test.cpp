/*
 * Runs LocaleIsUtf8 over a table of variable values passed as arguments, so the test neither reads
 * nor changes the environment it runs in.
 */
#include "platform/console_text_posix.h"

#include <gtest/gtest.h>

namespace tavrin::platform::posix {
namespace {

TEST(LocaleIsUtf8, FirstSetVariableDecides) {
  struct Case {
    const char* name;
    // nullptr stands for an unset variable and "" for one set to nothing; both hand the decision
    // to the next field.
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {"nothing set", nullptr, nullptr, nullptr, false},
      {"LANG names UTF-8", nullptr, nullptr, "en_US.UTF-8", true},
      {"utf8 without the dash", nullptr, nullptr, "C.utf8", true},
      {"any case", nullptr, "de_DE.Utf-8", nullptr, true},
      {"another code set", nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {"LC_ALL before LANG", "C", nullptr, "en_US.UTF-8", false},
      {"LC_CTYPE before LANG", nullptr, "POSIX", "en_US.UTF-8", false},
      {"LC_ALL before LC_CTYPE", "en_GB.UTF-8", "C", nullptr, true},
      {"an empty one is passed over", "", "", "fr_FR.UTF-8", true},
      {"all empty", "", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With "C", nullptr and "en_US.UTF-8" the answer is false: the first non-empty value decides
    // alone.
    EXPECT_EQ(c.utf8, LocaleIsUtf8(c.lcAll, c.lcCtype, c.lang));
  }
}

}  // namespace
}  // namespace tavrin::platform::posix
