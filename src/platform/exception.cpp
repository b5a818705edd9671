#include "platform/exception.h"

#include "platform/text.h"

Exception::Exception(std::u16string message)
    : message_(std::move(message)), utf8_(ToUtf8(message_)) {}

void ThrowLastOsError(const std::u16string& what) {
  ThrowOsError(LastOsErrorCode(), what);
}

void ThrowOsError(int code, const std::u16string& what) {
  std::u16string text = SystemErrorText(code);
  if (!what.empty())
    text = what + u": " + text;
  throw EOsError(code, text);
}

std::u16string CurrentFailureMessage() {
  try {
    throw;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return FromUtf8(e.what());
  } catch (...) {
    return u"";
  }
}
