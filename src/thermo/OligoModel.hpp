// Base of the oligonucleotide thermodynamic models: one short DNA strand, the
// solution conditions, and everything derived from the sequence alone
// (composition, complement, symmetry, nearest-neighbour census, base-4 code).
// Energies and melting temperatures are supplied by the descendants.
#pragma once

#include "thermo/Conditions.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace quintrel {

// Gas constant, cal/(K mol).
inline constexpr long double R = 1.987L;
// Offset between kelvin and degrees Celsius.
inline constexpr long double T_O = 273.15L;

// Longest oligo any model accepts; the length is held in 8 bits.
inline constexpr std::size_t MaxOligoLength = 254;

enum class TypeSymmetry : std::uint8_t { self_com, non_self };

enum class TModel : std::uint8_t { Empirical, NNSinglet, NNDoublet, NNMismatch };

// Counts of the ten Watson-Crick nearest-neighbour classes along the strand,
// read 5'->3'. The name gives the step and, after it, the step read on the
// complementary strand: NAATT counts "AA" and "TT".
struct TRecNN {
    std::uint8_t NAATT = 0;
    std::uint8_t NCCGG = 0;
    std::uint8_t NATAT = 0;
    std::uint8_t NTATA = 0;
    std::uint8_t NCGCG = 0;
    std::uint8_t NGCGC = 0;
    std::uint8_t NACGT = 0;
    std::uint8_t NCATG = 0;
    std::uint8_t NAGCT = 0;
    std::uint8_t NGATC = 0;

    bool operator==(const TRecNN &) const = default;
};

// Count of the class that the dinucleotide `NN` belongs to; 0 for a string
// that names no class.
std::int32_t ClassCount(const TRecNN &RecNN, std::string_view NN);

class TOligoclass {
public:
    TOligoclass();
    virtual ~TOligoclass();
    TOligoclass(const TOligoclass &) = default;
    TOligoclass &operator=(const TOligoclass &) = default;

    virtual void OligoComposition();
    // Stores a new sequence (5'->3', exactly as given) and invalidates every
    // derived value. More than MaxOligoLength bases: UsageError.
    virtual void SetOligonucleotide(const std::string &Oligo);
    virtual std::uint8_t GetATContent();
    virtual std::uint8_t GetGCContent();
    virtual std::uint8_t GetOtherBases();
    virtual double GetXAT();
    virtual double GetXGC();
    // IUPAC complement of an upper-case letter; '\0' for anything else.
    virtual char GetBaseComplement(char Base) const;
    // The explicit complementary strand when one is set, else the reverse complement.
    virtual std::string GetComplement();
    virtual TypeSymmetry GetSymmetry();
    virtual std::string InvertSequence(const std::string &Seq) const;
    virtual std::string GetInverted() const;
    virtual TRecNN IncNN(std::string_view NN, TRecNN RecNN) const;
    virtual TRecNN GetRecNN();
    // 0: no word of that length occurs twice; 2: at least one does.
    virtual std::uint8_t SearchRepeats(std::uint8_t LenghtRepeat) const;
    virtual std::int32_t GetMaxNum10() const;
    // Base-4 value, A = 0, C = 1, G = 2, T = 3, last letter least significant;
    // another letter takes the digit of the letter to its right.
    virtual std::int32_t SequenceToNumeric(std::string_view Seq) const;
    virtual void SetNumeric(std::int32_t RepNum, std::uint8_t Length);
    virtual std::int32_t GetNumeric() const;

    virtual void ReadEnergies() = 0;
    virtual void SaveEnergies() = 0;
    virtual double GetEntropy() = 0;  // cal/(K mol)
    virtual double GetEnthalpy() = 0; // kcal/mol
    virtual double GetGibbs() = 0;    // kcal/mol
    virtual double GetTm() = 0;       // degrees Celsius

    const std::string &Sequence() const { return FSequence; }
    std::uint8_t Len() const { return FLength; }
    double Na() const { return FConditions.Na; } // mol/L
    void SetNa(double Value) { FConditions.Na = Value; }
    // Every solution condition, Na among them.
    const TConditions &Conditions() const { return FConditions; }
    void SetConditions(const TConditions &Value) { FConditions = Value; }
    double Conc() const { return FConc; } // mol/L
    void SetConc(double Value) { FConc = Value; }

protected:
    // Shared guard of the melting-temperature formulas: a length of at least
    // one base, conditions in range (CheckConditions) and a strand
    // concentration where the formula takes it.
    void CheckTmConditions(bool NeedsConc) const;

    bool FCalculated = false;
    std::string FSequence;
    TConditions FConditions;
    double FConc = 0.001;
    std::uint8_t FLength = 0;
    std::uint8_t FGC = 0;
    std::uint8_t FAT = 0;
    std::uint8_t FOtherBases = 0;
    double FTm = 0.0;
    double FXGC = 0.0;
    double FXAT = 0.0;
    std::string FComplement;
    TRecNN FRecNN;
    double FS = 0.0; // duplex entropy total, cal/(K mol)
    double FH = 0.0; // duplex enthalpy total, kcal/mol
    double FG = 0.0; // duplex Gibbs free energy total, kcal/mol
};

} // namespace quintrel
