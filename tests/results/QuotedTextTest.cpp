// Tests of results/QuotedText.
#include "results/QuotedText.hpp"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

// One case: the input bytes, the byte limit, and the expected quoted form.
struct QuoteCase {
    std::string_view text;
    std::size_t maxBytes;
    const char *quoted;
};

// Tab, CR and backslash take C escapes, while other control bytes and 0x7f become \xNN, and bytes
// above 0x7f pass unchanged. A text longer than maxBytes is cut to maxBytes and followed by its
// full length, while one exactly maxBytes long stays whole.
TEST(QuotedText, ControlBytesShowAndLongTextsAreCut) {
    using namespace std::string_view_literals;
    const QuoteCase cases[] = {
        {"seqs/one.fa", 60, "\"seqs/one.fa\""},
        {"", 60, "\"\""},
        {"1000\r", 60, "\"1000\\r\""},
        {"a\tb\\c\x7f"sv, 60, "\"a\\tb\\\\c\\x7f\""},
        {"\0\x1b"sv, 60, "\"\\x00\\x1b\""},
        {"\xc3\xa9t\xc3\xa9", 60, "\"\xc3\xa9t\xc3\xa9\""}, // UTF-8 passes unchanged
        {"ACGTACGT", 4, "\"ACGT\"... (8 bytes)"},
        {"ACGT", 4, "\"ACGT\""},
    };
    for (const QuoteCase &c : cases)
        EXPECT_EQ(QuotedText(c.text, c.maxBytes), c.quoted) << c.quoted;
}

} // namespace
} // namespace quintrel
