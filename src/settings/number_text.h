// The number texts of the settings encoding: decimal integers, and floats in the user's
// regional form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An optional sign and decimal digits that fit 64 bits signed; nothing else.
std::optional<int64_t> ParseDecimal(std::u16string_view text);

// General format with at most 15 significant digits (trailing zeros dropped, scientific
// notation for very large and very small magnitudes) and the user's decimal separator.
std::u16string FloatText(double value);

// A float text with the user's decimal separator; a text with another separator, or
// beyond the range of a 64-bit float, gives nothing.
std::optional<double> ParseFloat(std::u16string_view text);
