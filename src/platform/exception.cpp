/*
 * Builds EOsError texts as "what: system text", or the system text alone when what is empty.
 */
#include "platform/exception.h"

void ThrowLastOsError(const std::u16string& what) {
  // The code is read as an argument before SystemErrorText runs, so nothing that call does can
  // change it.
  ThrowOsError(LastOsErrorCode(), what);
}

void ThrowOsError(int code, const std::u16string& what) {
  std::u16string text = SystemErrorText(code);
  if (!what.empty())
    text = what + u": " + text;
  throw EOsError(code, text);
}
