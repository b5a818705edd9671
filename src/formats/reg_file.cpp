/*
 * Parses .reg text limited to HKEY_CURRENT_USER into an in-memory key tree and writes such a tree
 * back as .reg text. TParser reads the text line by line, keeps the current key in key_ and
 * has_key_, and applies section and value lines to a TRegTree, throwing ERegFileError with the
 * line number at the first bad line. TRegTree keeps keys in one vector addressed by TKeyId and
 * finds children and values by case-folded name through hash multimaps; deletions only mark
 * entries dead, so ids and indexes stay valid. WriteRegText emits every live key in creation
 * order, quoting texts that read back to the same bytes and using hex for the rest.
 */
#include "formats/reg_file.h"

#include <algorithm>
#include <cstdio>

#include "base/ascii_case.h"
#include "base/fnv1a.h"
#include "base/text.h"

namespace {

// The first line every parsed text must carry and every written text starts with.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
// Every section must lie under this root; it is written before each key path and cut off before a
// path reaches the tree.
constexpr std::u16string_view kRootName = u"HKEY_CURRENT_USER";

// Folds a UTF-16 unit to the capital it is compared as: ASCII letters, Latin-1 small letters other
// than U+00F7, U+00FF, the pairs of Latin Extended-A, Greek, Cyrillic and full-width a to z; every
// other unit is its own fold. Names that fold alike are the same name in the tree.
char16_t FoldChar(char16_t c) {
  if (c < 0x80)
    return AsciiUpper(c);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
    return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF)
    return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
      return c;  // no capital of their own in the registry's table
    // In most of this block the capital is even and its small letter the next odd unit; in these
    // two ranges the pairing is shifted and the capital is odd. Example: 0x101 folds to 0x100,
    // 0x13A to 0x139.
    bool odd_pairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    bool lower = odd_pairs ? c % 2 == 0 : c % 2 == 1;
    return lower ? static_cast<char16_t>(c - 1) : c;
  }
  // Handled before the Greek range, whose rule would give 0x3A2 rather than 0x3A3.
  if (c == 0x3C2)
    return 0x3A3;  // final sigma
  if (c >= 0x3B1 && c <= 0x3CB)
    return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F)
    return static_cast<char16_t>(c - 0x20);
  // These sixteen small letters lie 0x50 above their capitals, not 0x20.
  if (c >= 0x450 && c <= 0x45F)
    return static_cast<char16_t>(c - 0x50);
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
    return c % 2 == 1 ? static_cast<char16_t>(c - 1) : c;
  if (c >= 0xFF41 && c <= 0xFF5A)
    return static_cast<char16_t>(c - 0x20);
  return c;
}

// Names split on '\', skipping empty ones.
std::vector<std::u16string_view> SplitKeyPath(std::u16string_view path) {
  std::vector<std::u16string_view> names;
  size_t start = 0;
  // Running until start passes the size makes the last name count without a trailing backslash.
  // Example: \A\\B gives A and B; an empty path gives no names, which stands for the root.
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos)
      end = path.size();
    if (end > start)
      names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// Line breaks cannot stand in a .reg name; NUL ends a name for the registry's API.
bool WritableName(std::u16string_view name) {
  return name.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string_view::npos;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Each byte is folded as a single unit, so a byte at 0x80 or above, part of a multi-byte UTF-8
// sequence, never equals a byte of the ASCII prefixes "dword:" and "hex" passed here.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (FoldChar(static_cast<unsigned char>(s[i])) != FoldChar(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

class TParser {
public:
  explicit TParser(std::string_view text) : text_(text) {}

  TRegTree Parse() {
    // A UTF-8 byte-order mark is dropped before anything else is checked.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF")
      text_.remove_prefix(3);
    if (size_t valid = ValidUtf8Length(text_); valid < text_.size()) {
      line_number_ = 1 + std::count(text_.begin(), text_.begin() + valid, '\n');
      Fail(u"not UTF-8 text");
    }
    std::string_view header;
    if (!NextLine(header) || TrimRight(header) != kHeader) {
      // Set here because an empty text leaves the counter at 0.
      line_number_ = 1;
      Fail(u"the first line is not \"" + FromUtf8(kHeader) + u"\"");
    }
    std::string_view line;
    // Leading blanks are dropped, then blank lines and ';' comments skipped; a line's first
    // character picks section or value. Hex continuation lines are consumed inside Value, not
    // here.
    while (NextLine(line)) {
      line = TrimLeft(line);
      if (line.empty() || line.front() == ';')
        continue;
      if (line.front() == '[')
        Section(line);
      else if (line.front() == '"' || line.front() == '@')
        Value(line);
      else
        Fail(u"neither a section nor a value");
    }
    return std::move(tree_);
  }

private:
  [[noreturn]] void Fail(const std::u16string& what) const {
    // Every parse error leaves through here, carrying the number of the line last read.
    throw ERegFileError(u"line " + IntToText(static_cast<long long>(line_number_)) + u": " + what, line_number_);
  }

  // The next line without its line break; false at the end.
  bool NextLine(std::string_view& line) {
    // After a last line without a line break pos_ ends one past the size, and after a final line
    // break it ends at the size; either way the next call reports the end, so no empty line is
    // counted after the last break.
    if (pos_ >= text_.size())
      return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos)
      end = text_.size();
    line = text_.substr(pos_, end - pos_);
    // One '\r' is stripped, so CRLF and LF line ends both work.
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    pos_ = end + 1;
    ++line_number_;
    return true;
  }

  void Section(std::string_view line) {
    line = TrimRight(line);
    // The line starts with '[', so it is never empty here; a lone "[" fails as unclosed.
    if (line.back() != ']')
      Fail(u"a section without its closing ']'");
    std::string_view name = line.substr(1, line.size() - 2);
    bool deleting = !name.empty() && name.front() == '-';
    if (deleting)
      name.remove_prefix(1);
    std::u16string path = FromUtf8(name);
    std::u16string_view rest(path);
    // The root is compared folded and must be the whole name or be followed by a backslash:
    // "hkey_current_user\Software" passes, "HKEY_CURRENT_USERX" fails. What remains begins with
    // that backslash, which SplitKeyPath skips.
    if (FoldName(rest.substr(0, kRootName.size())) != kRootName ||
        (rest.size() > kRootName.size() && rest[kRootName.size()] != u'\\'))
      Fail(u"a section outside HKEY_CURRENT_USER");
    rest.remove_prefix(kRootName.size());
    // Cleared first so that after a deleting section later values cannot land in the previous key.
    has_key_ = false;
    if (deleting) {
      TRegTree::TKeyId key;
      // Deleting a key that does not exist is no error, and the root itself is never deleted:
      // "[-HKEY_CURRENT_USER]" does nothing.
      if (tree_.FindKey(rest, key) && key != TRegTree::kRoot)
        tree_.DeleteKey(key);
      return;
    }
    // Missing keys on the path are created; "[HKEY_CURRENT_USER]" names the root itself.
    if (!tree_.CreateKey(rest, key_))
      Fail(u"a key name or depth beyond the registry's limits");
    has_key_ = true;
  }

  // A quoted text with \\ and \" escapes; `s` starts at the opening quote and is left
  // after the closing one.
  std::string QuotedText(std::string_view& s) {
    std::string out;
    // Starts at 1 to pass the opening quote. Example: from "a\"b"=1 it returns a"b and leaves =1.
    size_t i = 1;
    for (;;) {
      if (i >= s.size())
        Fail(u"a text without its closing '\"'");
      char c = s[i];
      if (c == '"')
        break;
      if (c == '\\') {
        if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"'))
          Fail(u"a '\\' that escapes neither '\\' nor '\"'");
        c = s[++i];
      }
      out += c;
      ++i;
    }
    s.remove_prefix(i + 1);
    return out;
  }

  void ExpectEnd(std::string_view rest) {
    if (!TrimLeft(rest).empty())
      Fail(u"unexpected text after the value");
  }

  void Value(std::string_view line) {
    // Its key is gone or was never named: rewriting the file would lose the value.
    if (!has_key_)
      Fail(u"a value outside any section");
    std::u16string name;
    // '@' names the default value, stored under an empty name, so ""= names the same value.
    if (line.front() == '@')
      line.remove_prefix(1);
    else
      name = FromUtf8(QuotedText(line));
    line = TrimLeft(line);
    if (line.empty() || line.front() != '=')
      Fail(u"a value name without '='");
    line = TrimLeft(line.substr(1));
    // A '-' after '=' deletes the value; deleting one that is absent does nothing.
    if (!line.empty() && line.front() == '-') {
      ExpectEnd(line.substr(1));
      tree_.DeleteValue(key_, name);
      return;
    }
    uint32_t kind;
    std::string data;
    if (!line.empty() && line.front() == '"') {
      kind = kRegSz;
      std::u16string text = FromUtf8(QuotedText(line));
      ExpectEnd(line);
      // Stored as UTF-16 little-endian with a terminating NUL unit: "ab" becomes the six bytes 61
      // 00 62 00 00 00.
      data = RegStringData(text);
    } else if (StartsWithNoCase(line, "dword:")) {
      kind = kRegDword;
      // Leading blanks after the colon are not skipped, so "dword: 1" fails on the blank.
      std::string_view digits = TrimRight(line.substr(6));
      if (digits.empty() || digits.size() > 8)
        Fail(u"a dword of other than 1 to 8 hex digits");
      uint32_t number = 0;
      for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0)
          Fail(u"a dword of other than 1 to 8 hex digits");
        number = number << 4 | static_cast<uint32_t>(d);
      }
      // Stored low byte first: dword:00000102 gives 02 01 00 00.
      for (int k = 0; k < 4; ++k)
        data += static_cast<char>(number >> (8 * k) & 0xFF);
    } else if (StartsWithNoCase(line, "hex")) {
      line.remove_prefix(3);
      kind = kRegBinary;
      if (!line.empty() && line.front() == '(') {
        size_t close = line.find(')');
        // close is the index of ')', so 2 to 9 allows 1 to 8 digits: "(7)" has close 2 and gives
        // kind 7. Without parentheses the kind stays binary.
        if (close == std::string_view::npos || close < 2 || close > 9)
          Fail(u"a hex kind other than 1 to 8 hex digits");
        kind = 0;
        for (char c : line.substr(1, close - 1)) {
          int d = HexDigit(c);
          if (d < 0)
            Fail(u"a hex kind other than 1 to 8 hex digits");
          kind = kind << 4 | static_cast<uint32_t>(d);
        }
        line.remove_prefix(close + 1);
      }
      if (line.empty() || line.front() != ':')
        Fail(u"hex data without ':'");
      // An empty list gives an empty value.
      data = HexBytes(line.substr(1));
    } else {
      Fail(u"a value of unknown form");
    }
    if (!tree_.SetValue(key_, name, kind, std::move(data)))
      Fail(u"a value name beyond the registry's limits");
  }

  // Comma-separated bytes, continued on the next line after a trailing '\'.
  std::string HexBytes(std::string_view line) {
    std::string bytes;
    for (;;) {
      line = TrimRight(line);
      // A trailing backslash continues the list on the next line, which NextLine reads, so line
      // numbers stay right.
      bool more = !line.empty() && line.back() == '\\';
      if (more)
        line.remove_suffix(1);
      size_t i = 0;
      while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
          ++i;
        if (i == line.size())
          break;
        int high = HexDigit(line[i]);
        if (high < 0)
          Fail(u"a byte that is not hex");
        int value = high;
        ++i;
        // A byte is one or two hex digits: "01,2,ff" gives 01 02 ff, while "012" fails at its
        // third digit.
        if (i < line.size() && HexDigit(line[i]) >= 0)
          value = value << 4 | HexDigit(line[i++]);
        bytes += static_cast<char>(value);
        while (i < line.size() && IsBlank(line[i]))
          ++i;
        if (i < line.size() && line[i] != ',')
          Fail(u"bytes not separated by ','");
        // Steps past the comma; a comma at the end of a line simply ends that line's list.
        ++i;
      }
      if (!more)
        return bytes;
      if (!NextLine(line))
        Fail(u"hex data continued past the end");
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t line_number_ = 0;
  TRegTree tree_;
  // The key of the current section, meaningful only while has_key_ is set.
  TRegTree::TKeyId key_ = TRegTree::kRoot;
  bool has_key_ = false;
};

void AppendQuoted(std::string& out, std::u16string_view text) {
  out += '"';
  // Escapes are added after conversion, matching exactly the two escapes QuotedText accepts.
  for (char c : ToUtf8(text)) {
    if (c == '\\' || c == '"')
      out += '\\';
    out += c;
  }
  out += '"';
}

// The text of a REG_SZ that a quoted .reg text gives back byte for byte, or false.
bool QuotableText(const TRegValue& value, std::u16string& text) {
  // A quoted text is parsed back through RegStringData, which appends one NUL unit, so only data
  // of even size ending in that NUL can be quoted.
  if (value.Kind != kRegSz || value.Data.size() % 2 != 0)
    return false;
  text = RegDataUnits(value.Data);
  if (text.empty() || text.back() != 0)
    return false;
  text.pop_back();
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // Inner NULs and line breaks cannot stand in quotes, and a lone surrogate would turn into
    // U+FFFD in ToUtf8, so all of these fall back to hex.
    if (c == 0 || c == u'\r' || c == u'\n')
      return false;
    bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      ++i;
    else if (high || low)
      return false;
  }
  return true;
}

void AppendValue(std::string& out, const TRegValue& value) {
  size_t line_start = out.size();
  if (value.Name.empty())
    out += '@';
  else
    AppendQuoted(out, value.Name);
  out += '=';
  std::u16string text;
  if (QuotableText(value, text)) {
    AppendQuoted(out, text);
  } else if (value.Kind == kRegDword && value.Data.size() == 4) {
    uint32_t number = 0;
    for (int k = 3; k >= 0; --k)
      number = number << 8 | static_cast<unsigned char>(value.Data[k]);
    char digits[16];
    std::snprintf(digits, sizeof digits, "dword:%08x", static_cast<unsigned>(number));
    out += digits;
  } else {
    // Other kinds keep their number in hex(...), so a parse gives back the same kind; only
    // REG_BINARY uses the short hex:. The buffer holds "hex(ffffffff):" and its NUL.
    char kind[24];
    if (value.Kind == kRegBinary)
      std::snprintf(kind, sizeof kind, "hex:");
    else
      std::snprintf(kind, sizeof kind, "hex(%x):", static_cast<unsigned>(value.Kind));
    out += kind;
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < value.Data.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(value.Data[i]);
      out += digits[b >> 4];
      out += digits[b & 0xF];
      if (i + 1 < value.Data.size()) {
        out += ',';
        // After a comma, a line longer than 76 columns continues after a backslash with a
        // two-space indent; line_start is set to the indent so the next line counts it.
        if (out.size() - line_start > 76) {
          out += "\\\n  ";
          line_start = out.size() - 2;
        }
      }
    }
  }
  out += '\n';
}

}  // namespace

// Units go low byte first, and one NUL unit is always appended.
std::string RegStringData(std::u16string_view text) {
  std::string data;
  data.reserve(text.size() * 2 + 2);
  for (char16_t c : text) {
    data += static_cast<char>(c & 0xFF);
    data += static_cast<char>(c >> 8);
  }
  data.append(2, '\0');
  return data;
}

std::u16string RegDataUnits(std::string_view data) {
  std::u16string units;
  units.reserve(data.size() / 2);
  // An odd last byte is dropped.
  for (size_t i = 0; i + 1 < data.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(data[i]) | static_cast<unsigned char>(data[i + 1]) << 8);
  return units;
}

std::u16string FoldName(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded)
    c = FoldChar(c);
  return folded;
}

namespace {

// FNV-1a over the folded units, seeded with the owner.
uint64_t FoldedNameHash(uint32_t owner, std::u16string_view name) {
  // Names are hashed folded so that names differing only in case share a bucket; mixing in the
  // owner keeps the same name under different keys apart. Equal hashes still need SameFoldedName.
  uint64_t hash = kFnv1aBasis ^ (owner * 0x9E3779B97F4A7C15ull);
  for (char16_t c : name)
    hash = Fnv1aMix(hash, FoldChar(c));
  return hash;
}

bool SameFoldedName(std::u16string_view a, std::u16string_view b) {
  return std::ranges::equal(a, b, {}, FoldChar, FoldChar);
}

}  // namespace

// The tree starts with one key, the root, where every path begins.
TRegTree::TRegTree() { keys_.emplace_back(); }

TRegTree::TNameIndex::const_iterator TRegTree::FindKeySlot(TKeyId parent, std::u16string_view name) const {
  // Several entries may share a hash, so owner and folded name are both checked.
  auto [at, end] = key_index_.equal_range(FoldedNameHash(parent, name));
  for (; at != end; ++at)
    if (at->second.Owner == parent && SameFoldedName(keys_[at->second.Index].Name, name))
      return at;
  return key_index_.end();
}

TRegTree::TNameIndex::const_iterator TRegTree::FindValueSlot(TKeyId key, std::u16string_view name) const {
  auto [at, end] = value_index_.equal_range(FoldedNameHash(key, name));
  for (; at != end; ++at)
    if (at->second.Owner == key && SameFoldedName(keys_[key].Values[at->second.Index].Name, name))
      return at;
  return value_index_.end();
}

// Looks names up level by level from the root; an empty path finds the root.
bool TRegTree::FindKey(std::u16string_view path, TKeyId& key) const {
  TKeyId at = kRoot;
  for (std::u16string_view name : SplitKeyPath(path)) {
    auto found = FindKeySlot(at, name);
    if (found == key_index_.end())
      return false;
    at = found->second.Index;
  }
  key = at;
  return true;
}

bool TRegTree::CreateKey(std::u16string_view path, TKeyId& key) {
  std::vector<std::u16string_view> names = SplitKeyPath(path);
  // Every name is checked before anything is created, so a rejected path leaves the tree
  // unchanged.
  if (names.size() > kMaxKeyDepth)
    return false;
  for (std::u16string_view name : names)
    if (name.size() > kMaxKeyNameLength || !WritableName(name))
      return false;
  TKeyId at = kRoot;
  for (std::u16string_view name : names) {
    auto found = FindKeySlot(at, name);
    // An existing key found by folded name keeps its first spelling: after Software exists, a path
    // through SOFTWARE\X puts X under Software.
    if (found != key_index_.end()) {
      at = found->second.Index;
      continue;
    }
    // New ids are the vector's size, so a child's id exceeds its parent's, and Keys, which lists
    // ids in order, lists each parent before its children.
    const TKeyId created = static_cast<TKeyId>(keys_.size());
    TKey& k = keys_.emplace_back();
    k.Name = name;
    k.Parent = at;
    keys_[at].Children.push_back(created);
    key_index_.emplace(FoldedNameHash(at, name), TNameSlot{at, created});
    at = created;
  }
  key = at;
  return true;
}

void TRegTree::DeleteKey(TKeyId key) {
  // Keys are never removed from keys_, only marked dead, since ids index the vector and sit in
  // parents' Children lists.
  if (key == kRoot || key >= keys_.size())
    return;
  // Walks the subtree with an explicit stack. A child already dead, left in Children by an earlier
  // deletion, is skipped.
  std::vector<TKeyId> pending{key};
  while (!pending.empty()) {
    const TKeyId id = pending.back();
    pending.pop_back();
    TKey& k = keys_[id];
    if (!k.Alive)
      continue;
    k.Alive = false;
    if (auto slot = FindKeySlot(k.Parent, k.Name); slot != key_index_.end())
      key_index_.erase(slot);
    // Slots are erased while Values still holds the names FindValueSlot compares. A dead value may
    // share its name with a live one set later, so only live values erase a slot, each once.
    for (size_t i = 0; i < k.Values.size(); ++i)
      if (auto slot = FindValueSlot(id, k.Values[i].Name); k.ValueAlive[i] && slot != value_index_.end())
        value_index_.erase(slot);
    k.Values.clear();
    k.ValueAlive.clear();
    pending.insert(pending.end(), k.Children.begin(), k.Children.end());
    k.Children.clear();
  }
}

const TRegValue* TRegTree::FindValue(TKeyId key, std::u16string_view name) const {
  auto found = FindValueSlot(key, name);
  // A dead key has no slots left in the index, so it finds nothing.
  return found == value_index_.end() ? nullptr : &keys_[key].Values[found->second.Index];
}

bool TRegTree::SetValue(TKeyId key, std::u16string_view name, uint32_t kind, std::string data) {
  // Fails for a name too long or holding CR, LF or NUL, and for an unknown or dead key.
  if (name.size() > kMaxValueNameLength || !WritableName(name) || key >= keys_.size() ||
      !keys_[key].Alive)
    return false;
  TKey& k = keys_[key];
  auto found = FindValueSlot(key, name);
  // Setting an existing name replaces kind and data but keeps the stored spelling and its place in
  // the order.
  if (found != value_index_.end()) {
    TRegValue& value = k.Values[found->second.Index];
    value.Kind = kind;
    value.Data = std::move(data);
    return true;
  }
  // The slot records the index the value gets from the push below.
  value_index_.emplace(FoldedNameHash(key, name), TNameSlot{key, static_cast<uint32_t>(k.Values.size())});
  k.Values.push_back(TRegValue{std::u16string(name), kind, std::move(data)});
  k.ValueAlive.push_back(true);
  return true;
}

void TRegTree::DeleteValue(TKeyId key, std::u16string_view name) {
  auto found = FindValueSlot(key, name);
  if (found == value_index_.end())
    return;
  // The value is only marked dead, since erasing it from Values would shift the indexes other
  // slots hold; setting the name again appends a new entry.
  keys_[key].ValueAlive[found->second.Index] = false;
  value_index_.erase(found);
}

std::vector<TRegTree::TKeyId> TRegTree::Keys() const {
  std::vector<TKeyId> live;
  // Ascending ids are creation order, with parents before children.
  for (TKeyId id = 0; id < keys_.size(); ++id)
    if (keys_[id].Alive)
      live.push_back(id);
  return live;
}

std::u16string TRegTree::KeyPath(TKeyId key) const {
  std::vector<const std::u16string*> names;
  // Climbs Parent links to the root, which adds no name, then joins the names from the top; the
  // root's path is empty.
  for (TKeyId at = key; at != kRoot; at = keys_[at].Parent)
    names.push_back(&keys_[at].Name);
  std::u16string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.empty())
      path += u'\\';
    path += **it;
  }
  return path;
}

std::vector<const TRegValue*> TRegTree::Values(TKeyId key) const {
  std::vector<const TRegValue*> live;
  const TKey& k = keys_[key];
  // Live values in the order their entries were added.
  for (size_t i = 0; i < k.Values.size(); ++i)
    if (k.ValueAlive[i])
      live.push_back(&k.Values[i]);
  return live;
}

TRegTree ParseRegText(std::string_view text) { return TParser(text).Parse(); }

std::string WriteRegText(const TRegTree& tree) {
  std::string out(kHeader);
  out += "\n";
  for (TRegTree::TKeyId key : tree.Keys()) {
    std::vector<const TRegValue*> values = tree.Values(key);
    // The root gets a section only when it holds values; every other live key is written even when
    // empty, so empty keys survive a rewrite.
    if (key == TRegTree::kRoot && values.empty())
      continue;
    out += "\n[";
    out += ToUtf8(kRootName);
    if (key != TRegTree::kRoot) {
      out += '\\';
      out += ToUtf8(tree.KeyPath(key));
    }
    out += "]\n";
    for (const TRegValue* value : values)
      AppendValue(out, *value);
  }
  return out;
}
