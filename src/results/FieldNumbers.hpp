// Strict number fields of the results file: the whole text must be the number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quintrel {

// Decimal integer with an optional leading "-" or "+", within signed 32 bits.
std::optional<std::int32_t> ParseDecimalInt(std::string_view Text);

// Finite real in decimal notation, "." as separator, an optional leading
// sign, digits without a point allowed ("-150"); no hexadecimal, no
// "inf"/"nan".
std::optional<double> ParseDecimalReal(std::string_view Text);

} // namespace quintrel
