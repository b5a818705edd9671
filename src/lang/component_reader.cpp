/*
 * A token reader, TParser, walks the layout text one token at a time, always holding the current
 * token in Kind, Word, Number and Symbol. TReader parses recursively on top of it.
 * ReadRootComponent loads the first token. ReadComponent reads an object header and sets
 * HeaderFlags from the keyword, then calls the virtual ReadPrefix to get the flags, so an override
 * such as TAsInheritedReader can change them. It then picks the target control, applies each
 * property through ReadProperty and recurses into nested objects. Every error throws EReadError
 * carrying a line number.
 */
#include "lang/component_reader.h"

#include <limits>

#include "base/ascii_case.h"
#include "base/text.h"

namespace {

// Deeper nesting than any window has; it keeps a hostile layout from exhausting the stack.
constexpr int kDeepestObject = 32;

enum class TToken { End, Identifier, Integer, String, Symbol };

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a digit in base 10 or 16, or -1.
int DigitValue(char c, int base) {
  // Example: 'b' gives 11 in base 16 and -1 in base 10, so the digit loops stop at the first
  // character that is not a digit of the base.
  if (IsDigit(c))
    return c - '0';
  if (base == 16 && c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

}  // namespace

// The tokens of the layout text, one at a time.
struct TReader::TParser {
  std::string_view Text;
  // Line counts the newlines SkipBlanks has passed. TokenLine is the line where the current token
  // starts, so errors point at the token, not at text read past it.
  size_t At = 0;
  int Line = 1;

  TToken Kind = TToken::End;
  int TokenLine = 1;
  std::u16string Word;  // identifier or string
  long long Number = 0;
  char Symbol = 0;

  // The header of the object being read, which ReadPrefix takes.
  TFilerFlags HeaderFlags = 0;

  // Fail reports the current token's line. FailAt is for errors found after the tokens of an
  // object or property have been consumed, which use the line saved at its start.
  [[noreturn]] void Fail(const std::u16string& what) const { FailAt(TokenLine, what); }
  [[noreturn]] static void FailAt(int line, const std::u16string& what) {
    throw EReadError(u"Layout line " + IntToText(line) + u": " + what);
  }

  // Keywords match without regard to ASCII case, so "END" closes an object as "end" does.
  bool IsWord(std::u16string_view word) const { return Kind == TToken::Identifier && SameTextIgnoringAsciiCase(Word, word); }
  bool IsSymbol(char symbol) const { return Kind == TToken::Symbol && Symbol == symbol; }
  bool AtObject() const { return IsWord(u"object") || IsWord(u"inherited") || IsWord(u"inline"); }

  void Expect(char symbol) {
    if (!IsSymbol(symbol))
      Fail(u"expected " + std::u16string(1, static_cast<char16_t>(symbol)));
    Next();
  }

  // Dotted identifiers are refused, since ReadIdentifier joins property paths such as Font.Name
  // into one word and no component or class name has a dot.
  std::u16string ExpectName(const char16_t* what) {
    if (Kind != TToken::Identifier || Word.find(u'.') != std::u16string::npos)
      Fail(std::u16string(u"expected ") + what);
    std::u16string name = Word;
    Next();
    return name;
  }

  // Each branch consumes the whole value and leaves the following token current. Example: 'a' +
  // 'b' gives "ab". True and False in any case become booleans, and other identifiers such as
  // bsToolWindow stay identifiers.
  TLayoutValue ReadValue(const std::u16string& property) {
    if (Kind == TToken::Integer) {
      long long number = Number;
      Next();
      return TLayoutValue::Integer(number);
    }
    if (Kind == TToken::String) {
      std::u16string text = Word;
      Next();
      while (IsSymbol('+')) {
        Next();
        if (Kind != TToken::String)
          Fail(u"expected a string after +");
        text += Word;
        Next();
      }
      return TLayoutValue::String(std::move(text));
    }
    if (Kind == TToken::Identifier) {
      bool is_true = IsWord(u"True"), is_false = IsWord(u"False");
      std::u16string word = Word;
      Next();
      return is_true || is_false ? TLayoutValue::Boolean(is_true) : TLayoutValue::Identifier(std::move(word));
    }
    if (IsSymbol('[')) {
      std::vector<std::u16string> members;
      Next();
      // A comma is required between members but not before the first, so "[]" is the empty set and
      // "[a,]" fails in ExpectName on ']'.
      while (!IsSymbol(']')) {
        if (!members.empty())
          Expect(',');
        members.push_back(ExpectName(u"a set member"));
      }
      Next();
      return TLayoutValue::Set(std::move(members));
    }
    if (IsSymbol('(') || IsSymbol('<') || IsSymbol('{'))
      Fail(u"lists, collections and binary data are not supported");
    // Fail never returns, so no value is needed after it.
    Fail(u"expected a value for " + property);
  }

  // Past the end this returns '\0', which no character class matches, so every scanning loop stops
  // at the end of the text.
  char Peek(size_t ahead = 0) const { return At + ahead < Text.size() ? Text[At + ahead] : '\0'; }

  // A sign starts a number only when a digit or '$' follows it. In 'a' + 'b' the '+' is followed
  // by a blank and becomes a symbol, while a '-' that starts no number matches no symbol and
  // fails.
  void Next() {
    SkipBlanks();
    TokenLine = Line;
    Word.clear();
    if (At >= Text.size()) {
      Kind = TToken::End;
      return;
    }
    char c = Text[At];
    if (IsLetter(c))
      ReadIdentifier();
    else if (IsDigit(c) || c == '$' || ((c == '-' || c == '+') && (IsDigit(Peek(1)) || Peek(1) == '$')))
      ReadInteger();
    else if (c == '\'' || c == '#')
      ReadString();
    else if (std::string_view("=:[],+()<>{}").find(c) != std::string_view::npos) {
      Kind = TToken::Symbol;
      Symbol = c;
      ++At;
    } else {
      Fail(u"unexpected character #" + IntToText(static_cast<unsigned char>(c)));
    }
  }

  // Only blanks and line breaks are skipped; the text has no comment syntax.
  void SkipBlanks() {
    while (At < Text.size()) {
      char c = Text[At];
      if (c == '\n')
        ++Line;
      else if (c != ' ' && c != '\t' && c != '\r')
        return;
      ++At;
    }
  }

  // Letters, digits and underscores; dots join the parts of a property path (Font.Name).
  void ReadIdentifier() {
    Kind = TToken::Identifier;
    for (;;) {
      while (IsLetter(Peek()) || IsDigit(Peek()))
        Word += static_cast<char16_t>(Text[At++]);
      // A dot joins only when a letter follows: "Font.Name" is one word, but "a.1" stops at "a"
      // and the '.' then fails as an unexpected character.
      if (Peek() != '.' || !IsLetter(Peek(1)))
        return;
      Word += u'.';
      ++At;
    }
  }

  void ReadInteger() {
    Kind = TToken::Integer;
    bool negative = Peek() == '-';
    if (Peek() == '-' || Peek() == '+')
      ++At;
    int base = Peek() == '$' ? 16 : 10;
    if (base == 16)
      ++At;
    unsigned long long magnitude = 0;
    int digits = 0;
    for (int d; (d = DigitValue(Peek(), base)) >= 0; ++At, ++digits) {
      // This tests magnitude * base + d <= max without overflowing: the multiply runs only when
      // magnitude <= (max - d) / base.
      if (magnitude > (std::numeric_limits<unsigned long long>::max() - d) / base)
        Fail(u"number out of range");
      magnitude = magnitude * base + d;
    }
    // Rejects a lone "$" as well as "12abc" and "1.5", where the number runs into a letter or dot.
    if (digits == 0 || IsLetter(Peek()) || IsDigit(Peek()) || Peek() == '.')
      Fail(u"malformed number");
    // A negative number may reach one more than the largest long long, so -9223372036854775808 is
    // accepted. 0 - magnitude is computed in unsigned arithmetic and wraps to the value whose
    // conversion gives the minimum.
    unsigned long long limit = static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + negative;
    if (magnitude > limit)
      Fail(u"number out of range");
    Number = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
  }

  // Quoted pieces and #NNN characters side by side make one string.
  void ReadString() {
    Kind = TToken::String;
    while (Peek() == '\'' || Peek() == '#') {
      if (Peek() == '#') {
        ++At;
        // Character codes take the same decimal or $hex forms as integers: #224 and #$E0 give the
        // same unit.
        int base = Peek() == '$' ? 16 : 10;
        if (base == 16)
          ++At;
        long code = 0;
        int digits = 0;
        for (int d; (d = DigitValue(Peek(), base)) >= 0; ++At, ++digits) {
          code = code * base + d;
          // The check runs after each digit, so the code can never grow past 0xFFFF * 16 + 15
          // before the failure is raised.
          if (code > 0xFFFF)
            Fail(u"character code out of range");
        }
        if (digits == 0)
          Fail(u"malformed character code");
        Word += static_cast<char16_t>(code);
        continue;
      }
      std::string piece;
      // The raw bytes of a quoted piece are collected and converted from UTF-8 together, so
      // multibyte characters stay whole. A doubled quote stands for one quote: '''''' yields two
      // quote characters.
      for (++At;; ++At) {
        if (At >= Text.size() || Peek() == '\n' || Peek() == '\r')
          Fail(u"unterminated string");
        if (Peek() == '\'') {
          if (Peek(1) != '\'')
            break;
          ++At;
        }
        piece += Text[At];
      }
      ++At;
      Word += FromUtf8(piece);
    }
  }
};

// A UTF-8 byte order mark is dropped. No token is read until ReadRootComponent.
TReader::TReader(std::string_view text) : parser_(std::make_unique<TParser>()) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  parser_->Text = text;
}

TReader::~TReader() = default;

// HeaderFlags was set from the keyword by ReadComponent just before this call.
void TReader::ReadPrefix(TFilerFlags& flags) { flags = parser_->HeaderFlags; }

void TReader::ReadRootComponent(TLayoutForm& root) {
  // Loads the first token, which ReadComponent expects to be current.
  parser_->Next();
  ReadComponent(root, true, 0);
  if (parser_->Kind != TToken::End)
    parser_->Fail(u"text after the end of the window");
}

void TReader::ReadComponent(TLayoutForm& root, bool is_root, int depth) {
  TParser& p = *parser_;
  // The line of the object keyword, kept for errors raised after the header has been consumed.
  int line = p.TokenLine;
  if (!p.AtObject())
    p.Fail(u"expected object, inherited or inline");
  // Only "inherited" sets ffInherited; "object" and "inline" give no flags unless ReadPrefix adds
  // them.
  p.HeaderFlags = p.IsWord(u"inherited") ? TFilerFlags{ffInherited} : 0;
  p.Next();
  std::u16string name = p.ExpectName(u"a component name");
  p.Expect(':');
  p.ExpectName(u"a class name");
  // A position among the siblings, "[n]": checked, then ignored, as the controls exist
  // already and a layout never reorders them.
  if (p.IsSymbol('[')) {
    p.Next();
    if (p.Kind != TToken::Integer || p.Number < 0 || p.Number > std::numeric_limits<int>::max())
      p.Fail(u"expected a position");
    p.Next();
    p.Expect(']');
  }

  TFilerFlags flags = 0;
  ReadPrefix(flags);
  // The root is the window being read into, whatever its stored name.
  TLayoutComponent* component = &root;
  if (!is_root) {
    if (!(flags & ffInherited))
      p.FailAt(line, u"cannot create \"" + name + u"\": a layout only sets the properties of existing controls");
    // Nested names are searched in the whole window, not under the enclosing object.
    component = root.FindComponent(name);
    if (!component)
      p.FailAt(line, u"the window has no control \"" + name + u"\"");
  }

  // Properties must come before nested objects. A property after a nested object reaches the "end"
  // check below and fails there.
  while (p.Kind == TToken::Identifier && !p.AtObject() && !p.IsWord(u"end"))
    ReadProperty(*component, name);
  while (p.AtObject()) {
    // The root is depth 0, so nesting stops at depth 31.
    if (depth + 1 >= kDeepestObject)
      p.Fail(u"objects nested too deeply");
    ReadComponent(root, false, depth + 1);
  }
  if (!p.IsWord(u"end"))
    p.Fail(u"expected end");
  p.Next();
}

void TReader::ReadProperty(TLayoutComponent& component, std::u16string_view component_name) {
  TParser& p = *parser_;
  int line = p.TokenLine;
  // The name is the current identifier, possibly a dotted path such as Font.Style.
  std::u16string name = p.Word;
  p.Next();
  p.Expect('=');

  TLayoutValue value = p.ReadValue(name);

  bool known;
  try {
    known = component.SetProperty(name, value);
  } catch (const Exception& e) {
    // A failure inside SetProperty is thrown again with the component, the property and the line
    // of the property's name.
    p.FailAt(line, std::u16string(component_name) + u"." + name + u": " + e.Message());
  }
  // False from SetProperty means the component has no such property.
  if (!known)
    p.FailAt(line, std::u16string(component_name) + u" has no property " + name);
}

void TAsInheritedReader::ReadPrefix(TFilerFlags& flags) {
  TReader::ReadPrefix(flags);
  // Every object, whatever its keyword, is treated as an existing control.
  flags |= ffInherited;
}
