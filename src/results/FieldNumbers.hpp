// Strict number fields of the results file: the whole text must be the
// number. The common short forms are parsed inline; the rest goes to the
// library's conversion.
#pragma once

#include <cstdint>
#include <string_view>

namespace quintrel {

namespace fieldnumbers {

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Powers of ten that are exact doubles.
inline constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
inline constexpr int kFastDigits = 15; // mantissas below 2^53 are exact

// "-ddd.dd" with at most 15 digits, split into its sign, its digits as one
// integer and the count of digits after the point. False for every other
// shape (which may still be a number).
inline bool ShortReal(std::string_view Text, bool &Negative, std::uint64_t &Mantissa,
                      int &Fraction) {
    std::size_t i = 0;
    const bool negative = !Text.empty() && Text[0] == '-';
    i += negative ? 1 : 0;
    std::uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    for (; i < Text.size() && IsDigit(Text[i]); ++i, ++digits)
        mantissa = mantissa * 10 + static_cast<unsigned>(Text[i] - '0');
    if (digits == 0)
        return false;
    if (i < Text.size() && Text[i] == '.') {
        for (++i; i < Text.size() && IsDigit(Text[i]); ++i, ++digits, ++fraction)
            mantissa = mantissa * 10 + static_cast<unsigned>(Text[i] - '0');
        if (fraction == 0)
            return false;
    }
    if (i != Text.size() || digits > kFastDigits)
        return false;
    Negative = negative;
    Mantissa = mantissa;
    Fraction = fraction;
    return true;
}

// The value of a ShortReal: mantissa / 10^k is correctly rounded, because
// both operands are exact and IEEE division rounds correctly. So two short
// reals with the same k keep the order of their signed mantissas, and the
// distinct ones among them (15 digits at most) stay distinct.
inline double ShortRealValue(bool Negative, std::uint64_t Mantissa, int Fraction) {
    const double magnitude = static_cast<double>(Mantissa) / kPow10[Fraction];
    return Negative ? -magnitude : magnitude;
}

inline bool FastReal(std::string_view Text, double &Value) {
    bool negative = false;
    std::uint64_t mantissa = 0;
    int fraction = 0;
    if (!ShortReal(Text, negative, mantissa, fraction))
        return false;
    Value = ShortRealValue(negative, mantissa, fraction);
    return true;
}

// Optional "-", 1 to 9 digits: always within signed 32 bits.
inline bool FastInt(std::string_view Text, std::int32_t &Value) {
    std::size_t i = !Text.empty() && Text[0] == '-' ? 1 : 0;
    const std::size_t digits = Text.size() - i;
    if (digits == 0 || digits > 9)
        return false;
    std::int32_t value = 0;
    for (; i < Text.size(); ++i) {
        if (!IsDigit(Text[i]))
            return false;
        value = value * 10 + (Text[i] - '0');
    }
    Value = Text[0] == '-' ? -value : value;
    return true;
}

bool SlowInt(std::string_view Text, std::int32_t &Value);
bool SlowReal(std::string_view Text, double &Value);

} // namespace fieldnumbers

// Results come back through a reference, not std::optional: the hot loop
// then keeps the value in a register.

// Decimal integer with an optional leading "-" or "+", within signed 32 bits.
// False (and `Value` unchanged) for anything else.
inline bool ParseDecimalInt(std::string_view Text, std::int32_t &Value) {
    return fieldnumbers::FastInt(Text, Value) || fieldnumbers::SlowInt(Text, Value);
}

// Finite real in decimal notation, "." as separator, an optional leading
// sign, digits without a point allowed ("-150"); no exponent, no
// hexadecimal, no "inf"/"nan". False (and `Value` unchanged) for anything else.
inline bool ParseDecimalReal(std::string_view Text, double &Value) {
    return fieldnumbers::FastReal(Text, Value) || fieldnumbers::SlowReal(Text, Value);
}

} // namespace quintrel
