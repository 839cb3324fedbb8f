// The base of the oligo models: sequence, conditions and what derives from the
// sequence alone.
#include "thermo/OligoModel.hpp"

#include "sequence/BaseCode.hpp"
#include "sequence/Iupac.hpp"
#include "text/Errors.hpp"
#include "text/TextUtils.hpp"

#include <cmath>

namespace quintrel {

namespace {

// Census counter of each dinucleotide, indexed by its base-4 code (AA = 0 .. TT = 15).
constexpr std::uint8_t TRecNN::*const kClassOf[16] = {
    &TRecNN::NAATT, &TRecNN::NACGT, &TRecNN::NAGCT, &TRecNN::NATAT,  // AA AC AG AT
    &TRecNN::NCATG, &TRecNN::NCCGG, &TRecNN::NCGCG, &TRecNN::NAGCT,  // CA CC CG CT
    &TRecNN::NGATC, &TRecNN::NGCGC, &TRecNN::NCCGG, &TRecNN::NACGT,  // GA GC GG GT
    &TRecNN::NTATA, &TRecNN::NGATC, &TRecNN::NCATG, &TRecNN::NAATT}; // TA TC TG TT

// The counter of the class of a dinucleotide; nullptr for any other string.
std::uint8_t TRecNN::*ClassMember(std::string_view NN) {
    if (NN.size() != 2)
        return nullptr;
    // A negative code marks a letter outside the four bases, so a step holding an ambiguity code
    // or any other character names no class.
    const int first = BaseCode(NN[0]);
    const int second = BaseCode(NN[1]);
    if (first < 0 || second < 0)
        return nullptr;
    // Row times four plus column picks the class, and a step shares its counter with its reverse
    // complement: CT gives 1 * 4 + 3 = 7, which is NAGCT.
    return kClassOf[first * 4 + second];
}

} // namespace

std::int32_t ClassCount(const TRecNN &RecNN, std::string_view NN) {
    std::uint8_t TRecNN::*member = ClassMember(NN);
    return member == nullptr ? 0 : RecNN.*member;
}

TOligoclass::TOligoclass() = default;
TOligoclass::~TOligoclass() = default;

void TOligoclass::OligoComposition() {
    // Counts restart from zero, and only the upper-case letters A, C, G and T count as A+T or G+C.
    // The fractions still divide by the full length, so ACGN has a G+C fraction of 2 / 4 = 0.5.
    FAT = 0;
    FGC = 0;
    FOtherBases = 0;
    for (char c : FSequence) {
        if (c == 'A' || c == 'T')
            ++FAT;
        else if (c == 'C' || c == 'G')
            ++FGC;
        else if (IsAmbiguityCode(c))
            ++FOtherBases;
    }
    FXGC = FLength == 0 ? 0.0 : static_cast<double>(FGC) / FLength;
    FXAT = FLength == 0 ? 0.0 : static_cast<double>(FAT) / FLength;
}

void TOligoclass::SetOligonucleotide(const std::string &Oligo) {
    if (Oligo.size() > MaxOligoLength)
        throw UsageError("oligo of " + std::to_string(Oligo.size()) + " bases is longer than the " +
                         std::to_string(MaxOligoLength) + " bases a model can hold");
    FSequence = Oligo;
    // The size check above keeps the length within 8 bits, so this narrowing cast cannot wrap.
    FLength = static_cast<std::uint8_t>(Oligo.size());
    FGC = 0;
    FAT = 0;
    FOtherBases = 0;
    FXGC = 0.0;
    FXAT = 0.0;
    FS = 0.0;
    FH = 0.0;
    FG = 0.0;
    // With the explicit complement cleared, GetComplement falls back to the reverse complement of
    // the new sequence.
    FComplement.clear();
    FRecNN = TRecNN{};
    FCalculated = false;
}

std::uint8_t TOligoclass::GetATContent() {
    // Zero doubles as 'not yet counted', so an oligo without A or T reruns the count on every
    // call, with the same result.
    if (FAT == 0)
        OligoComposition();
    return FAT;
}

std::uint8_t TOligoclass::GetGCContent() {
    if (FGC == 0)
        OligoComposition();
    return FGC;
}

std::uint8_t TOligoclass::GetOtherBases() {
    if (FOtherBases == 0)
        OligoComposition();
    return FOtherBases;
}

double TOligoclass::GetXAT() {
    return FLength == 0 ? 0.0 : static_cast<double>(GetATContent()) / FLength;
}

double TOligoclass::GetXGC() {
    return FLength == 0 ? 0.0 : static_cast<double>(GetGCContent()) / FLength;
}

char TOligoclass::GetBaseComplement(char Base) const {
    return IupacComplement(Base);
}

std::string TOligoclass::GetComplement() {
    // The reverse complement built below is not stored, so each call rebuilds it. ACG gives CGT.
    if (!FComplement.empty())
        return FComplement;
    const std::size_t length = FSequence.size();
    std::string result(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        result[i] = GetBaseComplement(FSequence[length - 1 - i]);
    return result;
}

TypeSymmetry TOligoclass::GetSymmetry() {
    // A strand counts as self-complementary when it equals its own complement, as ACGT does.
    return FSequence == GetComplement() ? TypeSymmetry::self_com : TypeSymmetry::non_self;
}

std::string TOligoclass::InvertSequence(const std::string &Seq) const {
    return std::string(Seq.rbegin(), Seq.rend());
}

std::string TOligoclass::GetInverted() const {
    return InvertSequence(FSequence);
}

TRecNN TOligoclass::IncNN(std::string_view NN, TRecNN RecNN) const {
    if (std::uint8_t TRecNN::*member = ClassMember(NN))
        ++(RecNN.*member);
    return RecNN;
}

TRecNN TOligoclass::GetRecNN() {
    if (!FCalculated) {
        // The flag is set before counting. The census adds to FRecNN, which SetOligonucleotide
        // zeroes. A strand of n bases gives n - 1 steps, and a step with a letter outside ACGT is
        // skipped.
        FCalculated = true;
        for (std::size_t i = 0; i + 1 < FSequence.size(); ++i)
            FRecNN = IncNN(std::string_view(FSequence).substr(i, 2), FRecNN);
    }
    return FRecNN;
}

std::uint8_t TOligoclass::SearchRepeats(std::uint8_t LenghtRepeat) const {
    const std::string_view seq(FSequence);
    if (LenghtRepeat == 0 || LenghtRepeat > seq.size())
        return 0;
    const std::size_t starts = seq.size() - LenghtRepeat + 1;
    std::uint8_t count = 0;
    // A repeated word is found both as (i, j) and as (j, i), so any repeat drives the count to 2,
    // where both loops stop.
    for (std::size_t i = 0; i < starts && count < 2; ++i)
        for (std::size_t j = 0; j < starts && count < 2; ++j)
            if (i != j && seq.substr(i, LenghtRepeat) == seq.substr(j, LenghtRepeat))
                ++count;
    return count;
}

std::int32_t TOligoclass::GetMaxNum10() const {
    // This is the divisor that SetNumeric starts from; it divides it by 4 once per letter.
    return XExponenteY(4, FLength);
}

std::int32_t TOligoclass::SequenceToNumeric(std::string_view Seq) const {
    return static_cast<std::int32_t>(WordCode(Seq));
}

void TOligoclass::SetNumeric(std::int32_t RepNum, std::uint8_t Length) {
    // FLength is set first because GetMaxNum10 reads it.
    FLength = Length;
    std::int32_t divisor = GetMaxNum10();
    if (RepNum > 0x40000000 || Length >= 16)
        return;
    static constexpr char Letters[] = "ACGT";
    std::string oligo;
    oligo.reserve(Length);
    std::int32_t residue = RepNum;
    char previous = 'X';
    // Digits are decoded most significant first. RepNum 6 with Length 2 starts from 16, gives
    // digit 1 (C) at divisor 4 and digit 2 (G) at divisor 1, so the result is CG.
    while (divisor > 1) {
        divisor /= 4;
        std::int32_t digit = residue / divisor;
        residue %= divisor;
        // A digit above 3, which a RepNum beyond the range of the length yields, repeats the
        // previous letter, or gives X when it is the first.
        if (digit >= 0 && digit <= 3)
            previous = Letters[digit];
        oligo += previous;
    }
    SetOligonucleotide(oligo);
}

std::int32_t TOligoclass::GetNumeric() const {
    return SequenceToNumeric(FSequence);
}

void TOligoclass::CheckTmConditions(bool NeedsConc) const {
    if (FLength == 0)
        throw UsageError("melting temperature of an empty oligo");
    CheckConditions(FConditions);
    if (NeedsConc)
        CheckStrandConc(FConc);
}

} // namespace quintrel
