/*
 * Tests the layout reader, which applies a text window description to a form double that already
 * exists. The cases cover the built-in TFormUpdater layout, every value kind, error messages that
 * carry a line number, values the text leaves alone, the difference between TReader and
 * TAsInheritedReader, and damaged or deeply nested input. TRecordingForm keeps the value of each
 * property set in Values and their order in SetOrder, so a test can check both the final values
 * and which properties were set at all.
 */
#include <gtest/gtest.h>

#include "lang/component_reader.h"
#include "lang/component_resource.h"
#include "lang/form_updater_layout.h"
#include "support/recording_form.h"

using TKind = TLayoutValue::TKind;

namespace {

// A window whose root takes one property of each kind.
std::unique_ptr<TRecordingForm> MakeValueForm() {
  // The root accepts these properties with these kinds; the failure cases rely on a name outside
  // this map or a value of the wrong kind.
  auto form = std::make_unique<TRecordingForm>(
      std::vector<std::u16string>{u"TValueForm"},
      std::map<std::u16string, TKind>{{u"Text", TKind::String}, {u"Number", TKind::Integer},
                                      {u"Flag", TKind::Boolean}, {u"Name", TKind::Identifier},
                                      {u"Members", TKind::Set}, {u"Font.Name", TKind::String}});
  // Child takes only Text, so "Glyph" on it fails with "has no property".
  form->AddControl(u"Child", {{u"Text", TKind::String}});
  return form;
}

std::u16string ReadError(const std::string& text, TLayoutForm& form) {
  try {
    // The inherited reader matches nested objects such as Child to existing controls instead of
    // creating them.
    TAsInheritedReader(text).ReadRootComponent(form);
  } catch (const EReadError& e) {
    return e.Message();
  }
  // The tests compare against this marker to mean success.
  return u"(read without error)";
}

}  // namespace

TEST(LayoutReader, TheBuiltInLayoutSetsTheUpdaterWindowAsDesigned) {
  auto form = MakeUpdaterWindowDouble();
  ASSERT_TRUE(ReadComponentResource(u"TFormUpdater", nullptr, *form));

  TRecordingComponent& window = form->Self();
  // Values are compared as decoded UTF-16 text, so the accented captions check how the reader
  // decodes characters.
  EXPECT_EQ(window.Values.at(u"Caption"), Str(u"Mise à jour...."));
  EXPECT_EQ(window.Values.at(u"Left"), Int(379));
  EXPECT_EQ(window.Values.at(u"Top"), Int(348));
  EXPECT_EQ(window.Values.at(u"ClientWidth"), Int(352));
  EXPECT_EQ(window.Values.at(u"ClientHeight"), Int(60));
  EXPECT_EQ(window.Values.at(u"BorderStyle"), Ident(u"bsToolWindow"));
  EXPECT_EQ(window.Values.at(u"Position"), Ident(u"poScreenCenter"));
  EXPECT_EQ(window.Values.at(u"Font.Name"), Str(u"MS Sans Serif"));
  EXPECT_EQ(window.Values.at(u"Font.Height"), Int(-11));
  EXPECT_EQ(window.Values.at(u"Font.Style"), TLayoutValue::Set({}));
  EXPECT_EQ(window.Values.at(u"OldCreateOrder"), TLayoutValue::Boolean(false));
  EXPECT_EQ(window.Values.at(u"OnCreate"), Ident(u"FormCreate"));
  EXPECT_EQ(window.Values.at(u"OnActivate"), Ident(u"FormActivate"));
  EXPECT_EQ(window.Values.at(u"OnCloseQuery"), Ident(u"FormCloseQuery"));

  TRecordingComponent& label = form->Control(u"LabelBottom");
  EXPECT_EQ(label.Values.at(u"Caption"), Str(u"''")) << "two apostrophe characters";
  EXPECT_EQ(label.Values.at(u"Left"), Int(9));
  TRecordingComponent& button = form->Control(u"ButtonDetails");
  EXPECT_EQ(button.Values.at(u"Caption"), Str(u">> Détails"));
  EXPECT_EQ(button.Values.at(u"TabOrder"), Int(0));
  EXPECT_EQ(button.Values.at(u"OnClick"), Ident(u"ButtonDetailsClick"));
  // The properties are set in the order the text gives them, each one once.
  EXPECT_EQ(button.SetOrder, (std::vector<std::u16string>{u"Left", u"Top", u"Width", u"Height", u"Caption",
                                                          u"TabOrder", u"OnClick"}));
  TRecordingComponent& memo = form->Control(u"MemoLog");
  EXPECT_EQ(memo.Values.at(u"Top"), Int(60)) << "just below the folded client area";
  EXPECT_EQ(memo.Values.at(u"Height"), Int(149));
  EXPECT_EQ(memo.Values.at(u"ScrollBars"), Ident(u"ssBoth"));
  EXPECT_EQ(memo.Values.at(u"TabOrder"), Int(1));

  auto other = MakeUpdaterWindowDouble();
  // A resource name that is not known reads nothing and sets no property.
  EXPECT_FALSE(ReadComponentResource(u"TFormOther", nullptr, *other));
  EXPECT_TRUE(other->Self().SetOrder.empty());
}

TEST(LayoutReader, ReadsEveryKindOfValue) {
  // The cases cover doubled apostrophes, decimal and $-hex character codes, UTF-8 inside quotes, +
  // joins across lines, signed and hex integers at the 64-bit limits, booleans in any case,
  // identifiers and sets.
  struct Case {
    std::string line;
    std::u16string property;
    TLayoutValue value;
  } cases[] = {
      {"Text = 'It''s'", u"Text", Str(u"It's")},
      {"Text = ''", u"Text", Str(u"")},
      {"Text = 'Mise '#224' jour'", u"Text", Str(u"Mise à jour")},
      {"Text = 'D\xC3\xA9tails'", u"Text", Str(u"Détails")},
      {"Text = #$E9#39'a'", u"Text", Str(u"é'a")},
      {"Text = 'one'#13#10'two'", u"Text", Str(u"one\r\ntwo")},
      {"Text = 'joined ' +\n    'across lines'", u"Text", Str(u"joined across lines")},
      {"Number = -11", u"Number", Int(-11)},
      {"Number = +7", u"Number", Int(7)},
      {"Number = $7FFFFFFFFFFFFFFF", u"Number", Int(INT64_MAX)},
      {"Number = -9223372036854775808", u"Number", Int(INT64_MIN)},
      {"Flag = True", u"Flag", TLayoutValue::Boolean(true)},
      {"Flag = false", u"Flag", TLayoutValue::Boolean(false)},
      {"Name = bsToolWindow", u"Name", Ident(u"bsToolWindow")},
      {"Members = [fsBold, fsItalic]", u"Members", TLayoutValue::Set({u"fsBold", u"fsItalic"})},
      {"Members = [ ]", u"Members", TLayoutValue::Set({})},
      {"Font.Name = 'Tahoma'", u"Font.Name", Str(u"Tahoma")},
  };
  for (const Case& c : cases) {
    auto form = MakeValueForm();
    // Each case is wrapped with a UTF-8 byte order mark, CRLF line ends and an upper-case OBJECT,
    // so the reader must accept those forms too.
    std::string text = "\xEF\xBB\xBFOBJECT F: TValueForm\r\n  " + c.line + "\r\nEnd\r\n";
    EXPECT_EQ(ReadError(text, *form), u"(read without error)") << c.line;
    auto it = form->Self().Values.find(c.property);
    ASSERT_NE(it, form->Self().Values.end()) << c.line;
    EXPECT_EQ(it->second, c.value) << c.line;
  }
}

TEST(LayoutReader, FailuresNameTheLineAndTheCause) {
  struct Case {
    std::string text;
    std::u16string message;
  } cases[] = {
      {"", u"Layout line 1: expected object, inherited or inline"},
      {"object F: TF\n  object ButtonHelp: TButton\n  end\nend\n",
       u"Layout line 2: the window has no control \"ButtonHelp\""},
      {"object F: TF\n  object Child: TLabel\n    Glyph = 3\n  end\nend\n", u"Layout line 3: Child has no property Glyph"},
      {"object F: TF\n\n  Text = 5\nend\n", u"Layout line 3: F.Text: expected a string, found 5"},
      {"object F: TF\n  Flag = 'yes'\nend\n", u"Layout line 2: F.Flag: expected a boolean, found 'yes'"},
      {"object F: TF\n  Text = 'open\nend\n", u"Layout line 2: unterminated string"},
      {"object F: TF\n  Text = #70000\nend\n", u"Layout line 2: character code out of range"},
      {"object F: TF\n  Text = #\nend\n", u"Layout line 2: malformed character code"},
      {"object F: TF\n  Number = 9223372036854775808\nend\n", u"Layout line 2: number out of range"},
      {"object F: TF\n  Number = 1.5\nend\n", u"Layout line 2: malformed number"},
      {"object F: TF\n  Text = 'a' + 3\nend\n", u"Layout line 2: expected a string after +"},
      {"object F: TF\n  Members = [a b]\nend\n", u"Layout line 2: expected ,"},
      {"object F: TF\n  Text = ('a' 'b')\nend\n", u"Layout line 2: lists, collections and binary data are not supported"},
      {"object F: TF\n  Text\nend\n", u"Layout line 3: expected ="},
      {"object F: TF\n  Text = 'a'\n", u"Layout line 3: expected end"},
      {"object F: TF\nend\nend\n", u"Layout line 3: text after the end of the window"},
      {"object F TF\nend\n", u"Layout line 1: expected :"},
      {"object F.G: TF\nend\n", u"Layout line 1: expected a component name"},
      {"object F: TF\n  Text = 'a'\x01\nend\n", u"Layout line 2: unexpected character #1"},
      // The position after the class name is checked though nothing uses it.
      {"object F: TF [x]\nend\n", u"Layout line 1: expected a position"},
      {"object F: TF [-1]\nend\n", u"Layout line 1: expected a position"},
      {"object F: TF [2147483648]\nend\n", u"Layout line 1: expected a position"},
      {"object F: TF [0\nend\n", u"Layout line 2: expected ]"},
  };
  // A fresh form for each case keeps one partial read from affecting the next.
  for (const Case& c : cases) {
    auto form = MakeValueForm();
    EXPECT_EQ(ReadError(c.text, *form), c.message) << c.text;
  }
}

TEST(LayoutReader, PropertiesAreSetAsReadAndUnmentionedOnesKeepTheirValues) {
  auto form = MakeUpdaterWindowDouble();
  // Height is preset so the test can show that a value the text does not mention survives.
  form->Control(u"MemoLog").Values.insert_or_assign(u"Height", Int(149));
  std::string text =
      "object FormUpdater: TFormUpdater\n"
      "  Caption = 'Updating....'\n"
      "  object ButtonDetails: TButton\n"
      "    Caption = '>> Details'\n"
      "  end\n"
      "  object Ghost: TButton\n"
      "  end\n"
      "end\n";
  // The read stops at Ghost, but the properties set before it stay set: Caption has already
  // changed.
  EXPECT_EQ(ReadError(text, *form), u"Layout line 6: the window has no control \"Ghost\"");
  EXPECT_EQ(form->Self().Values.at(u"Caption"), Str(u"Updating...."));
  EXPECT_EQ(form->Control(u"ButtonDetails").SetOrder, std::vector<std::u16string>{u"Caption"});
  EXPECT_EQ(form->Control(u"MemoLog").Values.at(u"Height"), Int(149));
  EXPECT_TRUE(form->Control(u"MemoLog").SetOrder.empty());
}

TEST(LayoutReader, OnlyTheInheritedReaderTakesEveryComponentAsExisting) {
  const std::string inherited = "inherited F: TF\n  inherited Child: TLabel [0]\n    Text = 'x'\n  end\nend\n";
  // "object" and "inline" both name a component to create.
  for (const std::string keyword : {"object", "inline"}) {
    const std::string plain = "object F: TF\n  " + keyword + " Child: TLabel [1]\n    Text = 'x'\n  end\nend\n";

    auto form = MakeValueForm();
    try {
      // The plain reader refuses to create Child and sets none of its properties.
      TReader(plain).ReadRootComponent(*form);
      ADD_FAILURE() << "the plain reader would have had to create Child: " << keyword;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), u"Layout line 2: cannot create \"Child\": a layout only sets the properties of existing controls")
          << keyword;
    }
    EXPECT_TRUE(form->Control(u"Child").SetOrder.empty()) << keyword;

    // The plain reader still accepts "inherited" children on the same form.
    TReader(inherited).ReadRootComponent(*form);
    EXPECT_EQ(form->Control(u"Child").Values.at(u"Text"), Str(u"x")) << keyword;

    auto again = MakeValueForm();
    // The inherited reader treats "object" and "inline" children as existing controls.
    TAsInheritedReader(plain).ReadRootComponent(*again);
    EXPECT_EQ(again->Control(u"Child").Values.at(u"Text"), Str(u"x")) << keyword;
  }
}

TEST(LayoutReader, DamagedTextFailsCleanly) {
  // Every cut of the built-in layout, and nesting far deeper than a window has.
  std::string layout(kFormUpdaterLayout);
  int read = 0;
  // Every prefix of the layout is read; any exception other than EReadError escapes and fails the
  // test.
  for (size_t length = 0; length < layout.size(); ++length) {
    auto form = MakeUpdaterWindowDouble();
    try {
      TAsInheritedReader(layout.substr(0, length)).ReadRootComponent(*form);
      ++read;
    } catch (const EReadError&) {
    }
  }
  EXPECT_EQ(read, 1) << "only the cut of the final line break reads whole";

  std::string deep = "object F: TF\n";
  for (int i = 0; i < 100000; ++i)
    deep += "object Child: TLabel\n";
  auto form = MakeValueForm();
  EXPECT_EQ(ReadError(deep, *form), u"Layout line 33: objects nested too deeply");
}
