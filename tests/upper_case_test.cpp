#include <gtest/gtest.h>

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
  // Accented letters are upper-cased even when the program runs in the C locale.
  EXPECT_EQ(LocaleUpperCase(u"[réglages] é"), u"[RÉGLAGES] É");
}
