// Sets the user's decimal separator for one test, and puts the previous one back.
#pragma once

#include <memory>

class TScopedDecimalSeparator {
public:
  // '.' or ','. POSIX: a locale with that separator in the environment (the ',' locale
  // is compiled with localedef into a temporary folder); Windows: the user's setting.
  explicit TScopedDecimalSeparator(char16_t separator);
  ~TScopedDecimalSeparator();
  TScopedDecimalSeparator(const TScopedDecimalSeparator&) = delete;
  TScopedDecimalSeparator& operator=(const TScopedDecimalSeparator&) = delete;

private:
  struct TState;
  std::unique_ptr<TState> state_;
};
