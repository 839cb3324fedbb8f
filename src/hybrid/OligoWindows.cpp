// Oligo windows over a sequence: cutting windows, loading them into a model,
// comparing them with the oligo.
#include "hybrid/OligoWindows.hpp"

#include "text/Errors.hpp"
#include "thermo/OligoDoublet.hpp"
#include "thermo/OligoEmpirical.hpp"
#include "thermo/OligoMismatch.hpp"
#include "thermo/OligoSinglet.hpp"

#include <algorithm>

namespace quintrel {

namespace {
// Builds a character set with the bit of each listed letter's byte value set; Has tests the same
// bit, so letters are matched case-sensitively.
TBases MakeBases(std::string_view letters) {
    TBases set;
    for (char c : letters)
        set.set(static_cast<unsigned char>(c));
    return set;
}

// The window set accepts the IUPAC letters plus the gap "_"; the model set drops the gap and is
// what InitDescendant installs. kGap lets CheckBaseSimilarity refuse a gap even when its set
// overlaps the oligo base's.
const TBases kWindowBases = MakeBases("ABCGHKMNRSTVWY_");
const TBases kModelBases = MakeBases("ABCGHKMNRSTVWY");
const TBases kGap = MakeBases("_");

bool Has(const TBases &set, char c) {
    return set.test(static_cast<unsigned char>(c));
}

// Current and longest run of similar positions on one strand.
struct Run {
    std::uint8_t current = 0;
    std::uint8_t longest = 0;
    // A dissimilar position resets the current run to 0, while longest keeps the best so far:
    // similar, similar, dissimilar, similar leaves current 1 and longest 2.
    void Add(bool similar) {
        current = similar ? static_cast<std::uint8_t>(current + 1) : 0;
        longest = std::max(longest, current);
    }
};
} // namespace

// Starts with the gap-accepting window set; each descendant's constructor replaces it through
// InitDescendant.
TDNAoligoclass::TDNAoligoclass() : FBases(kWindowBases) {}

TDNAoligoclass::~TDNAoligoclass() = default;

// Oligo and FAddress both point at the model here; Model later copies FAddress into Oligo, so a
// model installed with SetAddress takes over from then on.
void TDNAoligoclass::InitDescendant(TOligoclass *Model) {
    FAddress = Model;
    Oligo = Model;
    FBases = kModelBases;
    FCheckOn = TCheckOn::both;
    FPermittedGT = false;
    FFileName.clear();
    FFileFormat = TFileformat::ffFasta;
    Tdnaclass::FIndexDNA = 0;
    FShapeMol = TShapeMol::circular;
}

TOligoclass &TDNAoligoclass::Model() {
    // Copied on every call so that Oligo never lags behind a SetAddress.
    Oligo = FAddress;
    if (Oligo == nullptr)
        throw UsageError("no oligo model is set for the oligo windows");
    return *Oligo;
}

void TDNAoligoclass::SetLenOligo(std::uint8_t LengthOligo) {
    TOligoclass &model = Model();
    // The length is stored before the section is read, and the section starts at FIndexDNA, the
    // start GetOligo last recorded.
    FLenOligo = LengthOligo;
    model.SetOligonucleotide(GetSection(FIndexDNA, FLenOligo));
}

std::string TDNAoligoclass::GetOligo(std::int32_t Position) {
    // The start is recorded even when the window is then rejected. The fit test runs in 64 bits:
    // at Position 5 with LenOligo 10, a sequence of 14 bases fits (5 + 10 - 1 = 14) and one of 13
    // does not.
    FIndexDNA = Position;
    if (Position < 1 || static_cast<std::int64_t>(Position) + FLenOligo - 1 > FLength)
        return {};
    // Positions are 1-based, so the substring begins at Position - 1.
    std::string window = FSequence.substr(static_cast<std::size_t>(Position - 1), FLenOligo);
    for (char c : window)
        if (!Has(FBases, c))
            return {};
    return window;
}

double TDNAoligoclass::GetMinSimil() {
    TOligoclass &model = Model();
    // Guards the division; with a model of length 20 and MinBasesSim 16 the result is 1.25.
    if (FMinBasesSim == 0)
        return 0.0;
    return static_cast<double>(model.Len()) / FMinBasesSim;
}

char TDNAoligoclass::GetSymbol(std::uint8_t SimilValue) const {
    switch (SimilValue) {
    case 0:
        return ' ';
    case 1:
        return '.';
    case 2:
        return ':';
    default:
        return '\0';
    }
}

std::uint8_t TDNAoligoclass::CheckBaseSimilarity(char BaseOligo, char BaseDNA) const {
    const TBases dna = GetBases(BaseDNA);
    if ((GetBases(BaseOligo) & dna).any() && dna != kGap)
        return 2;
    // The wobble is tried only after the shared-base test fails, so it never lowers a score of 2.
    if (FPermittedGT &&
        ((BaseOligo == 'G' && Has(dna, 'A')) || (BaseOligo == 'T' && Has(dna, 'C'))))
        return 1;
    return 0;
}

std::uint8_t TDNAoligoclass::CheckBasePair(char BaseOligo, char BaseDNA) const {
    // Pairing is similarity against the complement: oligo G over sequence T compares G with A,
    // which scores 1 when PermittedGT is on.
    return CheckBaseSimilarity(BaseOligo, GetBaseComplementary(BaseDNA));
}

TRecSimilarity TDNAoligoclass::GetSimilarity(std::int32_t PositionDNA) {
    TRecSimilarity r;
    const TOligoclass &model = Model();
    const std::string &oligo = model.Sequence();
    const std::int32_t len = model.Len();
    // dire checks only the direct strand, comp only the complementary one, and both checks the
    // two.
    const bool direct = FCheckOn != TCheckOn::comp;
    const bool complementary = FCheckOn != TCheckOn::dire;
    Run runDir, runCom;
    // A window that does not fit skips the loop, leaving counts, patterns and blocks empty while
    // Position is still set.
    if (len > 0 && PositionDNA >= 1 &&
        static_cast<std::int64_t>(PositionDNA) + len - 1 <= GetDNALength()) {
        for (std::int32_t i = 1; i <= len; ++i) {
            // The model's length can outrun its oligo (SetNumeric with a long
            // length sets only the length): those places hold no base.
            const std::size_t at = static_cast<std::size_t>(i - 1);
            const char b = at < oligo.size() ? oligo[at] : '\0';
            if (direct) {
                const char d = GiveBase(PositionDNA + i - 1);
                const std::uint8_t h = CheckBaseSimilarity(b, d);
                // With MismatchAsSymbol, a dissimilar place shows the sequence letter instead of a
                // blank.
                r.PatternDir += (FMismatchAsSymbol && h == 0) ? d : GetSymbol(h);
                r.Direct = static_cast<std::uint8_t>(r.Direct + (h > 0));
                runDir.Add(h > 0);
            }
            if (complementary) {
                // The complementary strand is read backwards: with len 4 at PositionDNA 10, oligo
                // position 1 faces base 13 and position 4 faces base 10.
                const char d = GiveBase(PositionDNA + len - i);
                const std::uint8_t h = CheckBasePair(b, d);
                r.PatternCom += (FMismatchAsSymbol && h == 0) ? d : GetSymbol(h);
                r.Complement = static_cast<std::uint8_t>(r.Complement + (h > 0));
                runCom.Add(h > 0);
            }
        }
    }
    r.Position = PositionDNA;
    r.BlockDir = runDir.longest;
    r.BlockCom = runCom.longest;
    return r;
}

// A record passes when any strand enabled by CheckOn reaches the threshold.
bool TDNAoligoclass::EvaluateNoSimBases(const TRecSimilarity &S) const {
    return (FMinBasesSim <= S.Direct && FCheckOn != TCheckOn::comp) ||
           (FMinBasesSim <= S.Complement && FCheckOn != TCheckOn::dire);
}

bool TDNAoligoclass::EvaluateBlockSize(const TRecSimilarity &S) const {
    return (FMinBlockSize <= S.BlockDir && FCheckOn != TCheckOn::comp) ||
           (FMinBlockSize <= S.BlockCom && FCheckOn != TCheckOn::dire);
}

TRecSimilarity TDNAoligoclass::SearchSimilarity(std::int32_t BeginDNA, std::int32_t EndDNA) {
    // The last start is the one whose window ends at EndDNA: with EndDNA 100 and a model of 20
    // bases it is 81. When BeginDNA exceeds it, the loop never runs.
    const std::int64_t last = static_cast<std::int64_t>(EndDNA) - Model().Len() + 1;
    for (std::int64_t start = BeginDNA; start <= last; ++start) {
        TRecSimilarity r = GetSimilarity(static_cast<std::int32_t>(start));
        bool found = false;
        switch (FSimilCriteria) {
        case TSimilcriteria::NoSimbases:
            found = EvaluateNoSimBases(r);
            break;
        case TSimilcriteria::blocksize:
            found = EvaluateBlockSize(r);
            break;
        case TSimilcriteria::bothcrit:
            // bothcrit accepts a window that meets either criterion, not both.
            found = EvaluateNoSimBases(r) || EvaluateBlockSize(r);
            break;
        }
        if (found)
            return r;
    }
    return TRecSimilarity{};
}

// The descendant owns its model; the model is built before the body runs, so InitDescendant
// receives a live object that lasts as long as the descendant.
TDNAoligoEmp::TDNAoligoEmp() : FOligo(std::make_unique<TOligoEmpirical>()) {
    InitDescendant(FOligo.get());
}
TDNAoligoEmp::~TDNAoligoEmp() = default;

TDNAoligoSF::TDNAoligoSF(const std::string &FileName)
    : FOligo(std::make_unique<TOligoSinglet>(FileName)) {
    InitDescendant(FOligo.get());
}
TDNAoligoSF::~TDNAoligoSF() = default;

TDNAoligoDF::TDNAoligoDF(const std::string &FileName)
    : FOligo(std::make_unique<TOligoDoublet>(FileName)) {
    InitDescendant(FOligo.get());
}
TDNAoligoDF::~TDNAoligoDF() = default;

TDNAoligoMismatch::TDNAoligoMismatch(const std::string &FileSrc, const std::string &FileMis)
    : FOligo(std::make_unique<TOligoMismatch>(FileSrc, FileMis)) {
    InitDescendant(FOligo.get());
}
TDNAoligoMismatch::~TDNAoligoMismatch() = default;

} // namespace quintrel
