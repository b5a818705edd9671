// The numbered message texts: the built-in French catalogue and the active text source.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

using TMessageNumber = uint16_t;

// Where lookups are answered: the built-in catalogue or a language module.
class TTextSource {
public:
  virtual ~TTextSource() = default;
  // The text of a message, or the empty text when the source does not hold it.
  virtual std::u16string Text(TMessageNumber number) const = 0;
};

// The built-in French texts.
const TTextSource& BuiltInTexts();

// The text of a message from the active source, as a new string. Safe from any thread.
std::u16string MessageText(TMessageNumber number);

// Makes `source` answer every later lookup (the language switch, on the UI thread).
void SetActiveTextSource(std::shared_ptr<const TTextSource> source);

// The format step of the four messages with placeholders: each "%s" takes the next
// argument's text and each "%d" its decimal form, left to right.
using TFormatArg = std::variant<long long, std::u16string>;
std::u16string FormatText(std::u16string_view text, std::initializer_list<TFormatArg> args);
