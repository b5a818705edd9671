/*
 * Saves the user's decimal separator text (up to 8 wide characters, terminator included) in
 * TState, sets a one-character separator, and writes the saved text back on destruction.
 */
#include "support/decimal_separator_scope.h"

#include <windows.h>

#include <stdexcept>

struct TScopedDecimalSeparator::TState {
  wchar_t Previous[8] = {};
};

TScopedDecimalSeparator::TScopedDecimalSeparator(char16_t separator) : state_(std::make_unique<TState>()) {
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, state_->Previous, 8);
  // A one-character string followed by its terminator.
  wchar_t text[2] = {static_cast<wchar_t>(separator), 0};
  if (!SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text))
    throw std::runtime_error("SetLocaleInfoW refused the decimal separator");
}

TScopedDecimalSeparator::~TScopedDecimalSeparator() {
  SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, state_->Previous);
}
