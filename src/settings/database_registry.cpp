/*
 * Reads and writes typed settings under one product key of a hive. A read opens the key and lets a
 * TKeyCloser close it on every exit. It then checks that the caller's default keeps its value when
 * converted to the asked type, and parses the stored text, or eight bytes for a date, into a
 * TVariant; any failure leaves as EReadWriteRegister naming the key. ReadValueRegister stores that
 * variant through an untyped pointer chosen by type code and turns exceptions into ErrorMessage
 * and false; the DFset forms take the default from the variable itself. Writes store numbers as
 * text, booleans as Yes or No and strings quoted, and report nothing.
 */
#include "settings/database_registry.h"

#include <cstring>

#include "base/text.h"
#include "platform/hive.h"
#include "platform/text.h"
#include "settings/number_text.h"
#include "settings/variant.h"

namespace {

// Every path is appended to this as it is, with no separator added between them.
const std::u16string kProductKey = u"\\Software\\Kelvo";

// Closes the current key on every way out of an operation.
class TKeyCloser {
public:
  // Made only after an open or create has succeeded, so a key that failed to open is never closed.
  explicit TKeyCloser(THive& hive) : hive_(hive) {}
  ~TKeyCloser() { hive_.CloseKey(); }
  TKeyCloser(const TKeyCloser&) = delete;
  TKeyCloser& operator=(const TKeyCloser&) = delete;

private:
  THive& hive_;
};

// A failure of the read proper; ReadValueCore wraps its message.
class EReadFailure : public Exception {
public:
  using Exception::Exception;
};

// The IEEE bits of the value, lowest byte first, whatever the host's byte order: 1.0, with bits
// 0x3FF0000000000000, gives 00 00 00 00 00 00 F0 3F.
std::string DoubleBytes(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::string bytes;
  for (int k = 0; k < 8; ++k)
    bytes += static_cast<char>(bits >> (8 * k) & 0xFF);
  return bytes;
}

// The inverse of DoubleBytes; it reads bytes 7 down to 0, so it needs at least eight.
double BytesDouble(const std::string& bytes) {
  uint64_t bits = 0;
  for (int k = 7; k >= 0; --k)
    bits = bits << 8 | static_cast<unsigned char>(bytes[static_cast<size_t>(k)]);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The caller's short string: a length byte and up to 255 bytes in the system code page.
void StoreShortString(void* value, const std::u16string& text) {
  std::string bytes = ToSystemCodePage(text);
  // Cut to what the length byte can count, so the caller's buffer must hold 256 bytes.
  if (bytes.size() > 255)
    bytes.resize(255);
  auto* out = static_cast<unsigned char*>(value);
  out[0] = static_cast<unsigned char>(bytes.size());
  std::memcpy(out + 1, bytes.data(), bytes.size());
}

}  // namespace

// Owns the hive it creates; the destructor deletes it.
TDatabaseRegistry::TDatabaseRegistry() : Reg(new THive()) {}

TDatabaseRegistry::~TDatabaseRegistry() { delete Reg; }

void TDatabaseRegistry::ReadValueCore(const std::u16string& Path, const std::u16string& IDString, int32_t ReadCode,
                                      const TVariant& Default, TVariant& Output) {
  const std::u16string key = kProductKey + Path;
  // A missing key fails before the default is checked, and leaves no key open to close.
  if (!Reg->OpenKey(key))
    throw EReadWriteRegister(u"Registry Read Error : Key " + key + u" not found!");
  TKeyCloser closer(*Reg);
  // The suffix tells whether the caller's default stands: it turns to "used" only once the default
  // has passed both checks below.
  std::u16string suffix = u", Default value CANNOT be used...";
  try {
    const std::u16string& N = IDString;
    // A string read takes only a string default, before any conversion is tried.
    if ((ReadCode == varString || ReadCode == varShortString) && Default.Code() != varString &&
        Default.Code() != varUString)
      throw EReadFailure(N + u" : Default value has wrong type.");
    // From here on Output holds the converted default; a default whose value changes in conversion
    // is refused.
    Output = Default.ConvertTo(ReadCode);
    if (!Default.SameValue(Output))
      throw EReadFailure(N + u" : Default value has wrong type.");

    suffix = u", Default value used...";
    if (!Reg->ValueExists(N))
      throw EReadFailure(N + u" : value does not exists.");
    auto failed_to_read = [&] { return EReadFailure(N + u" : Failed to read."); };
    auto text = [&] {
      std::optional<std::u16string> stored = Reg->ReadString(N);
      if (!stored)
        throw failed_to_read();
      return *stored;
    };
    auto decimal = [&] {
      std::optional<int64_t> number = ParseDecimal(text());
      if (!number)
        throw failed_to_read();
      return *number;
    };
    switch (ReadCode) {
      case varEmpty:
      case varNull:
        throw EReadFailure(N + u" Null or empty Variant !");
      case varSmallint:
      case varInteger:
      case varShortInt:
      case varByte:
      case varWord: {
        int64_t number = decimal();
        // The text is parsed as a 64-bit decimal, so a value past the int32 range, such as
        // 3000000000, fails rather than wrapping.
        if (number < INT32_MIN || number > INT32_MAX)
          throw failed_to_read();
        Output = TVariant(static_cast<int32_t>(number));
        break;
      }
      case varSingle:
      case varDouble: {
        std::optional<double> number = ParseFloat(text());
        if (!number)
          throw failed_to_read();
        Output = TVariant(*number);
        break;
      }
      case varCurrency:
      case varOleStr:
      case varDispatch:
      case varError:
      case varVariant:
      case varUnknown:
      case varStrArg:
        throw EReadFailure(N + u" : Data type not supported !");
      // Dates are the only kind kept as binary: the eight bytes that WriteCFGtoRegister writes
      // through DoubleBytes.
      case varDate: {
        std::optional<std::string> bytes = Reg->ReadBinary8(N);
        if (!bytes)
          throw failed_to_read();
        Output = TVariant::OfFloat(varDate, BytesDouble(*bytes));
        break;
      }
      case varBoolean:
        // Only the exact text Yes is true; No, yes or any other text gives false.
        Output = TVariant(text() == u"Yes");
        break;
      case varLongWord:
        // No range check here; the uint32 store in ReadValueRegister keeps only the low 32 bits.
        Output = TVariant::OfInteger(varLongWord, decimal());
        break;
      case varInt64:
        Output = TVariant(decimal());
        break;
      case varString: {
        std::u16string stored = text();
        // Strips the first and last units, the quotes a write adds: stored "abc" reads as abc, and
        // text of one unit or none reads as empty.
        Output = TVariant(stored.size() < 2 ? std::u16string() : stored.substr(1, stored.size() - 2));
        break;
      }
      default:
        break;  // nothing to read: the converted default stands
    }
  } catch (const Exception& failure) {
    throw EReadWriteRegister(u"Registry Read Error : -> " + key + u":" + failure.Message() + suffix);
  }
}

bool TDatabaseRegistry::ReadValueRegister(const std::u16string& Path, const std::u16string& IDString, void* Value,
                                          const TVariant& Default, int32_t TypeVar) {
  try {
    TVariant output;
    // A short string is read as an ordinary string and is cut to the short form only when stored
    // below.
    ReadValueCore(Path, IDString, TypeVar == varShortString ? varString : TypeVar, Default, output);
    auto failed = [&](const std::u16string& what) {
      return EReadWriteRegister(u"Read register for " + Path + IDString + what);
    };
    // Value must point at the C++ type each case writes; a code not listed here fails after the
    // read has succeeded.
    switch (TypeVar) {
      case varInteger: *static_cast<int32_t*>(Value) = static_cast<int32_t>(output.Integer()); break;
      case varSingle: *static_cast<float*>(Value) = static_cast<float>(output.Float()); break;
      case varDouble:
      case varDate: *static_cast<double*>(Value) = output.Float(); break;
      case varBoolean: *static_cast<uint8_t*>(Value) = output.Boolean() ? 1 : 0; break;
      case varByte: *static_cast<uint8_t*>(Value) = static_cast<uint8_t>(output.Integer()); break;
      case varLongWord: *static_cast<uint32_t*>(Value) = static_cast<uint32_t>(output.Integer()); break;
      case varInt64: *static_cast<int64_t*>(Value) = output.Integer(); break;
      case varString: *static_cast<std::u16string*>(Value) = output.Text(); break;
      case varShortString: {
        std::u16string default_text = Default.AsText();
        // A default that cannot fit empties the buffer before failing; a stored text of 256 units
        // or more puts the default in its place before failing. In both cases the buffer holds a
        // well-formed short string.
        if (default_text.size() > 255) {
          static_cast<unsigned char*>(Value)[0] = 0;
          throw failed(u" Default string too long !");
        }
        if (output.Text().size() >= 256) {
          StoreShortString(Value, default_text);
          throw failed(u" String too long !");
        }
        StoreShortString(Value, output.Text());
        break;
      }
      default:
        throw failed(u" has failed !");
    }
    return true;
  } catch (const Exception& failure) {
    ErrorMessage = failure.Message();
  } catch (const std::exception& failure) {
    ErrorMessage = FromUtf8(failure.what());
  }
  return false;
}

// The variable's current content becomes the default, so the variable keeps that content when the
// read fails, apart from the short-string cases in ReadValueRegister.
bool TDatabaseRegistry::ReadValueRegisterDFset(const std::u16string& PathVar, void* Value,
                                               const std::u16string& IDString, int32_t TypeVar) {
  TVariant preset;
  switch (TypeVar) {
    case varInteger: preset = TVariant(*static_cast<int32_t*>(Value)); break;
    case varSingle: preset = TVariant(static_cast<double>(*static_cast<float*>(Value))); break;
    case varDouble: preset = TVariant(*static_cast<double*>(Value)); break;
    case varDate: preset = TVariant::OfFloat(varDate, *static_cast<double*>(Value)); break;
    case varBoolean: preset = TVariant(*static_cast<uint8_t*>(Value) != 0); break;
    case varByte: preset = TVariant::OfInteger(varByte, *static_cast<uint8_t*>(Value)); break;
    case varLongWord: preset = TVariant::OfInteger(varLongWord, *static_cast<uint32_t*>(Value)); break;
    case varInt64: preset = TVariant(*static_cast<int64_t*>(Value)); break;
    case varString: preset = TVariant(*static_cast<std::u16string*>(Value)); break;
    case varShortString: {
      const auto* bytes = static_cast<const unsigned char*>(Value);
      preset = TVariant(FromSystemCodePage(std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0])));
      break;
    }
    default: break;  // no form to take a default from: it stays empty
  }
  return ReadValueRegister(PathVar, IDString, Value, preset, TypeVar);
}

// The typed forms refuse a type code whose variable is of another form.
bool TDatabaseRegistry::ReadValueRegisterDFset(const std::u16string& PathVar, std::u16string& Value,
                                               const std::u16string& IDString, int32_t TypeVar) {
  if (TypeVar != varString) {
    ErrorMessage = u"Read register for " + PathVar + IDString + u" has failed !";
    return false;
  }
  return ReadValueRegisterDFset(PathVar, static_cast<void*>(&Value), IDString, TypeVar);
}

bool TDatabaseRegistry::ReadValueRegisterDFset(const std::u16string& PathVar, int64_t& Value,
                                               const std::u16string& IDString, int32_t TypeVar) {
  if (TypeVar != varInt64) {
    ErrorMessage = u"Read register for " + PathVar + IDString + u" has failed !";
    return false;
  }
  return ReadValueRegisterDFset(PathVar, static_cast<void*>(&Value), IDString, TypeVar);
}

void TDatabaseRegistry::WriteCFGtoRegister(const std::u16string& Path, const TVariant& Value,
                                           const std::u16string& IDString) {
  try {
    // A key that cannot be created drops the write silently, as does any failure below.
    if (!Reg->CreateKey(kProductKey + Path))
      return;
    TKeyCloser closer(*Reg);
    switch (Value.Code()) {
      case varSmallint:
      case varInteger:
      case varShortInt:
      case varByte:
      case varWord:
      case varLongWord:
      case varInt64:
        Reg->WriteString(IDString, IntToText(Value.Integer()));
        break;
      case varSingle:
      case varDouble:
        Reg->WriteString(IDString, FloatText(Value.Float()));
        break;
      case varDate:
        // The date's bytes, lowest first; it is written as binary, unlike every other kind.
        Reg->WriteBinary(IDString, DoubleBytes(Value.Float()));
        break;
      case varBoolean:
        Reg->WriteString(IDString, Value.Boolean() ? u"Yes" : u"No");
        break;
      case varString:
      case varUString:
        // The string read strips these quotes again.
        Reg->WriteString(IDString, u"\"" + Value.AsText() + u"\"");
        break;
      default:
        break;  // refused, or a kind with no stored form
    }
  } catch (const std::exception&) {
    // a write reports nothing
  }
}

// Deletes the key under the product key; this method returns no result.
void TDatabaseRegistry::DeleteKey(const std::u16string& Path) { Reg->DeleteKey(kProductKey + Path); }

// Checks the product key itself, while SubKeyexists checks a key below it.
bool TDatabaseRegistry::SWKeyExists() { return Reg->KeyExists(kProductKey); }

bool TDatabaseRegistry::SubKeyexists(const std::u16string& SubKey) { return Reg->KeyExists(kProductKey + SubKey); }
