// Nearest-neighbour model of a probe/target duplex that need not be perfectly
// paired: a 256-entry table of steps (two probe bases over the two facing
// target bases), initiation and symmetry terms from a second file, and the
// pairing analysis that classifies every step, sums the duplex and frays
// unpaired ends.
#pragma once

#include "thermo/OligoDoublet.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

enum class TMismatch : std::uint8_t { none, single, double_ };

enum class TThermodynamic : std::uint8_t { entropy, enthalpy, Gibbs };

// Where the mismatches of a step lie: inside the duplex, at its 5' end (of the
// probe) or at its 3' end. Ex/End classes are unpaired overhangs.
enum class TSubstructure : std::uint8_t {
    undefined,
    EndMis5,
    EndMis3,
    DoubInt,
    DoubEx3,
    DoubEx5,
    Perfect,
    PenSing3,
    PenSing5,
    SingMis5,
    SingMis3
};

// One entry of the step table. The key is the two probe bases 5'->3' followed
// by the two facing target bases read 3'->5' (e.g. "ACTG").
struct TNNvalues {
    std::string NNNN;
    double Enthalpy = 0.0; // kcal/mol
    double Entropy = 0.0;  // cal/(K mol)
    double Gibbs = 0.0;    // kcal/mol
    TMismatch Mismatch = TMismatch::none;
};

// Indexed by the base-4 value of the key (AAAA = 0, TTTT = 255).
using TTableNN = std::array<TNNvalues, 256>;

// One analysed step of the current duplex.
struct TStructureNN {
    std::int32_t M = 0; // step number, 1-based
    std::string ParM;   // the two probe bases
    std::string ParN;   // the two facing target bases
    TSubstructure Strc = TSubstructure::undefined;
    double H = 0.0; // remaining contribution, kcal/mol
    double S = 0.0; // cal/(K mol)
    double G = 0.0; // kcal/mol
};

// Step M at index M - 1; sized to the current duplex (length - 1 steps).
using TSecondaryStrcData = std::vector<TStructureNN>;

class TOligoMismatch : public TOligoDoublet {
public:
    // Reads the step table and the initiation file; IoError when either
    // cannot be read, InputError for a value of the initiation file that is
    // not a number.
    TOligoMismatch(const std::string &NNData, const std::string &IniData);

    void ReadEnergies() override;
    virtual void ReadInitEnergies();
    // Not offered: the step table has no writer, and the inherited one would
    // overwrite the step file with an empty doublet table. Throws UsageError.
    void SaveEnergies() override;

    // The target strand, 5'->3' like the reverse complement of the probe. The
    // longer of probe and target is cut to the length of the shorter.
    void SetComplement(const std::string &Seq);
    bool CheckBasePair(char BaseM, char BaseN) const;
    // 0.0 unless NNNN has four characters; 0.0 for keys the file did not name.
    double GetThermodynamicProperty(std::string_view NNNN, TThermodynamic Thermodynamic) const;
    // Removes step M's contribution from the totals. Steps 1..50 may be named
    // for any duplex (those beyond it are empty); a longer duplex also takes
    // its own steps. UsageError for any other M.
    void DeleteNNPropertyAt(std::int32_t M);
    static constexpr std::int32_t ShortDuplexSteps = 50;

    std::int32_t GetFlag(std::int32_t M, bool Match1, bool Match2) const;
    TSubstructure GetSubstructure(std::int32_t Flag) const;
    double SubstructureProperty(TSubstructure Substructure, std::string_view NNNN,
                                TThermodynamic Thermodynamic) const;
    // Analyses the current probe/target duplex; without a target, the perfect
    // reverse complement is taken.
    void CheckPairingProperties();
    void CheckUntied5();
    void CheckUntied3();

    // Duplex totals, analysed on first use.
    double GetEntropy() override;
    double GetEnthalpy() override;
    double GetGibbs() override;

    // What bounds GetGibbs from above without an analysis: the Gibbs energy
    // of every step of the perfect duplex of `Probe` (A, C, G, T only), in
    // step order, and the most that any other step can add (at least 0). A
    // step whose two probe bases both pair always counts its table value in
    // full; any other step counts its table value or nothing.
    std::vector<double> PerfectStepGibbs(std::string_view Probe) const;
    double LargestStepGibbs() const;

    const TTableNN &TableNN() const { return FTableNN; }
    const std::string &InitFileSrc() const { return FInitFileSrc; }
    TSubstructure Substructure() const { return FSubstructure; }
    std::int32_t FlagSub() const { return FFlagSub; }
    const TSecondaryStrcData &SecondaryStrc() const { return FSecondaryStrc; }
    bool CheckEnds() const { return FCheckEnds; }
    void SetCheckEnds(bool Value) { FCheckEnds = Value; }

private:
    // The classes of one end-fraying walk: the two that start it at the end
    // step, what an interior double mismatch and the single mismatch whose
    // mismatched pair faces the end become, and the single mismatch that
    // frays only when it destabilises (then PenSing).
    struct TFrayRules {
        TSubstructure DoubEx;
        TSubstructure PenSing;
        TSubstructure EndMis;
        TSubstructure SingFacingEnd;
        TSubstructure SingFacingInside;
    };
    void FrayEnd(std::int32_t End, std::int32_t Inward, const TFrayRules &Rules);
    double TableValue(std::size_t Index, TThermodynamic Thermodynamic) const;
    bool StepCounts(TSubstructure Substructure, std::size_t Index) const;
    void ClassifyStep(std::int32_t N);
    TStructureNN &Step(std::int32_t M) { return FSecondaryStrc[static_cast<std::size_t>(M - 1)]; }

    TTableNN FTableNN;
    std::string FInitFileSrc;
    TSubstructure FSubstructure = TSubstructure::undefined;
    std::int32_t FFlagSub = 0;
    TSecondaryStrcData FSecondaryStrc;
    bool FCheckEnds = true;
};

} // namespace quintrel
