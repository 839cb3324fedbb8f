// Tests of results/FieldNumbers.
#include "results/FieldNumbers.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace quintrel {
namespace {

// The whole text must be one decimal integer with at most one leading sign. Leading zeros are
// allowed, and the range is exactly that of a 32-bit signed integer, so "2147483648" and
// "-2147483649" fail by one.
TEST(ParseDecimalInt, WholeTextWithinThirtyTwoBits) {
    const std::pair<const char *, std::int32_t> good[] = {{"0", 0},
                                                          {"-1", -1},
                                                          {"+7", 7},
                                                          {"000000000012", 12},
                                                          {"2147483647", INT32_MAX},
                                                          {"-2147483648", INT32_MIN},
                                                          {"-0", 0},
                                                          {"123456789", 123456789}};
    for (const auto &[text, expected] : good) {
        // Starting from 99 means a call that returned true without writing the value would show up
        // as a wrong value.
        std::int32_t value = 99;
        EXPECT_TRUE(ParseDecimalInt(text, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    for (const char *text : {"", "-", "+", "2147483648", "-2147483649", "12a", " 1", "1 ", "1.0",
                             "0x10", "+-1", "--1", "99999999999"}) {
        // A rejected text must leave the output as it was, even when a prefix such as "12" in
        // "12a" would parse on its own.
        std::int32_t value = 99;
        EXPECT_FALSE(ParseDecimalInt(text, value)) << text;
        EXPECT_EQ(value, 99) << text;
    }
}

// Every accepted text must give the same double as the C library's strtod.
TEST(ParseDecimalReal, SameValueAsTheCLibrary) {
    // An accepted real is an optional sign, then digits with at most one point, with either side
    // of the point allowed to be empty. The result must equal strtod's exactly, including the
    // rounding of "-9007199254740993", which a double cannot hold exactly.
    for (const char *text :
         {"-12.25", "1.50", "-150", "0", "-0.00", "0.1", "-26.04", "+3.5", "123456789012345",
          "1234567890.123456789", "0.000000000000000001", "1.", ".5", "-9007199254740993"}) {
        double value = 99;
        ASSERT_TRUE(ParseDecimalReal(text, value)) << text;
        EXPECT_EQ(value, std::strtod(text, nullptr)) << text;
    }
    // Exponents, hex floats, inf, nan, commas, surrounding spaces and a second point are all
    // rejected, although strtod would read several of them.
    for (const char *text :
         {"", "-", ".", "-1,5", "1e3", "inf", "nan", "0x1p3", " 1.5", "1.5 ", "1.5.2", "--1"}) {
        double value = 99;
        EXPECT_FALSE(ParseDecimalReal(text, value)) << text;
        EXPECT_EQ(value, 99) << text;
    }
}

} // namespace
} // namespace quintrel
