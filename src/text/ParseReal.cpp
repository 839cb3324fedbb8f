// The strict reader of real numbers for energy files and command lines.
#include "text/ParseReal.hpp"

#include <charconv>
#include <cmath>

namespace quintrel {

bool ParseReal(std::string_view Text, double &Value) {
    // from_chars takes a "-" but no "+"; one sign, either, is a number's.
    if (!Text.empty() && Text.front() == '+') {
        Text.remove_prefix(1);
        if (!Text.empty() && Text.front() == '-')
            return false;
    }
    if (Text.empty() || Text.front() == '+' || Text.front() == ' ')
        return false;
    double parsed = 0.0;
    auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), parsed);
    if (ec != std::errc() || end != Text.data() + Text.size() || !std::isfinite(parsed))
        return false;
    Value = parsed;
    return true;
}

} // namespace quintrel
