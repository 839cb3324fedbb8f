// The nearest-neighbour mismatch model: step table, initiation file, end
// fraying.
#include "thermo/OligoMismatch.hpp"

#include "sequence/BaseCode.hpp"
#include "text/Errors.hpp"
#include "text/ParseReal.hpp"
#include "text/TextFile.hpp"
#include "text/TextUtils.hpp"

#include <algorithm>

namespace quintrel {

namespace {

// Table index of a four-letter key without building a string, and without the
// virtual call of SequenceToNumeric on this per-step path: the same code.
std::size_t KeyIndex(char a, char b, char c, char d) {
    const char key[4] = {a, b, c, d};
    return WordCode(std::string_view(key, 4));
}

// A line of either file that holds data: its first character is ">".
bool DataLine(std::string_view &Line) {
    if (!Line.empty() && Line.back() == '\r')
        Line.remove_suffix(1);
    if (Line.empty() || Line.front() != '>')
        return false;
    Line.remove_prefix(1);
    return true;
}

double LenientReal(const std::string &Text) {
    double value = 0.0;
    return ParseReal(Text, value) ? value : 0.0;
}

} // namespace

TOligoMismatch::TOligoMismatch(const std::string &NNData, const std::string &IniData)
    : TOligoDoublet(NNData, NoRead{}), FInitFileSrc(IniData) {
    TOligoMismatch::ReadEnergies();
    TOligoMismatch::ReadInitEnergies();
    FCheckEnds = true;
}

// Rows: ">" then top pair, bottom pair, enthalpy, entropy, Gibbs, tab-separated.
// Rows whose key is not four letters of A, C, G, T, or that have fewer than
// five fields, are skipped; a malformed value reads as 0.0.
void TOligoMismatch::ReadEnergies() {
    LineReader reader(FEnergyFileSrc);
    std::string_view line;
    while (reader.Next(line)) {
        if (!DataLine(line))
            continue;
        const TArrayData fields = GetDataFromLine(line, "\t", true);
        if (fields.size() < 5)
            continue;
        std::string key = fields[0] + fields[1];
        if (key.size() != 4 || !std::all_of(key.begin(), key.end(), IsBase))
            continue;
        TNNvalues entry{key, LenientReal(fields[2]), LenientReal(fields[3]), LenientReal(fields[4]),
                        TMismatch::none};
        FTableNN[static_cast<std::size_t>(SequenceToNumeric(key))] = entry;
        entry.NNNN = InvertSequence(key);
        FTableNN[static_cast<std::size_t>(SequenceToNumeric(entry.NNNN))] = std::move(entry);
    }
}

// Rows: ">" then GC, AT or SM and enthalpy, entropy, Gibbs, tab-separated.
void TOligoMismatch::ReadInitEnergies() {
    LineReader reader(FInitFileSrc);
    std::string_view line;
    while (reader.Next(line)) {
        if (!DataLine(line))
            continue;
        const TArrayData fields = GetDataFromLine(line, "\t", false);
        if (fields.size() < 4)
            continue;
        TEnergies *target = fields[0] == "GC"   ? &FInitEnergies.GCEnd
                            : fields[0] == "AT" ? &FInitEnergies.ATEnd
                            : fields[0] == "SM" ? &FSymmetryEner
                                                : nullptr;
        if (target == nullptr)
            continue;
        double values[3];
        for (std::size_t i = 0; i < 3; ++i)
            if (!ParseReal(fields[i + 1], values[i]))
                throw InputError(FInitFileSrc, reader.LineNumber(),
                                 "'" + fields[i + 1] + "' is not a number");
        *target = TEnergies{values[0], values[1], values[2]};
    }
}

void TOligoMismatch::SaveEnergies() {
    throw UsageError("the mismatch model cannot save its energy tables");
}

void TOligoMismatch::SetComplement(const std::string &Seq) {
    if (Seq.size() > FLength) {
        FComplement.assign(Seq, 0, FLength);
    } else {
        if (Seq.size() < FSequence.size())
            FSequence.resize(Seq.size());
        FComplement = Seq;
    }
    FLength = static_cast<std::uint8_t>(FSequence.size());
}

bool TOligoMismatch::CheckBasePair(char BaseM, char BaseN) const {
    switch (BaseM) {
    case 'G':
        return BaseN == 'C';
    case 'C':
        return BaseN == 'G';
    case 'A':
        return BaseN == 'T';
    case 'T':
        return BaseN == 'A';
    default:
        return false;
    }
}

double TOligoMismatch::TableValue(std::size_t Index, TThermodynamic Thermodynamic) const {
    const TNNvalues &entry = FTableNN[Index];
    switch (Thermodynamic) {
    case TThermodynamic::entropy:
        return entry.Entropy;
    case TThermodynamic::enthalpy:
        return entry.Enthalpy;
    case TThermodynamic::Gibbs:
        return entry.Gibbs;
    }
    return 0.0;
}

double TOligoMismatch::GetThermodynamicProperty(std::string_view NNNN,
                                                TThermodynamic Thermodynamic) const {
    if (NNNN.size() != 4)
        return 0.0;
    return TableValue(static_cast<std::size_t>(SequenceToNumeric(NNNN)), Thermodynamic);
}

void TOligoMismatch::DeleteNNPropertyAt(std::int32_t M) {
    const auto steps = static_cast<std::int32_t>(FSecondaryStrc.size());
    if (M < 1 || M > std::max(steps, ShortDuplexSteps))
        throw UsageError("no step " + std::to_string(M) + " in a duplex of " +
                         std::to_string(steps) + " steps");
    if (M > steps)
        return; // an empty step: nothing to remove
    TStructureNN &step = Step(M);
    FG -= step.G;
    FS -= step.S;
    FH -= step.H;
    step.G = 0.0;
    step.S = 0.0;
    step.H = 0.0;
}

std::int32_t TOligoMismatch::GetFlag(std::int32_t M, bool Match1, bool Match2) const {
    std::int32_t flag = 0;
    if (M == FLength - 1)
        flag += 1000;
    if (M == 1)
        flag += 100;
    if (Match1)
        flag += 10;
    if (Match2)
        flag += 1;
    return flag;
}

TSubstructure TOligoMismatch::GetSubstructure(std::int32_t Flag) const {
    switch (Flag) {
    case 0:
        return TSubstructure::DoubInt;
    case 1:
        return TSubstructure::SingMis5;
    case 10:
        return TSubstructure::SingMis3;
    case 11:
        return TSubstructure::Perfect;
    case 100:
        return TSubstructure::DoubEx5;
    case 101:
        return TSubstructure::EndMis5;
    case 110:
        return TSubstructure::PenSing5;
    case 111:
        return TSubstructure::Perfect;
    case 1000:
        return TSubstructure::DoubEx3;
    case 1001:
        return TSubstructure::PenSing3;
    case 1010:
        return TSubstructure::EndMis3;
    case 1011:
        return TSubstructure::Perfect;
    default:
        return TSubstructure::undefined;
    }
}

// Interior steps count in full; a mismatch next to an end counts only when it
// stabilises; end overhangs count nothing.
bool TOligoMismatch::StepCounts(TSubstructure Substructure, std::size_t Index) const {
    switch (Substructure) {
    case TSubstructure::Perfect:
    case TSubstructure::DoubInt:
    case TSubstructure::SingMis5:
    case TSubstructure::SingMis3:
        return true;
    case TSubstructure::PenSing5:
    case TSubstructure::PenSing3:
        return FTableNN[Index].Gibbs < 0.0;
    default:
        return false;
    }
}

double TOligoMismatch::SubstructureProperty(TSubstructure Substructure, std::string_view NNNN,
                                            TThermodynamic Thermodynamic) const {
    if (NNNN.size() != 4)
        return 0.0;
    const auto index = static_cast<std::size_t>(SequenceToNumeric(NNNN));
    return StepCounts(Substructure, index) ? TableValue(index, Thermodynamic) : 0.0;
}

void TOligoMismatch::CheckPairingProperties() {
    if (!FSequence.empty() && FComplement.empty())
        SetComplement(GetComplement());
    // Probe and target have the same length here; the minimum only keeps an
    // inconsistent state (a length set without a sequence) inside the strings.
    const std::size_t length =
        std::min({static_cast<std::size_t>(FLength), FSequence.size(), FComplement.size()});
    FSecondaryStrc.resize(length > 1 ? length - 1 : 0);
    FSubstructure = TSubstructure::undefined;
    FH = 0.0;
    FS = 0.0;
    FG = 0.0;
    for (std::size_t n = 1; n < length; ++n)
        ClassifyStep(static_cast<std::int32_t>(n));
    if (FCheckEnds) {
        CheckUntied5();
        CheckUntied3();
    }
}

// Step N joins probe bases N, N+1 with target bases L-N+1, L-N (1-based): the
// target runs 5'->3', so its last base faces the probe's first.
void TOligoMismatch::ClassifyStep(std::int32_t N) {
    const std::size_t length = FSecondaryStrc.size() + 1;
    const std::size_t n = static_cast<std::size_t>(N);
    const char p1 = FSequence[n - 1];
    const char p2 = FSequence[n];
    const char t1 = FComplement[length - n];
    const char t2 = FComplement[length - n - 1];
    FFlagSub = GetFlag(N, CheckBasePair(p1, t1), CheckBasePair(p2, t2));
    FSubstructure = GetSubstructure(FFlagSub);
    const std::size_t index = KeyIndex(p1, p2, t1, t2);
    TStructureNN &step = Step(N);
    step.M = N;
    // Two-letter strings stay in their small-string buffers: no allocation per site.
    step.ParM.resize(2);
    step.ParM[0] = p1;
    step.ParM[1] = p2;
    step.ParN.resize(2);
    step.ParN[0] = t1;
    step.ParN[1] = t2;
    step.Strc = FSubstructure;
    if (StepCounts(step.Strc, index)) {
        const TNNvalues &entry = FTableNN[index];
        step.H = entry.Enthalpy;
        step.S = entry.Entropy;
        step.G = entry.Gibbs;
    } else {
        step.H = 0.0;
        step.S = 0.0;
        step.G = 0.0;
    }
    FH += step.H;
    FS += step.S;
    FG += step.G;
}

// Runs of mismatches at the probe's 5' end become an unpaired overhang.
void TOligoMismatch::CheckUntied5() {
    static constexpr TFrayRules Rules{TSubstructure::DoubEx5, TSubstructure::PenSing5,
                                      TSubstructure::EndMis5, TSubstructure::SingMis5,
                                      TSubstructure::SingMis3};
    FrayEnd(1, +1, Rules);
}

// The mirror walk from the probe's 3' end.
void TOligoMismatch::CheckUntied3() {
    static constexpr TFrayRules Rules{TSubstructure::DoubEx3, TSubstructure::PenSing3,
                                      TSubstructure::EndMis3, TSubstructure::SingMis3,
                                      TSubstructure::SingMis5};
    FrayEnd(static_cast<std::int32_t>(FSecondaryStrc.size()), -1, Rules);
}

// Walks inward from the end step while the steps stay unpaired towards that
// end; a mismatch whose other side pairs frays only when it destabilises.
void TOligoMismatch::FrayEnd(std::int32_t End, std::int32_t Inward, const TFrayRules &Rules) {
    const std::int32_t steps = static_cast<std::int32_t>(FSecondaryStrc.size());
    if (steps < 1 || (Step(End).Strc != Rules.DoubEx && Step(End).Strc != Rules.PenSing))
        return;
    for (std::int32_t m = End + Inward; m >= 1 && m <= steps; m += Inward) {
        TStructureNN &step = Step(m);
        if (step.Strc == TSubstructure::DoubInt) {
            step.Strc = Rules.DoubEx;
        } else if (step.Strc == Rules.SingFacingEnd) {
            step.Strc = Rules.EndMis;
        } else if (step.Strc == Rules.SingFacingInside) {
            if (!(step.G > 0.0))
                continue;
            step.Strc = Rules.PenSing;
        } else {
            return;
        }
        DeleteNNPropertyAt(m);
    }
}

std::vector<double> TOligoMismatch::PerfectStepGibbs(std::string_view Probe) const {
    const auto partner = [](char base) {
        return base == 'A' ? 'T' : base == 'T' ? 'A' : base == 'C' ? 'G' : 'C';
    };
    std::vector<double> steps;
    for (std::size_t n = 1; n < Probe.size(); ++n)
        steps.push_back(
            FTableNN[KeyIndex(Probe[n - 1], Probe[n], partner(Probe[n - 1]), partner(Probe[n]))]
                .Gibbs);
    return steps;
}

double TOligoMismatch::LargestStepGibbs() const {
    double largest = 0.0;
    for (const TNNvalues &entry : FTableNN)
        largest = std::max(largest, entry.Gibbs);
    return largest;
}

double TOligoMismatch::GetEntropy() {
    if (FS == 0.0)
        CheckPairingProperties();
    return FS;
}

double TOligoMismatch::GetEnthalpy() {
    if (FH == 0.0)
        CheckPairingProperties();
    return FH;
}

double TOligoMismatch::GetGibbs() {
    if (FG == 0.0)
        CheckPairingProperties();
    return FG;
}

} // namespace quintrel
