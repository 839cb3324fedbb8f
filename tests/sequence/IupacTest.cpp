// Tests of sequence/Iupac.
#include "sequence/Iupac.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quintrel {
namespace {

// The complement of a code must stand for the complements of its bases, and
// complementing twice must give the code back.
TEST(Iupac, ComplementAgreesWithTheBasesOfEveryCode) {
    const std::string codes = "ACGTRYKMSWBDHVN";
    for (char code : codes) {
        SCOPED_TRACE(std::string(1, code));
        const char complement = IupacComplement(code);
        ASSERT_NE(complement, '\0');
        EXPECT_EQ(IupacComplement(complement), code);
        std::string expected;
        for (char base : std::string_view("ACGT"))
            if (IupacBases(code).find(IupacComplement(base)) != std::string_view::npos)
                expected += base;
        EXPECT_EQ(IupacBases(complement), expected);
        EXPECT_EQ(IsAmbiguityCode(code), expected.size() > 1);
    }
}

TEST(Iupac, OtherCharactersAreNoCode) {
    for (char c : std::string("acgtnXU_-* \0", 12)) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_TRUE(IupacBases(c).empty());
        EXPECT_EQ(IupacComplement(c), '\0');
        EXPECT_FALSE(IsAmbiguityCode(c));
    }
}

} // namespace
} // namespace quintrel
