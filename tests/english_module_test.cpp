/*
 * Checks the English resource module built beside the test program against the built-in texts and
 * window layout. Every message number the built-in catalogue holds must have an English text with
 * the same %s/%d placeholders in the same order, the same leading and trailing spaces, and only
 * ASCII characters besides the registered sign. Numbers missing from the catalogue must be missing
 * in English too. The English layout must differ from the built-in one only in its captions.
 */
#include <gtest/gtest.h>

#include "lang/component_resource.h"
#include "lang/language_module.h"
#include "support/built_modules.h"
#include "support/recording_form.h"

namespace {

// The placeholders of a text, in order: "sd" for "%s ... %d".
std::string Placeholders(const std::u16string& text) {
  // Only %s and %d count, and the letter is skipped after a match. So "%d files in %s" gives "ds".
  std::string kinds;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == u'%' && (text[i + 1] == u's' || text[i + 1] == u'd'))
      kinds += static_cast<char>(text[++i]);
  return kinds;
}

std::pair<size_t, size_t> EndBlanks(const std::u16string& text) {
  // Returns leading and trailing space counts: " ok  " gives {1, 2}. An all-blank or empty text
  // gives {size, size}.
  size_t leading = text.find_first_not_of(u' ');
  if (leading == std::u16string::npos)
    return {text.size(), text.size()};
  return {leading, text.size() - 1 - text.find_last_not_of(u' ')};
}

std::shared_ptr<const TResourceModule> English() {
  auto module = LoadResourceModule(BuiltModule(u"update.ENU"));
  // EXPECT rather than ASSERT, because a helper returning a value cannot use ASSERT. Callers stop
  // with ASSERT_TRUE on the result.
  EXPECT_TRUE(module) << "update.ENU is built beside the test program";
  return module;
}

}  // namespace

TEST(EnglishModule, HoldsEveryMessageInEnglishWithItsPlaceholdersAndBlanks) {
  auto english = English();
  ASSERT_TRUE(english);
  int held = 0;
  for (int n = 0; n <= 65535; ++n) {
    auto number = static_cast<TMessageNumber>(n);
    std::u16string french = BuiltInTexts().Text(number);
    std::u16string text = english->Text(number);
    if (french.empty()) {
      EXPECT_EQ(text, u"") << n << ": a number the updater does not have";
      continue;
    }
    ++held;
    ASSERT_FALSE(text.empty()) << n;
    EXPECT_EQ(Placeholders(text), Placeholders(french)) << n;
    EXPECT_EQ(EndBlanks(text), EndBlanks(french)) << n << ": the blanks that join it to what follows";
    // English needs no letters beyond ASCII; the registered sign of 65172 is no letter.
    for (char16_t c : text)
      EXPECT_TRUE(c < 0x80 || c == u'®') << n << ": character " << int(c);
    // Texts in this range may equal the built-in ones; every other held text must differ.
    bool already_english = n >= 65169 && n <= 65181;
    if (!already_english) {
      EXPECT_NE(text, french) << n << " is left in French";
    }
  }
  EXPECT_EQ(held, 71);
  EXPECT_EQ(english->Text(65163), english->Text(65165));
  EXPECT_EQ(english->Text(65182), u"UNKNOWN ERROR");
  EXPECT_EQ(FormatText(english->Text(65149), {std::u16string(u"C:\\App\\kelvo.exe")}),
            u"Restarting -> \"C:\\App\\kelvo.exe\"");
}

TEST(EnglishModule, ItsLayoutTranslatesTheCaptionsAndKeepsTheGeometry) {
  auto english = English();
  ASSERT_TRUE(english);
  auto french_window = MakeUpdaterWindowDouble();
  auto english_window = MakeUpdaterWindowDouble();
  // A null module reads the built-in layout; passing the English module reads its translated one.
  ASSERT_TRUE(ReadComponentResource(u"TFormUpdater", nullptr, *french_window));
  ASSERT_TRUE(ReadComponentResource(u"TFormUpdater", english.get(), *english_window));

  EXPECT_EQ(english_window->Self().Values.at(u"Caption"), Str(u"Updating...."));
  EXPECT_EQ(english_window->Control(u"ButtonDetails").Values.at(u"Caption"), Str(u">> Details"));
  EXPECT_EQ(english_window->Control(u"LabelBottom").Values.at(u"Caption"), Str(u"''"));

  // Apart from the captions, the same properties with the same values.
  auto uncaptioned = [](TRecordingForm& form) {
    std::vector<std::map<std::u16string, TLayoutValue, std::less<>>> values;
    for (TRecordingComponent* part : {&form.Self(), &form.Control(u"LabelBottom"), &form.Control(u"ButtonDetails"),
                                      &form.Control(u"MemoLog")}) {
      values.push_back(part->Values);
      values.back().erase(u"Caption");
    }
    return values;
  };
  EXPECT_EQ(uncaptioned(*english_window), uncaptioned(*french_window));
}
