// The Watson-Crick nearest-neighbour model and its doublet energy file.
#include "thermo/OligoDoublet.hpp"

#include "text/Errors.hpp"
#include "text/ParseReal.hpp"
#include "text/TextFile.hpp"
#include "text/TextUtils.hpp"

#include <cmath>

namespace quintrel {

namespace {

// The enum has an 8-bit underlying type so that StoreRow, which takes a std::uint8_t, can receive
// it and cast it back.
enum class Section : std::uint8_t { none, NNvalues, INIvalues, SYMvalues };

Section SectionNamed(const std::string &Name) {
    if (Name == "NNvalues")
        return Section::NNvalues;
    if (Name == "INIvalues")
        return Section::INIvalues;
    if (Name == "SYMvalues")
        return Section::SYMvalues;
    return Section::none;
}

// Unlike the mismatch table, a value here that is not a number throws an InputError naming the
// file and the line.
double RealField(const TArrayData &Fields, std::size_t Index, const LineReader &Reader) {
    double value = 0.0;
    if (!ParseReal(Fields[Index], value))
        throw InputError(Reader.FileName(), Reader.LineNumber(),
                         "'" + Fields[Index] + "' is not a number");
    return value;
}

// Fields 2, 3 and 4 are enthalpy, entropy and Gibbs; ReadEnergyFile only passes rows of at least
// five fields.
TEnergies RowEnergies(const TArrayData &Fields, const LineReader &Reader) {
    return TEnergies{RealField(Fields, 2, Reader), RealField(Fields, 3, Reader),
                     RealField(Fields, 4, Reader)};
}

// Values are written with two decimals, so saving and reading a table back rounds it to 0.01.
std::string EnergyText(const char *Name, double H, double S, double G) {
    return std::string("> ") + Name + ' ' + FormatReal("%.2f", H) + ' ' + FormatReal("%.2f", S) +
           ' ' + FormatReal("%.2f", G);
}

} // namespace

TOligoDoublet::TOligoDoublet(const std::string &FileSrc) : FEnergyFileSrc(FileSrc) {
    // During construction a virtual call would also reach this class's version; the qualified name
    // makes that explicit.
    TOligoDoublet::ReadEnergies();
}

// Leaves every table at its zero default until the descendant reads its own files.
TOligoDoublet::TOligoDoublet(const std::string &FileSrc, NoRead) : FEnergyFileSrc(FileSrc) {}

void TOligoDoublet::OligoComposition() {
    TOligoclass::OligoComposition();
    // The base class recomputes the composition; the end count is cleared and is computed again
    // only by GetGCsEnd.
    FGCsEnd = 0;
}

void TOligoDoublet::ReadEnergies() {
    // Cleared so that a successful re-read does not keep the previous read's failure.
    FReadError.clear();
    // Only IoError is caught. An InputError for a bad number propagates and keeps whatever rows
    // were stored before it.
    try {
        ReadEnergyFile();
    } catch (const IoError &e) {
        // A missing or unreadable file is not reported here: the model then
        // evaluates every sum to zero. Callers that need the file check ReadError().
        FTableEnergy = TableNNenergies{};
        FInitEnergies = TInitEnergies{};
        FReadError = e.Reason();
    }
}

// Rows go to the open section; comments and "data" lines are recognised
// wherever they stand. Short rows, bare "data" lines and empty lines are skipped.
void TOligoDoublet::ReadEnergyFile() {
    LineReader reader(FEnergyFileSrc);
    Section section = Section::none;
    int row = 0;
    std::string_view line;
    while (reader.Next(line)) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const TArrayData fields = GetDataFromLine(line, " ", false);
        if (fields.empty() || fields[0] == "!")
            continue;
        if (fields[0] == "data") {
            if (fields.size() >= 2) {
                section = SectionNamed(fields[1]);
                // The row count restarts at each data line, so a section opened again overwrites
                // its table from the first row.
                row = 0;
            }
            continue;
        }
        if (section == Section::none || fields.size() < 5)
            continue;
        // Rows are counted from 1. When StoreRow reports the section full, later rows are ignored
        // until the next data line; for example, an eleventh NNvalues row stores nothing.
        if (!StoreRow(static_cast<std::uint8_t>(section), ++row, fields[1],
                      RowEnergies(fields, reader)))
            section = Section::none;
    }
}

// Stores one row of the open section; false when the section is then full.
bool TOligoDoublet::StoreRow(std::uint8_t SectionKind, int Row, const std::string &Name,
                             const TEnergies &Values) {
    switch (static_cast<Section>(SectionKind)) {
    case Section::NNvalues:
        FTableEnergy[Row - 1] = TNNEnergies{Name, Values.Enthalpy, Values.Entropy, Values.Gibbs};
        return Row < 10;
    case Section::INIvalues:
        (Name == "GC" ? FInitEnergies.GCEnd : FInitEnergies.ATEnd) = Values;
        return Row < 2;
    default:
        FSymmetryEner = Values;
        return false;
    }
}

void TOligoDoublet::SaveEnergies() {
    // Header lines come before the first data line, where ReadEnergyFile has no open section and
    // skips them.
    OutputFile out(FEnergyFileSrc);
    out.WriteLine("! Comments");
    out.WriteLine("columns 4");
    out.WriteLine("autor unknown");
    out.WriteLine("data NNvalues");
    for (const TNNEnergies &row : FTableEnergy)
        out.WriteLine(EnergyText(row.NN.c_str(), row.Enthalpy, row.Entropy, row.Gibbs));
    out.WriteLine("! Comments");
    out.WriteLine("data INIvalues");
    const TEnergies &gc = FInitEnergies.GCEnd;
    const TEnergies &at = FInitEnergies.ATEnd;
    out.WriteLine(EnergyText("GC", gc.Enthalpy, gc.Entropy, gc.Gibbs));
    out.WriteLine(EnergyText("AT", at.Enthalpy, at.Entropy, at.Gibbs));
    out.WriteLine("data SYMvalues");
    out.WriteLine(
        EnergyText("symmet", FSymmetryEner.Enthalpy, FSymmetryEner.Entropy, FSymmetryEner.Gibbs));
    out.Close();
}

double TOligoDoublet::SumOverTable(double TNNEnergies::*Value) {
    // Each row's value is weighted by the count that ClassCount gives for the row's class name in
    // the census.
    const TRecNN census = GetRecNN();
    double sum = 0.0;
    for (const TNNEnergies &row : FTableEnergy)
        sum += ClassCount(census, row.NN) * (row.*Value);
    return sum;
}

double TOligoDoublet::GetEntropy() {
    return SumOverTable(&TNNEnergies::Entropy);
}
double TOligoDoublet::GetEnthalpy() {
    return SumOverTable(&TNNEnergies::Enthalpy);
}
double TOligoDoublet::GetGibbs() {
    return SumOverTable(&TNNEnergies::Gibbs);
}

std::uint8_t TOligoDoublet::GetGCsEnd() {
    if (FSequence.empty())
        return 0;
    auto isGC = [](char c) { return c == 'G' || c == 'C'; };
    // Each bool adds 0 or 1. For example, "GATTC" gives 2 and "ATG" gives 1.
    FGCsEnd = static_cast<std::uint8_t>(isGC(FSequence.front()) + isGC(FSequence.back()));
    return FGCsEnd;
}

// Sums in double; initiation on each end, symmetry for a self-complementary
// duplex, which also takes the whole strand concentration.
TDuplexTotals TOligoDoublet::GetDuplexTotals() {
    const std::uint8_t gcEnds = GetGCsEnd();
    // The ends not closed by G or C take the AT initiation, so the two counts always add up to 2.
    const std::uint8_t atEnds = static_cast<std::uint8_t>(2 - gcEnds);
    TDuplexTotals d;
    d.Enthalpy = gcEnds * FInitEnergies.GCEnd.Enthalpy + GetEnthalpy();
    d.Enthalpy = d.Enthalpy + atEnds * FInitEnergies.ATEnd.Enthalpy;
    d.Entropy = gcEnds * FInitEnergies.GCEnd.Entropy + GetEntropy();
    d.Entropy = d.Entropy + atEnds * FInitEnergies.ATEnd.Entropy;
    d.StrandConc = FConc;
    // A self-complementary duplex takes the symmetry correction and the whole strand concentration
    // as C. Any other duplex takes a quarter of it: an FConc of 4 gives a StrandConc of 1.
    if (GetSymmetry() == TypeSymmetry::self_com) {
        d.Enthalpy += FSymmetryEner.Enthalpy;
        d.Entropy += FSymmetryEner.Entropy;
    } else {
        d.StrandConc = FConc * 0.25L;
    }
    d.Length = FLength;
    d.FractionGC = GetXGC();
    return d;
}

double TOligoDoublet::GetTm() {
    // The conditions are checked before the totals are built, so a bad condition throws before any
    // sums are taken.
    CheckTmConditions(true);
    return ConditionedTm(GetDuplexTotals(), FConditions);
}

} // namespace quintrel
