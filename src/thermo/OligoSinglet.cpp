// The singlet model and its eight-number parameter file.
#include "thermo/OligoSinglet.hpp"

#include "text/Errors.hpp"
#include "text/ParseReal.hpp"
#include "text/TextFile.hpp"
#include "thermo/SaltCorrection.hpp"

#include <cmath>
#include <cstdio>

namespace quintrel {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Counts of the eight corrections from the nearest-neighbour census.
std::array<std::int32_t, 8> CorrectionCounts(const TRecNN &n) {
    const std::int32_t AATT = n.NAATT, CCGG = n.NCCGG, ATAT = n.NATAT, TATA = n.NTATA;
    const std::int32_t CGCG = n.NCGCG, GCGC = n.NGCGC, ACGT = n.NACGT, CATG = n.NCATG;
    const std::int32_t AGCT = n.NAGCT, GATC = n.NGATC;
    // The entries follow FDG order: the first six are class sums and the last two are signed
    // differences. ATAT (NATAT 2, NTATA 1) gives 3 for the third and 1 for each of the last two.
    return {AATT,
            CCGG,
            ATAT + TATA,
            CGCG + GCGC,
            ACGT + CATG,
            ACGT + GATC,
            2 * (GATC - AGCT) + (ATAT - TATA + CGCG - GCGC),
            2 * (CATG - ACGT) + (ATAT - TATA - CGCG + GCGC)};
}

} // namespace

TOligoSinglet::TOligoSinglet(const std::string &FileSrc) : FEnergyFileSrc(FileSrc) {
    // Because reading happens at construction, a missing or malformed file makes the constructor
    // itself fail.
    TOligoSinglet::ReadEnergies();
}

void TOligoSinglet::ReadEnergies() {
    const std::string text = ReadWholeFile(FEnergyFileSrc);
    std::size_t pos = 0;
    long line = 1;
    for (std::size_t taken = 0; taken < FDG.size(); ++taken) {
        while (pos < text.size() && IsSpace(text[pos]))
            line += text[pos++] == '\n';
        // Fewer than eight numbers end the read quietly, and the remaining entries keep their
        // earlier values.
        if (pos == text.size())
            return;
        const std::size_t start = pos;
        while (pos < text.size() && !IsSpace(text[pos]))
            ++pos;
        const std::string token = text.substr(start, pos - start);
        if (!ParseReal(token, FDG[taken]))
            throw InputError(FEnergyFileSrc, line, "'" + token + "' is not a number");
        // Only the first word of a line is taken and the rest up to the newline is skipped. Blank
        // lines fall to the whitespace loop above, which keeps the line count used in errors.
        while (pos < text.size() && text[pos] != '\n')
            ++pos;
    }
}

void TOligoSinglet::SaveEnergies() {
    try {
        OutputFile out(FEnergyFileSrc);
        char buffer[64];
        for (double value : FDG) {
            std::snprintf(buffer, sizeof buffer, "%.16E", value);
            out.WriteLine(buffer);
        }
        out.Close();
    } catch (const IoError &) {
        FEnergyFileSrc.clear();
    }
}

double TOligoSinglet::GetEntropy() {
    // Only A, T, C and G bases carry entropy; 20 such bases give 20 * -24.85 = -497.
    return (GetATContent() + GetGCContent()) * FSBP;
}

double TOligoSinglet::GetEnthalpy() {
    const std::array<std::int32_t, 8> counts = CorrectionCounts(GetRecNN());
    double sumNsDGs = 0.0;
    for (std::size_t i = 0; i < counts.size(); ++i)
        sumNsDGs += counts[i] * FDG[i];
    const double at = GetATContent();
    const double gc = GetGCContent();
    return ((at * TAT + gc * TGC) * FSBP + sumNsDGs) / 1000.0;
}

double TOligoSinglet::GetGibbs() {
    const long double kelvin = 273.15L + FTemperature;
    return static_cast<double>((1000.0L * GetEnthalpy() - kelvin * GetEntropy()) / 1000.0L);
}

// Initiation in single precision; Tm0 and the sodium correction (reference
// 0.115 M) in long double.
double TOligoSinglet::GetTm() {
    CheckTmConditions(true);
    CheckOwnSodiumTerm(FConditions, "SINGLET");
    // A non-self-complementary duplex divides the strand concentration by 4, and a
    // self-complementary one divides it by 1.
    const long double alfa = GetSymmetry() == TypeSymmetry::non_self ? 4.0L : 1.0L;
    const float gc = GetGCContent();
    const float length = FLength;
    // This is computed in float. With 10 G/C of 20 bases, 10 * -3413 / 20 + 7945.5 = 6239, then
    // 6239 + 20 * -201 = 2219 cal/mol.
    float initiation = gc * H2 / length + H1;
    initiation = initiation + length * H3;
    const double dHnuc = GetEnthalpy() * 1000.0 + static_cast<double>(initiation);
    const double dSnuc = GetEntropy();
    const double tm0 = static_cast<double>(
        dHnuc / (dSnuc + R * std::log(static_cast<long double>(FConc) / alfa)) - T_O);
    const long double slope = (11.34L - 8.91L * GetXGC()) / 0.885L;
    // The correction is linear in sodium about 0.115 M. At 0.05 M and a G+C fraction of 0.5, the
    // shift is -0.065 * (11.34 - 4.455) / 0.885 ≈ -0.51.
    const double tm = static_cast<double>(tm0 + (FConditions.Na - 0.115L) * slope);
    return WithSolvent(tm, FConditions, GetXGC());
}

} // namespace quintrel
