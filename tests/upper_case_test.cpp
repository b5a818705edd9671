#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/upper_case.h"

TEST(UpperCase, MakesMarkersEqualWhateverTheirLetterCase) {
  EXPECT_EQ(LocaleUpperCase(u"[localfiles]"), u"[LOCALFILES]");
  EXPECT_EQ(LocaleUpperCase(u"[ExtraLocalFiles]"), u"[EXTRALOCALFILES]");
  EXPECT_EQ(LocaleUpperCase(u"[end]"), u"[END]");
  EXPECT_EQ(LocaleUpperCase(u"{kelvo64} 9_@.\"\\"), u"{KELVO64} 9_@.\"\\");
  EXPECT_EQ(LocaleUpperCase(u""), u"");
  // A surrogate pair passes unchanged.
  EXPECT_EQ(LocaleUpperCase(u"a\U0001F600b"), u"A\U0001F600B");
}

TEST(UpperCase, FollowsTheLocaleBeyondAscii) {
#ifndef _WIN32
  // towupper follows the C library's locale: take one that knows accented letters.
  struct TLocaleGuard {
    std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ~TLocaleGuard() { std::setlocale(LC_CTYPE, previous.c_str()); }
  } guard;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
    GTEST_SKIP() << "no C.UTF-8 locale";
#endif
  EXPECT_EQ(LocaleUpperCase(u"[réglages] é"), u"[RÉGLAGES] É");
}
