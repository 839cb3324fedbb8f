#include "results/FieldNumbers.hpp"

#include <charconv>
#include <cmath>

namespace quintrel {

namespace {
// from_chars rejects a leading "+", which hand-edited files may carry.
std::string_view DropPlus(std::string_view Text) {
    if (Text.size() > 1 && Text[0] == '+' && Text[1] != '-' && Text[1] != '+')
        Text.remove_prefix(1);
    return Text;
}
} // namespace

std::optional<std::int32_t> ParseDecimalInt(std::string_view Text) {
    Text = DropPlus(Text);
    std::int32_t value = 0;
    const char *end = Text.data() + Text.size();
    auto [ptr, ec] = std::from_chars(Text.data(), end, value);
    if (ec != std::errc() || ptr != end || Text.empty())
        return std::nullopt;
    return value;
}

std::optional<double> ParseDecimalReal(std::string_view Text) {
    Text = DropPlus(Text);
    double value = 0;
    const char *end = Text.data() + Text.size();
    auto [ptr, ec] = std::from_chars(Text.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end || Text.empty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace quintrel
