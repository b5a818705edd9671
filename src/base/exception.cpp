/*
 * Keeps each failure's UTF-16 message with a UTF-8 copy made once for what(), and rethrows the
 * caught failure to read its message.
 */
#include "base/exception.h"

#include "base/text.h"

// utf8_ is built from message_, which the declaration order initialises first.
Exception::Exception(std::u16string message)
    : message_(std::move(message)), utf8_(ToUtf8(message_)) {}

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
