// The IUPAC nucleotide codes (NC-IUB 1984): the bases A, C, G, T and the
// eleven ambiguity letters, upper case only. Every other character, the gap
// "_" included, is no code here.
#pragma once

#include <cstddef>
#include <string_view>

namespace quintrel {

// The concrete bases a code stands for, in the order A, C, G, T; empty for a
// character that is no code.
constexpr std::string_view IupacBases(char Code) noexcept {
    switch (Code) {
    case 'A':
        return "A";
    case 'C':
        return "C";
    case 'G':
        return "G";
    case 'T':
        return "T";
    case 'R':
        return "AG";
    case 'Y':
        return "CT";
    case 'M':
        return "AC";
    case 'K':
        return "GT";
    case 'S':
        return "CG";
    case 'W':
        return "AT";
    case 'B':
        return "CGT";
    case 'D':
        return "AGT";
    case 'H':
        return "ACT";
    case 'V':
        return "ACG";
    case 'N':
        return "ACGT";
    default:
        return {};
    }
}

// True for the eleven codes that stand for more than one base.
constexpr bool IsAmbiguityCode(char Code) noexcept {
    return IupacBases(Code).size() > 1;
}

// The code of the complementary bases: A-T, C-G, R-Y, K-M, B-V, D-H pair with
// each other, S, W and N with themselves; '\0' for a character that is no code.
constexpr char IupacComplement(char Code) noexcept {
    constexpr std::string_view kFrom = "ACGTRYKMBVDHSWN";
    constexpr std::string_view kTo = "TGCAYRMKVBHDSWN";
    const std::size_t at = kFrom.find(Code);
    return at == std::string_view::npos ? '\0' : kTo[at];
}

} // namespace quintrel
