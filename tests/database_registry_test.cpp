// The settings store against the real hive of the platform (the .reg file on POSIX, the
// registry under Wine), from the shared .reg fixtures.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "base/text.h"
#include "platform/hive.h"
#include "platform/text.h"
#include "settings/database_registry.h"
#include "settings/variant.h"
#include "support/decimal_separator_scope.h"
#include "support/regedit_import.h"
#include "support/test_hive.h"

namespace {

// The message expected when the key itself cannot be opened. It carries the path exactly as the
// test passed it, so the "\\nowhere" case expects a lower-case "nowhere" in its own message.
const std::u16string kNotFound = u"Registry Read Error : Key \\Software\\Kelvo\\Nowhere not found!";
// Suffix of a failed read that kept the variable's default. kCannot instead ends the failures
// where the default itself was refused.
const std::u16string kUsed = u", Default value used...";
const std::u16string kCannot = u", Default value CANNOT be used...";

// "Registry Read Error : -> \Software\Kelvo\Values:" + what
std::u16string Wrapped(const std::u16string& path, const std::u16string& what) {
  // The path is appended directly and then followed by a colon, and what starts with the value
  // name. So Wrapped(u"\\Values", u"Missing : value does not exists." + kUsed) ends in
  // "\\Values:Missing : value does not exists., Default value used...".
  return u"Registry Read Error : -> \\Software\\Kelvo" + path + u":" + what;
}

// The caller's variable in every form a type code can name.
struct TVariable {
  int32_t I32 = 0;
  float F32 = 0;
  double F64 = 0;
  uint8_t U8 = 0;
  uint32_t U32 = 0;
  int64_t I64 = 0;
  std::u16string Text;
  unsigned char Short[256] = {};

  // varDate shares the double and varBoolean shares the byte with varByte. Every other code lands
  // on Short, a length byte plus up to 255 bytes: varShortString is written there, and the refused
  // codes must leave it untouched.
  void* For(int32_t type) {
    switch (type) {
      case varInteger: return &I32;
      case varSingle: return &F32;
      case varDouble:
      case varDate: return &F64;
      case varBoolean:
      case varByte: return &U8;
      case varLongWord: return &U32;
      case varInt64: return &I64;
      case varString: return &Text;
      default: return Short;  // no form: the store must not write it
    }
  }

  // Stores a preset or an expected value in the field of the code, narrowing with static_cast. For
  // example, 4294967295 as varLongWord becomes U32 = 4294967295.
  void Set(int32_t type, const TVariant& v) {
    switch (type) {
      case varInteger: I32 = static_cast<int32_t>(v.Integer()); break;
      case varSingle: F32 = static_cast<float>(v.Float()); break;
      case varDouble:
      case varDate: F64 = v.Float(); break;
      case varBoolean:
      case varByte: U8 = static_cast<uint8_t>(v.Integer()); break;
      case varLongWord: U32 = static_cast<uint32_t>(v.Integer()); break;
      case varInt64: I64 = v.Integer(); break;
      case varString: Text = v.AsText(); break;
      default: {
        // Short strings hold bytes in the system code page, with their count in Short[0], matching
        // the layout the store writes.
        std::string bytes = ToSystemCodePage(v.AsText());
        Short[0] = static_cast<unsigned char>(bytes.size());
        std::memcpy(Short + 1, bytes.data(), bytes.size());
      }
    }
  }

  // The content as text, for comparing and for failure messages.
  std::string Describe(int32_t type) const {
    switch (type) {
      case varInteger: return std::to_string(I32);
      case varSingle: return std::to_string(F32);
      case varDouble:
      case varDate: return std::to_string(F64);
      case varBoolean:
      case varByte: return std::to_string(U8);
      case varLongWord: return std::to_string(U32);
      case varInt64: return std::to_string(I64);
      case varString: return ToUtf8(Text);
      // Returns the Short[0] bytes after the length byte, still in the system code page.
      default: return std::string(reinterpret_cast<const char*>(Short + 1), Short[0]);
    }
  }
};

// Expected values go through the same field and the same narrowing as the read result. For
// example, an expected varByte of 44 is stored and printed as the byte 44, and compared with the
// text of what the store wrote.
std::string Describe(int32_t type, const TVariant& v) {
  TVariable variable;
  variable.Set(type, v);
  return variable.Describe(type);
}

struct TReadCase {
  std::u16string Path;
  std::u16string Name;
  // The read code decides both how the stored data is parsed and which field of TVariable receives
  // it.
  int32_t TypeVar;
  TVariant Preset;  // the variable's content before the read, its default
  // What ReadValueRegisterDFset returns. When false, After equals Preset in every case, so a
  // failed read leaves the variable as it was.
  bool Result;
  TVariant After;         // the variable's content after the read
  std::u16string Error;   // ErrorMessage after the read; empty when it succeeds
};

// The leading backslash makes the key a child of the product key; without it the name is appended
// to the product key's own name.
const std::u16string V = u"\\Values";

// Every read code against value_encodings.reg.
std::vector<TReadCase> EncodingCases() {
  // String cases expect the first and last characters to be dropped whatever they are. "Unquoted"
  // yields "bc", while one- or zero-character values yield "". Boolean cases expect true only for
  // the exact text "Yes", so "LowerYes" reads as false.
  const std::u16string kDefault = u"default";
  // DFset reads use the preset as the default, so each wrapped failure ends in kUsed. A value of
  // another registry type ("Dword", "Qword") fails to read rather than being converted.
  auto failed = [](const std::u16string& name, const std::u16string& what) {
    return Wrapped(V, name + what + kUsed);
  };
  // The integer cases wrap modulo the field size for the unsigned codes. Int300 as varByte gives
  // 44 (300 - 256), TwoTo32 as varLongWord gives 0, and MinusOne gives 4294967295. Above32 as
  // varInteger and Above64 fail instead. varSmallint, varShortInt and varWord fail with "has
  // failed !" when the text parses, but with "Failed to read." for NotDecimal, so parsing comes
  // before the refusal of the code.
  return {
      // Strings: the first and last characters go, whatever they are.
      {V, u"Quoted", varString, kDefault, true, u"C:\\Kelvo\\", u""},
      {V, u"Empty", varString, kDefault, true, u"", u""},
      {V, u"OneChar", varString, kDefault, true, u"", u""},
      {V, u"NoChars", varString, kDefault, true, u"", u""},
      {V, u"Unquoted", varString, kDefault, true, u"bc", u""},
      {V, u"InnerQuotes", varString, kDefault, true, u"say \"hi\"", u""},
      {V, u"Accents", varString, kDefault, true, u"Élan vital ✓", u""},
      {V, u"Expand", varString, kDefault, true, u"%A%", u""},
      {V, u"NulInside", varString, kDefault, true, u"a", u""},
      {V, u"quoted", varString, kDefault, true, u"C:\\Kelvo\\", u""},
      {V, u"Dword", varString, kDefault, false, kDefault, failed(u"Dword", u" : Failed to read.")},
      {V, u"Missing", varString, kDefault, false, kDefault, failed(u"Missing", u" : value does not exists.")},
      {u"\\Nowhere", u"Quoted", varString, kDefault, false, kDefault, kNotFound},
      {u"\\nowhere", u"Quoted", varInt64, int64_t{-1}, false, int64_t{-1},
       u"Registry Read Error : Key \\Software\\Kelvo\\nowhere not found!"},
      // The settings path is appended as it is.
      {u"", u"AtProductKey", varString, kDefault, true, u"product key", u""},
      {u"Updates", u"Where", varString, kDefault, true, u"beside the product key", u""},
      {u"\\Updates", u"Where", varString, kDefault, true, u"below the product key", u""},
      {u"\\UPDATES", u"WHERE", varString, kDefault, true, u"below the product key", u""},
      // Booleans: exactly "Yes".
      {V, u"Yes", varBoolean, false, true, true, u""},
      {V, u"No", varBoolean, true, true, false, u""},
      {V, u"LowerYes", varBoolean, true, true, false, u""},
      {V, u"Dword", varBoolean, true, false, true, failed(u"Dword", u" : Failed to read.")},
      // Integers.
      {V, u"Int300", varInteger, int32_t{7}, true, int32_t{300}, u""},
      {V, u"Int300", varByte, TVariant::OfInteger(varByte, 7), true, TVariant::OfInteger(varByte, 44), u""},
      {V, u"Max32", varInteger, int32_t{7}, true, int32_t{2147483647}, u""},
      {V, u"Above32", varInteger, int32_t{7}, false, int32_t{7}, failed(u"Above32", u" : Failed to read.")},
      {V, u"TwoTo32", varLongWord, TVariant::OfInteger(varLongWord, 7), true, TVariant::OfInteger(varLongWord, 0),
       u""},
      {V, u"MinusOne", varLongWord, TVariant::OfInteger(varLongWord, 7), true,
       TVariant::OfInteger(varLongWord, 4294967295), u""},
      {V, u"Big64", varInt64, int64_t{-1}, true, std::numeric_limits<int64_t>::min(), u""},
      {V, u"TwoTo32", varInt64, int64_t{-1}, true, int64_t{4294967296}, u""},
      {V, u"Above64", varInt64, int64_t{-1}, false, int64_t{-1}, failed(u"Above64", u" : Failed to read.")},
      {V, u"NotDecimal", varInt64, int64_t{-1}, false, int64_t{-1}, failed(u"NotDecimal", u" : Failed to read.")},
      {V, u"Missing", varInt64, int64_t{-1}, false, int64_t{-1}, failed(u"Missing", u" : value does not exists.")},
      {V, u"Dword", varInteger, int32_t{7}, false, int32_t{7}, failed(u"Dword", u" : Failed to read.")},
      {V, u"Qword", varInt64, int64_t{-1}, false, int64_t{-1}, failed(u"Qword", u" : Failed to read.")},
      // Floats (the user's decimal separator is '.' here) and dates.
      {V, u"Float", varDouble, 0.0, true, 1.5, u""},
      {V, u"Float", varSingle, 0.0, true, 1.5, u""},
      {V, u"FloatSci", varDouble, 0.0, true, 1.5e-7, u""},
      {V, u"FloatComma", varDouble, 2.5, false, 2.5, failed(u"FloatComma", u" : Failed to read.")},
      {V, u"Date", varDate, TVariant::OfFloat(varDate, 1), true, TVariant::OfFloat(varDate, 45292.5), u""},
      {V, u"SevenBytes", varDate, TVariant::OfFloat(varDate, 1), false, TVariant::OfFloat(varDate, 1),
       failed(u"SevenBytes", u" : Failed to read.")},
      {V, u"DateAsText", varDate, TVariant::OfFloat(varDate, 1), false, TVariant::OfFloat(varDate, 1),
       failed(u"DateAsText", u" : Failed to read.")},
      // Codes without a form for the variable, and codes the store does not read.
      {V, u"Int300", varSmallint, TVariant(), false, TVariant(), u"Read register for \\ValuesInt300 has failed !"},
      {V, u"Int300", varShortInt, TVariant(), false, TVariant(), u"Read register for \\ValuesInt300 has failed !"},
      {V, u"Int300", varWord, TVariant(), false, TVariant(), u"Read register for \\ValuesInt300 has failed !"},
      {V, u"NotDecimal", varWord, TVariant(), false, TVariant(), failed(u"NotDecimal", u" : Failed to read.")},
      {V, u"Quoted", varUString, TVariant(), false, TVariant(), u"Read register for \\ValuesQuoted has failed !"},
      {V, u"Missing", varUString, TVariant(), false, TVariant(), failed(u"Missing", u" : value does not exists.")},
      {V, u"Quoted", varUInt64, TVariant(), false, TVariant(), u"Read register for \\ValuesQuoted has failed !"},
      {V, u"Quoted", varEmpty, TVariant(), false, TVariant(), failed(u"Quoted", u" Null or empty Variant !")},
      {V, u"Quoted", varCurrency, TVariant(), false, TVariant(), failed(u"Quoted", u" : Data type not supported !")},
      {V, u"Quoted", varOleStr, TVariant(), false, TVariant(), failed(u"Quoted", u" : Data type not supported !")},
      // Short strings: a length byte and the text in the system code page.
      {V, u"Quoted", varShortString, u"default", true, u"C:\\Kelvo\\", u""},
      {V, u"Long300", varShortString, u"default", false, u"default",
       u"Read register for \\ValuesLong300 String too long !"},
      {V, u"Missing", varShortString, u"default", false, u"default", failed(u"Missing", u" : value does not exists.")},
  };
}

// Runs each case through ReadValueRegisterDFset on a store of its own.
void CheckReads(const std::vector<TReadCase>& cases) {
  // Each case gets a fresh store, because ErrorMessage keeps the last failure across later
  // successes and would otherwise leak from one case into the next.
  for (const TReadCase& c : cases) {
    // The trace names path, value and numeric code, so a failing expectation points to its case.
    SCOPED_TRACE(ToUtf8(c.Path + u" " + c.Name) + " as " + std::to_string(c.TypeVar));
    TDatabaseRegistry store;
    TVariable variable;
    // The preset is written before the read. Every failing case expects it back unchanged.
    variable.Set(c.TypeVar, c.Preset);
    // Argument order for DFset reads: path, variable, value name, code.
    EXPECT_EQ(store.ReadValueRegisterDFset(c.Path, variable.For(c.TypeVar), c.Name, c.TypeVar), c.Result);
    // Both sides are compared as text produced from the same field.
    EXPECT_EQ(variable.Describe(c.TypeVar), Describe(c.TypeVar, c.After));
    // An empty expected message on success works only because the store is fresh.
    EXPECT_EQ(store.ErrorMessage, c.Error);
  }
}

TEST(DatabaseRegistry, ReadsEveryEncodingFromTheFixture) {
  // The store parses float text with the user's decimal separator. With '.', "Float" parses while
  // "FloatComma" fails.
  TScopedDecimalSeparator point(u'.');
  // The hive must exist before the store is built and must outlive every read.
  TTestHive hive(HiveFixture("value_encodings.reg"));
  CheckReads(EncodingCases());
}

#ifdef _WIN32
// The same fixture as Windows' own importer leaves it gives the same reads.
TEST(DatabaseRegistry, ReadsTheFixtureAsRegeditImportsIt) {
  TScopedDecimalSeparator point(u'.');
  // The hive starts with only the header line, so regedit's import alone fills it.
  TTestHive hive("Windows Registry Editor Version 5.00\n");
  // The fixture is imported by the system's own importer, so the same case table checks what that
  // importer stores.
  ImportWithRegedit(HiveFixture("value_encodings.reg"));
  CheckReads(EncodingCases());
}
#endif

// These are the typed overloads taking a reference, not the untyped pointer.
TEST(DatabaseRegistry, TypedReadsOfTheUpdaterKeepThePresetOnFailure) {
  TTestHive hive(HiveFixture("value_encodings.reg"));
  TDatabaseRegistry store;
  int64_t size = -1;
  // A missing value returns false and keeps -1, the preset that stands as the default.
  EXPECT_FALSE(store.ReadValueRegisterDFset(u"\\Values", size, u"Missing", varInt64));
  EXPECT_EQ(size, -1);
  EXPECT_TRUE(store.ReadValueRegisterDFset(u"\\Values", size, u"Int300", varInt64));
  EXPECT_EQ(size, 300);
  std::u16string text = u"kept";
  EXPECT_TRUE(store.ReadValueRegisterDFset(u"\\Values", text, u"Quoted", varString));
  EXPECT_EQ(text, u"C:\\Kelvo\\");
  // A type code whose variable has another form is refused before anything is read.
  text = u"kept";
  // A text variable with varInteger is refused before parsing. The message joins path and name
  // with no separator ("\\ValuesInt300").
  EXPECT_FALSE(store.ReadValueRegisterDFset(u"\\Values", text, u"Int300", varInteger));
  EXPECT_EQ(text, u"kept");
  EXPECT_EQ(store.ErrorMessage, u"Read register for \\ValuesInt300 has failed !");
}

TEST(DatabaseRegistry, ErrorMessageKeepsTheLastFailureAcrossSuccesses) {
  TTestHive hive(HiveFixture("value_encodings.reg"));
  TDatabaseRegistry store;
  // A fresh store starts with an empty message.
  EXPECT_EQ(store.ErrorMessage, u"");
  std::u16string text;
  // The key \\Updates exists but holds no ExecPath, so this fails with the missing-value message.
  EXPECT_FALSE(store.ReadValueRegisterDFset(u"\\Updates", text, u"ExecPath", varString));
  const std::u16string first = u"Registry Read Error : -> \\Software\\Kelvo\\Updates:ExecPath : value does not exists., "
                               u"Default value used...";
  EXPECT_EQ(store.ErrorMessage, first);
  EXPECT_TRUE(store.ReadValueRegisterDFset(u"\\Values", text, u"Quoted", varString));
  // The success does not clear the earlier message, so only the return value tells whether a read
  // succeeded.
  EXPECT_EQ(store.ErrorMessage, first);
}

// ReadValueRegister takes an explicit default and checks it against the code before using it.
TEST(DatabaseRegistry, DefaultsThatTheReadCodeCannotHoldAreRefused) {
  TTestHive hive(HiveFixture("value_encodings.reg"));
  struct Case {
    std::u16string Name;
    int32_t TypeVar;
    TVariant Default;
    std::u16string Error;
  } cases[] = {
      {u"Max32", varInteger, 1.5, u"Max32 : Default value has wrong type." + kCannot},
      {u"Float", varSingle, 0.1, u"Float : Default value has wrong type." + kCannot},
      {u"Quoted", varString, int32_t{5}, u"Quoted : Default value has wrong type." + kCannot},
      {u"Quoted", varShortString, int32_t{5}, u"Quoted : Default value has wrong type." + kCannot},
      {u"Missing", varInteger, 1.5, u"Missing : Default value has wrong type." + kCannot},
      {u"Max32", varInteger, u"abc",
       u"Could not convert variant of type (UnicodeString) into type (Integer)" + kCannot},
      {u"Max32", varInteger, TVariant::Null(),
       u"Could not convert variant of type (Null) into type (Integer)" + kCannot},
      {u"Int300", varByte, int32_t{300},
       u"Overflow while converting variant of type (Integer) into type (Byte)" + kCannot},
  };
  // Each case again gets a fresh store, so each message is its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.Name));
    TDatabaseRegistry store;
    TVariable variable;
    // I32 is a sentinel. Only the varInteger cases point the store at it; the others use other
    // fields.
    variable.I32 = 7;
    // Argument order here is path, name, variable, default, code, unlike DFset.
    EXPECT_FALSE(store.ReadValueRegister(V, c.Name, variable.For(c.TypeVar), c.Default, c.TypeVar));
    // The "Missing" case still reports the wrong default rather than the missing value, so the
    // default is checked regardless of whether the value exists. Conversion failures reuse the
    // variant messages, for example "Overflow ... (Byte)" for 300.
    EXPECT_EQ(store.ErrorMessage, Wrapped(V, c.Error));
    EXPECT_EQ(variable.I32, 7);
  }
  // Defaults the conversion leaves unchanged pass: a whole float for an integer, a text
  // that reads as the number.
  TDatabaseRegistry store;
  int32_t number = 0;
  // 2.0 converts to the integer 2 unchanged and is accepted.
  EXPECT_TRUE(store.ReadValueRegister(V, u"Int300", &number, 2.0, varInteger));
  // "12" converts to 12 and is accepted. The stored 300 is still what the variable receives, since
  // the value exists.
  EXPECT_TRUE(store.ReadValueRegister(V, u"Int300", &number, u"12", varInteger));
  EXPECT_EQ(number, 300);
}

TEST(DatabaseRegistry, ShortStringWithADefaultBeyond255Characters) {
  TTestHive hive(HiveFixture("value_encodings.reg"));
  // 300 characters exceed the 255 that a short string's length byte can count.
  const std::u16string too_long(300, u'd');
  unsigned char variable[256];
  // Every byte is filled with 'z' so that any byte the store writes shows up.
  std::memset(variable, 'z', sizeof variable);
  TDatabaseRegistry store;
  // Readable value: the variable becomes an empty short string.
  EXPECT_FALSE(store.ReadValueRegister(V, u"Quoted", variable, too_long, varShortString));
  EXPECT_EQ(store.ErrorMessage, u"Read register for \\ValuesQuoted Default string too long !");
  EXPECT_EQ(variable[0], 0);
  EXPECT_EQ(variable[1], 'z');
  // Missing value or key: that failure, and the variable untouched.
  std::memset(variable, 'z', sizeof variable);
  // A missing value reports the ordinary missing-value message instead, before the default's
  // length matters.
  EXPECT_FALSE(store.ReadValueRegister(V, u"Missing", variable, too_long, varShortString));
  EXPECT_EQ(store.ErrorMessage, Wrapped(V, u"Missing : value does not exists." + kUsed));
  EXPECT_FALSE(store.ReadValueRegister(u"\\Nowhere", u"Quoted", variable, too_long, varShortString));
  EXPECT_EQ(store.ErrorMessage, kNotFound);
  // The buffer is not refilled between the two failing calls, so this checks that neither touched
  // the length byte.
  EXPECT_EQ(variable[0], 'z');
}

TEST(DatabaseRegistry, FloatTextFollowsTheUserDecimalSeparator) {
  // With ',' as separator, writes and reads of float text both follow it.
  TScopedDecimalSeparator comma(u',');
  TTestHive hive(HiveFixture("value_encodings.reg"));
  TDatabaseRegistry store;
  // Argument order for writes: path, value, name.
  store.WriteCFGtoRegister(V, 1.5, u"Written");
  store.WriteCFGtoRegister(V, -2.5e-7, u"WrittenSmall");
  // THive reads the stored data raw; its path includes the product key the store adds.
  THive reg;
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\Kelvo\\Values"));
  // Floats are written with the user's separator and an upper-case exponent, for example -2.5e-7
  // as "-2,5E-7".
  EXPECT_EQ(reg.ReadString(u"Written"), u"1,5");
  EXPECT_EQ(reg.ReadString(u"WrittenSmall"), u"-2,5E-7");
  reg.CloseKey();

  double number = 0;
  EXPECT_TRUE(store.ReadValueRegisterDFset(V, &number, u"Written", varDouble));
  EXPECT_EQ(number, 1.5);
  EXPECT_TRUE(store.ReadValueRegisterDFset(V, &number, u"WrittenSmall", varDouble));
  EXPECT_EQ(number, -2.5e-7);
  // The fixture's "FloatComma" text now parses and reads as 1.5.
  EXPECT_TRUE(store.ReadValueRegisterDFset(V, &number, u"FloatComma", varDouble));
  EXPECT_EQ(number, 1.5);
  // A text with the other separator does not parse.
  EXPECT_FALSE(store.ReadValueRegisterDFset(V, &number, u"Float", varDouble));
  EXPECT_EQ(store.ErrorMessage, Wrapped(V, u"Float : Failed to read." + kUsed));
}

TEST(DatabaseRegistry, WrittenValuesReadBackUnderTheirCodes) {
  // Starts from an empty hive holding only the header line.
  TTestHive hive("Windows Registry Editor Version 5.00\n");
  struct Case {
    TVariant Written;
    int32_t TypeVar;
    TVariant Read;
  } cases[] = {
      {int32_t{-5}, varInteger, int32_t{-5}},
      {TVariant::OfInteger(varSmallint, -7), varInteger, int32_t{-7}},
      {TVariant::OfInteger(varSmallint, 7), varInt64, int64_t{7}},
      {TVariant::OfInteger(varShortInt, -8), varByte, TVariant::OfInteger(varByte, 248)},
      {TVariant::OfInteger(varWord, 65535), varLongWord, TVariant::OfInteger(varLongWord, 65535)},
      {TVariant::OfInteger(varLongWord, 4294967295), varLongWord, TVariant::OfInteger(varLongWord, 4294967295)},
      {std::numeric_limits<int64_t>::min(), varInt64, std::numeric_limits<int64_t>::min()},
      {1.5, varDouble, 1.5},
      {0.1, varDouble, 0.1},
      {-1e20, varDouble, -1e20},
      {1.5e-7, varDouble, 1.5e-7},
      {TVariant::OfFloat(varSingle, 0.1), varSingle, TVariant::OfFloat(varSingle, 0.1)},
      {TVariant::OfFloat(varDate, 45292.75), varDate, TVariant::OfFloat(varDate, 45292.75)},
      {true, varBoolean, true},
      {false, varBoolean, false},
      {u"say \"hi\"", varString, u"say \"hi\""},
      {u"", varString, u""},
      {TVariant::OfAnsi("C:\\Kelvo\\"), varString, u"C:\\Kelvo\\"},
  };
  // One store serves every case. Each value gets its own name, Value0, Value1 and so on, so no
  // write replaces an earlier one.
  TDatabaseRegistry store;
  int n = 0;
  for (const Case& c : cases) {
    std::u16string name = u"Value" + IntToText(n++);
    SCOPED_TRACE(ToUtf8(name));
    // Writing the first value creates \\Written. Written and read codes may differ: varShortInt -8
    // read as varByte gives 248 (256 - 8), and an ANSI text reads back as varString.
    store.WriteCFGtoRegister(u"\\Written", c.Written, name);
    TVariable variable;
    EXPECT_TRUE(store.ReadValueRegisterDFset(u"\\Written", variable.For(c.TypeVar), name, c.TypeVar))
        << ToUtf8(store.ErrorMessage);
    EXPECT_EQ(variable.Describe(c.TypeVar), Describe(c.TypeVar, c.Read));
  }
}

TEST(DatabaseRegistry, WritesStoreTheSharedTextForms) {
  TTestHive hive("Windows Registry Editor Version 5.00\n");
  TDatabaseRegistry store;
  store.WriteCFGtoRegister(u"\\Forms", int32_t{-42}, u"Integer");
  store.WriteCFGtoRegister(u"\\Forms", 1e20, u"Large");
  store.WriteCFGtoRegister(u"\\Forms", 2.5e-6, u"Small");
  store.WriteCFGtoRegister(u"\\Forms", 1234.5, u"Ordinary");
  store.WriteCFGtoRegister(u"\\Forms", true, u"Flag");
  store.WriteCFGtoRegister(u"\\Forms", u"a \"b\"", u"Text");
  store.WriteCFGtoRegister(u"\\Forms", TVariant::OfFloat(varDate, 45292.5), u"When");
  // Writing a string under an existing name replaces the integer stored there.
  store.WriteCFGtoRegister(u"\\Forms", u"new", u"Integer");  // replaces the value

  THive reg;
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\Kelvo\\Forms"));
  // Names are matched without regard to case. Strings are stored wrapped in quotes, with inner
  // quotes left as they are, which is what the read rule of dropping the first and last characters
  // undoes.
  EXPECT_EQ(reg.ReadString(u"integer"), u"\"new\"");
  // Floats use an upper-case exponent only where the value is large or small; 1234.5 stays plain.
  EXPECT_EQ(reg.ReadString(u"Large"), u"1E20");
  EXPECT_EQ(reg.ReadString(u"Small"), u"2.5E-6");
  EXPECT_EQ(reg.ReadString(u"Ordinary"), u"1234.5");
  EXPECT_EQ(reg.ReadString(u"Flag"), u"Yes");
  EXPECT_EQ(reg.ReadString(u"Text"), u"\"a \"b\"\"");
  // A date is stored as 8 bytes of binary data, not as text.
  std::optional<TRegValue> when = reg.ReadValue(u"When");
  ASSERT_TRUE(when);
  EXPECT_EQ(when->Kind, kRegBinary);
  EXPECT_EQ(when->Data, std::string("\x00\x00\x00\x00\x90\x1d\xe6\x40", 8));
  // ReadString yields nothing for a value that is not a string.
  EXPECT_FALSE(reg.ReadString(u"When"));
}

TEST(DatabaseRegistry, RefusedWritesCreateTheKeyAndWriteNothing) {
  TTestHive hive("Windows Registry Editor Version 5.00\n");
  TDatabaseRegistry store;
  // An empty hive has no product key yet.
  EXPECT_FALSE(store.SWKeyExists());
  const TVariant refused[] = {TVariant(), TVariant::Null(), TVariant::OfFloat(varCurrency, 1),
                              TVariant::OfText(varOleStr, u"x"), TVariant::OfInteger(varUInt64, 5),
                              TVariant::OfFloat(varDecimal, 1)};
  for (const TVariant& value : refused)
    store.WriteCFGtoRegister(u"\\Refused", value, u"Value" + IntToText(value.Code()));
  // A refused write still creates its key, but stores no value in it.
  EXPECT_TRUE(store.SubKeyexists(u"\\Refused"));
  THive reg;
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\Kelvo\\Refused"));
  for (const TVariant& value : refused)
    EXPECT_FALSE(reg.ValueExists(u"Value" + IntToText(value.Code()))) << value.Code();
  // Refused writes do not report through ErrorMessage.
  EXPECT_EQ(store.ErrorMessage, u"");
}

TEST(DatabaseRegistry, KeyTestsAndDeletion) {
  TTestHive hive(HiveFixture("value_encodings.reg"));
  TDatabaseRegistry store;
  EXPECT_TRUE(store.SWKeyExists());
  EXPECT_TRUE(store.SubKeyexists(u"\\Values"));
  // Key names match without regard to case.
  EXPECT_TRUE(store.SubKeyexists(u"\\values"));
  // With no leading backslash, "Updates" is appended to the product key's name and so names a
  // sibling key.
  EXPECT_TRUE(store.SubKeyexists(u"Updates"));  // \Software\KelvoUpdates
  EXPECT_FALSE(store.SubKeyexists(u"\\Nowhere"));

  store.WriteCFGtoRegister(u"\\Values\\Deep\\Deeper", int32_t{1}, u"One");
  // Deletion removes the whole subtree, including the keys two levels deeper that were written
  // just before.
  store.DeleteKey(u"\\Values");
  EXPECT_FALSE(store.SubKeyexists(u"\\Values"));
  EXPECT_FALSE(store.SubKeyexists(u"\\Values\\Deep\\Deeper"));
  EXPECT_TRUE(store.SubKeyexists(u"\\Updates"));
  store.DeleteKey(u"\\Nowhere");  // reports nothing

  // An empty path deletes the product key itself. The sibling key whose name extends the product
  // key's name survives.
  store.DeleteKey(u"");
  EXPECT_FALSE(store.SWKeyExists());
  EXPECT_TRUE(store.SubKeyexists(u"Updates"));  // a neighbour, not below the product key
}

}  // namespace
