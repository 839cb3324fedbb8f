// Strict number fields of the results file.
#include "results/FieldNumbers.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace quintrel::fieldnumbers {

namespace {
// from_chars rejects a leading "+", which hand-edited files may carry.
std::string_view DropPlus(std::string_view Text) {
    if (Text.size() > 1 && Text[0] == '+' && Text[1] != '-' && Text[1] != '+')
        Text.remove_prefix(1);
    return Text;
}
} // namespace

bool SlowInt(std::string_view Text, std::int32_t &Value) {
    Text = DropPlus(Text);
    std::size_t i = !Text.empty() && Text[0] == '-' ? 1 : 0;
    const bool negative = i == 1;
    while (i + 1 < Text.size() && Text[i] == '0')
        ++i; // leading zeros do not count towards the ten digits of the range
    if (i == Text.size() || Text.size() - i > 10)
        return false;
    std::int64_t value = 0;
    for (; i < Text.size(); ++i) {
        if (!IsDigit(Text[i]))
            return false;
        value = value * 10 + (Text[i] - '0');
    }
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    Value = static_cast<std::int32_t>(value);
    return true;
}

bool SlowReal(std::string_view Text, double &Value) {
    Text = DropPlus(Text);
    if (FastReal(Text, Value))
        return true;
    double value = 0;
    const char *end = Text.data() + Text.size();
    auto [ptr, ec] = std::from_chars(Text.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end || Text.empty() || !std::isfinite(value))
        return false;
    Value = value;
    return true;
}

} // namespace quintrel::fieldnumbers
