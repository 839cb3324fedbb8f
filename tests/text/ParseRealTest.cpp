// Tests of text/ParseReal.
#include "text/ParseReal.hpp"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

// A text is accepted only as a whole finite decimal number. One sign is allowed, but no blanks,
// hex, inf, nan, overflow (1e999), comma or trailing unit.
TEST(ParseRealTest, AcceptsWholeDecimalNumbersOnly) {
    struct Case {
        const char *text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"-7.90", true, -7.90}, {"+1", true, 1.0}, {"2.5e-3", true, 2.5e-3}, {"0", true, 0.0},
        {".5", true, 0.5},      {"", false, 0},    {"+", false, 0},          {"++1", false, 0},
        {"+-1", false, 0},      {" 1", false, 0},  {"1 ", false, 0},         {"0x10", false, 0},
        {"inf", false, 0},      {"nan", false, 0}, {"1e999", false, 0},      {"1,5", false, 0},
        {"12kcal", false, 0},
    };
    for (const Case &c : cases) {
        // Preset so that the second check shows a refused text leaves the output untouched.
        double value = -123.0;
        EXPECT_EQ(ParseReal(c.text, value), c.ok) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -123.0) << '"' << c.text << '"';
    }
}

} // namespace
} // namespace quintrel
